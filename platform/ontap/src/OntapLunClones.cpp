// ManageONTAP: LUN clones beside their source LUN, from a snapshot or from the active LUN.
#include "OntapCall.h"
#include "OntapVolumeNames.h"

#include "sim/Find.h"
#include "sim/Ids.h"

#include <algorithm>

namespace {

const sim::Lun *FindIn(const std::vector<sim::Lun> &luns, const std::string &path) {
    const auto found = std::find_if(luns.begin(), luns.end(),
                                    [&](const sim::Lun &lun) { return lun.path == path; });
    return found == luns.end() ? nullptr : &*found;
}

} // namespace

int ManageONTAP::CloneLunFromSnap(const std::string &volume, const std::string &snapName,
                                  const std::string &lunPath, const std::string &clonePath,
                                  bool &existed) {
    ontap_detail::OntapCall call(*this, "CloneLunFromSnap", {volume, snapName, lunPath, clonePath});
    sim::Volume *found = ontap_detail::StartOnNamedVolume(call, volume);
    if (!found)
        return 0;
    existed = FindIn(found->luns, clonePath) != nullptr;
    if (existed)
        return call.Succeed();
    if (found->state != sim::VolumeState::Online)
        return call.Fail(MO_ERR_VOLUME_OFFLINE, "Volume [" + found->name + "] is not online");
    if (sim::VolumeOfLunPath(clonePath) != found->name)
        return call.Fail(MO_ERR_INVALID_ARGUMENT,
                         "Clone path [" + clonePath + "] is not in volume [" + found->name + "]");
    sim::Snapshot *snapshot = snapName.empty() ? nullptr : sim::FindSnapshot(*found, snapName);
    if (!snapName.empty() && !snapshot)
        return call.Fail(MO_ERR_NOT_FOUND, "Snapshot [" + snapName +
                                               "] does not exist on volume [" + found->name + "]");
    const sim::Lun *source = FindIn(snapshot ? snapshot->luns : found->luns, lunPath);
    if (!source)
        return call.Fail(MO_ERR_NOT_FOUND, "LUN [" + lunPath + "] does not exist");
    sim::Lun clone = *source;
    clone.path = clonePath;
    clone.serial = sim::NewSerial(call.World());
    clone.uuid = sim::NewUuid(call.World());
    clone.mappings.clear();
    clone.online = true;
    clone.cloneParent = lunPath;
    clone.backingSnapshot = snapName;
    if (snapshot)
        snapshot->owners.push_back(sim::SnapshotOwner{sim::SnapshotOwnerKind::LunClone, clonePath});
    found->luns.push_back(clone);
    return call.Succeed();
}

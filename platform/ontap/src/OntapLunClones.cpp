// ManageONTAP: LUN clones beside their source, from a snapshot or from the active LUN, and
// LUN clones made from what a snapshot holds at a path, a LUN or a file (the destinations
// of LUN replication keep LUN images as files).
#include "OntapCall.h"
#include "OntapVolumeNames.h"

#include "sim/Find.h"
#include "sim/Ids.h"

#include <algorithm>

namespace {

const sim::Lun *LunIn(const std::vector<sim::Lun> &luns, const std::string &path) {
    const auto found = std::find_if(luns.begin(), luns.end(),
                                    [&](const sim::Lun &lun) { return lun.path == path; });
    return found == luns.end() ? nullptr : &*found;
}

// The file's path inside the volume for "/vol/<volume>/<file>", else "".
std::string PathInVolume(const std::string &path, const std::string &volume) {
    const std::string prefix = "/vol/" + volume;
    if (path.compare(0, prefix.size(), prefix) != 0 || path.size() <= prefix.size() ||
        path[prefix.size()] != '/')
        return std::string();
    return path.substr(prefix.size());
}

// The volume a clone at clonePath goes into, after the checks every clone call starts with.
// Null when the call is over already, with its result in `result` (a clone already at
// clonePath is a success and sets `existed`).
sim::Volume *CloneTarget(ontap_detail::OntapCall &call, const std::string &volume,
                         const std::string &clonePath, bool &existed, int &result) {
    result = 0;
    sim::Volume *found = ontap_detail::StartOnNamedVolume(call, volume);
    if (!found)
        return nullptr;
    existed = LunIn(found->luns, clonePath) != nullptr;
    if (existed)
        result = call.Succeed();
    else if (found->state != sim::VolumeState::Online)
        result = call.Fail(MO_ERR_VOLUME_OFFLINE, "Volume [" + found->name + "] is not online");
    else if (sim::VolumeOfLunPath(clonePath) != found->name)
        result = call.Fail(MO_ERR_INVALID_ARGUMENT,
                           "Clone path [" + clonePath + "] is not in volume [" + found->name + "]");
    else
        return found;
    return nullptr;
}

// Adds `clone` (a copy of its source's image) to the volume at clonePath, a clone of parent
// backed by snapName; a snapshot behind it stays busy while the clone lives.
int AddClone(ontap_detail::OntapCall &call, sim::Volume &volume, sim::Lun clone,
             const std::string &clonePath, const std::string &parent, const std::string &snapName,
             sim::Snapshot *snapshot) {
    clone.path = clonePath;
    clone.serial = sim::NewSerial(call.World());
    clone.uuid = sim::NewUuid(call.World());
    clone.mappings.clear();
    clone.online = true;
    clone.cloneParent = parent;
    clone.backingSnapshot = snapName;
    clone.cloneSplitEndMs = 0;
    if (snapshot)
        snapshot->owners.push_back(sim::SnapshotOwner{sim::SnapshotOwnerKind::LunClone, clonePath});
    else if (call.Array().mode == sim::Mode::Cluster)
        clone.cloneSplitEndMs = call.World().clock.nowMs + sim::kActiveLunCloneSplitMs;
    volume.luns.push_back(clone);
    return call.Succeed();
}

std::string NoSnapshotText(const std::string &snapName, const sim::Volume &volume) {
    return "Snapshot [" + snapName + "] does not exist on volume [" + volume.name + "]";
}

} // namespace

int ManageONTAP::CloneLunFromSnap(const std::string &volume, const std::string &snapName,
                                  const std::string &lunPath, const std::string &clonePath,
                                  bool &existed) {
    ontap_detail::OntapCall call(*this, "CloneLunFromSnap", {volume, snapName, lunPath, clonePath});
    int result = 0;
    sim::Volume *found = CloneTarget(call, volume, clonePath, existed, result);
    if (!found)
        return result;
    sim::Snapshot *snapshot = snapName.empty() ? nullptr : sim::FindSnapshot(*found, snapName);
    if (!snapName.empty() && !snapshot)
        return call.Fail(MO_ERR_NOT_FOUND, NoSnapshotText(snapName, *found));
    const sim::Lun *source = LunIn(snapshot ? snapshot->luns : found->luns, lunPath);
    if (!source)
        return call.Fail(MO_ERR_NOT_FOUND, "LUN [" + lunPath + "] does not exist");
    return AddClone(call, *found, *source, clonePath, lunPath, snapName, snapshot);
}

int ManageONTAP::CloneLunFromAFileUsingSnap(const std::string &volume, const std::string &snapName,
                                            const std::string &path, const std::string &clonePath,
                                            bool &existed) {
    ontap_detail::OntapCall call(*this, "CloneLunFromAFileUsingSnap",
                                 {volume, snapName, path, clonePath});
    int result = 0;
    sim::Volume *found = CloneTarget(call, volume, clonePath, existed, result);
    if (!found)
        return result;
    sim::Snapshot *snapshot = sim::FindSnapshot(*found, snapName);
    if (!snapshot)
        return call.Fail(MO_ERR_NOT_FOUND, NoSnapshotText(snapName, *found));
    sim::Lun image;
    if (const sim::Lun *source = LunIn(snapshot->luns, path)) {
        image = *source;
    } else {
        const auto file = snapshot->files.find(PathInVolume(path, found->name));
        if (file == snapshot->files.end())
            return call.Fail(MO_ERR_NOT_FOUND,
                             "Snapshot [" + snapName + "] holds no LUN or file [" + path + "]");
        image.contents = file->second;
        image.sizeBytes = file->second.size();
    }
    return AddClone(call, *found, image, clonePath, path, snapName, snapshot);
}

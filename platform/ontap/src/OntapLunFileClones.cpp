// ManageONTAP: LUN clones made from what a snapshot holds at a path, a LUN or a file (the
// destinations of LUN replication keep LUN images as files).
#include "OntapCall.h"
#include "OntapVolumeNames.h"

#include "sim/Find.h"
#include "sim/Ids.h"

#include <algorithm>

namespace {

// Adds a LUN to a volume from an image held in one of that volume's snapshots, either a LUN at the
// given path or, failing that, a file. The checks all come first, so a refused call leaves volume
// and snapshot as they were; only then is the snapshot given a new owner and the LUN appended.
// LunIn serves both the test for an existing clone and the search in the snapshot, comparing paths
// exactly and returning a pointer that is good only while the vector is unchanged.
const sim::Lun *LunIn(const std::vector<sim::Lun> &luns, const std::string &path) {
    const auto found = std::find_if(luns.begin(), luns.end(),
                                    [&](const sim::Lun &lun) { return lun.path == path; });
    return found == luns.end() ? nullptr : &*found;
}

// The file's path inside the volume for "/vol/<volume>/<file>", else "".
std::string PathInVolume(const std::string &path, const std::string &volume) {
    const std::string prefix = "/vol/" + volume;
    // For volume "v1" the prefix "/vol/v1" has 7 characters: "/vol/v1/dir/a" gives "/dir/a", while
    // "/vol/v10/a" has '0' at index 7 and gives "". Without the slash test, v10 would pass for v1.
    if (path.compare(0, prefix.size(), prefix) != 0 || path.size() <= prefix.size() ||
        path[prefix.size()] != '/')
        return std::string();
    return path.substr(prefix.size());
}

} // namespace

int ManageONTAP::CloneLunFromAFileUsingSnap(const std::string &volume, const std::string &snapName,
                                            const std::string &path, const std::string &clonePath,
                                            bool &existed) {
    ontap_detail::OntapCall call(*this, "CloneLunFromAFileUsingSnap",
                                 {volume, snapName, path, clonePath});
    sim::Volume *found = ontap_detail::StartOnNamedVolume(call, volume);
    if (!found)
        return 0;
    // Tested before the volume state and the snapshot, so repeating a finished call succeeds even
    // if the volume has since gone offline.
    existed = LunIn(found->luns, clonePath) != nullptr;
    if (existed)
        return call.Succeed();
    if (found->state != sim::VolumeState::Online)
        return call.Fail(MO_ERR_VOLUME_OFFLINE, "Volume [" + found->name + "] is not online");
    if (sim::VolumeOfLunPath(clonePath) != found->name)
        return call.Fail(MO_ERR_INVALID_ARGUMENT,
                         "Clone path [" + clonePath + "] is not in volume [" + found->name + "]");
    sim::Snapshot *snapshot = sim::FindSnapshot(*found, snapName);
    if (!snapshot)
        return call.Fail(MO_ERR_NOT_FOUND, "Snapshot [" + snapName +
                                               "] does not exist on volume [" + found->name + "]");
    sim::Lun clone;
    if (const sim::Lun *source = LunIn(snapshot->luns, path)) {
        clone = *source;
    } else {
        const auto file = snapshot->files.find(PathInVolume(path, found->name));
        if (file == snapshot->files.end())
            return call.Fail(MO_ERR_NOT_FOUND,
                             "Snapshot [" + snapName + "] holds no LUN or file [" + path + "]");
        clone.contents = file->second;
        // A file brings only its bytes, so the size is taken from them.
        clone.sizeBytes = file->second.size();
    }
    // A copied LUN brings its source's identity and mappings along; from here on they are
    // replaced, so that the two LUNs do not share a serial number or hosts.
    clone.path = clonePath;
    clone.serial = sim::NewSerial(call.World());
    clone.uuid = sim::NewUuid(call.World());
    clone.mappings.clear();
    clone.online = true;
    clone.cloneParent = path;
    clone.backingSnapshot = snapName;
    // The owner is entered under the clone's path, the name by which LunCloneSplit later removes
    // it.
    snapshot->owners.push_back(sim::SnapshotOwner{sim::SnapshotOwnerKind::LunClone, clonePath});
    found->luns.push_back(clone);
    return call.Succeed();
}

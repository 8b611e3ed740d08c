// ManageONTAP: taking a volume offline and destroying it, as the unmount removes the clones a
// mount made.
#include "OntapCall.h"
#include "OntapVolumeNames.h"

#include "sim/Find.h"

#include <algorithm>

namespace {

// Matches whole path components: "/vol/a" covers "/vol/a" and "/vol/a/lun1" but not "/vol/ab". An
// empty prefix matches nothing; without that test, a volume with no junction path would match any
// share whose path starts with '/'.
bool LiesOn(const std::string &path, const std::string &prefix) {
    return !prefix.empty() && path.compare(0, prefix.size(), prefix) == 0 &&
           (path.size() == prefix.size() || path[prefix.size()] == '/');
}

// Releases every snapshot owner entry that names the volume (clone name) or one of its LUNs.
void ReleaseOwners(sim::Vserver &vserver, const sim::Volume &gone) {
    // The entries to drop sit on the snapshots of the volumes that remain, such as a clone's
    // parent, so the whole vserver is searched.
    for (sim::Volume &volume : vserver.volumes)
        for (sim::Snapshot &snapshot : volume.snapshots)
            snapshot.owners.erase(std::remove_if(snapshot.owners.begin(), snapshot.owners.end(),
                                                 [&](const sim::SnapshotOwner &owner) {
                                                     // For a volume c1, this matches the owner names
                                                     // "c1", "/vol/c1" and "/vol/c1/lun0".
                                                     return owner.name == gone.name ||
                                                            LiesOn(owner.name, "/vol/" + gone.name);
                                                 }),
                                  snapshot.owners.end());
}

// Exports are matched by either of their two paths, so an entry whose path lies elsewhere still
// goes when its actualPath is on the volume. Shares may be given by the /vol path or by the
// junction path.
void DropExportsAndShares(sim::Vserver &vserver, const sim::Volume &gone) {
    const std::string volumePath = "/vol/" + gone.name;
    vserver.exports.erase(std::remove_if(vserver.exports.begin(), vserver.exports.end(),
                                         [&](const sim::Export7 &entry) {
                                             return LiesOn(entry.path, volumePath) ||
                                                    LiesOn(entry.actualPath, volumePath);
                                         }),
                          vserver.exports.end());
    vserver.shares.erase(std::remove_if(vserver.shares.begin(), vserver.shares.end(),
                                        [&](const sim::CifsShare &share) {
                                            return LiesOn(share.path, volumePath) ||
                                                   LiesOn(share.path, gone.junctionPath);
                                        }),
                         vserver.shares.end());
}

} // namespace

int ManageONTAP::TakeVolOffline(const std::string &volume) {
    ontap_detail::OntapCall call(*this, "TakeVolOffline", {volume});
    sim::Volume *found = ontap_detail::StartOnNamedVolume(call, volume);
    if (!found)
        return 0;
    // Tested before the state is touched, so a refused call leaves the volume as it was.
    if (found->cloneSplitting)
        return call.Fail(MO_ERR_CLONE_SPLIT_IN_PROGRESS,
                         "A clone split of volume [" + found->name + "] is in progress");
    found->state = sim::VolumeState::Offline;
    return call.Succeed();
}

// Runs all its refusals first and changes the vserver only afterwards, so a failed call removes
// nothing. An online volume is refused, which is why TakeVolOffline has to come first.
int ManageONTAP::DestroyVolume(const std::string &volume, const std::string &parent) {
    ontap_detail::OntapCall call(*this, "DestroyVolume", {volume, parent});
    const ontap_detail::NamedVolume named = ontap_detail::StartOnNamedVolumeOfVserver(call, volume);
    if (!named.volume)
        return 0;
    const sim::Volume &found = *named.volume;
    if (found.state == sim::VolumeState::Online)
        return call.Fail(MO_ERR_INVALID_ARGUMENT,
                         "Volume [" + found.name + "] must be offline to be destroyed");
    // One busy snapshot is enough to refuse, because a clone still depends on it.
    for (const sim::Snapshot &snapshot : found.snapshots)
        if (sim::IsBusy(snapshot))
            return call.Fail(MO_ERR_SNAPSHOT_BUSY, "Snapshot [" + snapshot.name + "] of volume [" +
                                                       found.name + "] is in use by a clone");
    // A full copy, because the erase below destroys or overwrites the element that found refers
    // to. The cleanup steps still need its name and junction path, and must read them from gone.
    const sim::Volume gone = found;
    sim::Vserver &vserver = *named.vserver;
    // Compares addresses rather than names, so exactly the volume that was looked up is removed.
    vserver.volumes.erase(std::remove_if(vserver.volumes.begin(), vserver.volumes.end(),
                                         [&](const sim::Volume &each) { return &each == &found; }),
                          vserver.volumes.end());
    // Releases the parent's snapshots from the destroyed clone; otherwise they would keep an owner
    // that no longer exists.
    ReleaseOwners(vserver, gone);
    DropExportsAndShares(vserver, gone);
    return call.Succeed();
}

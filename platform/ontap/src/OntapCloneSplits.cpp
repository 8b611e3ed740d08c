// ManageONTAP: splitting LUN clones and volume clones from what they were cloned from, as a
// persistent mount does.
#include "OntapCall.h"
#include "OntapVolumeNames.h"

#include "sim/Find.h"

#include <algorithm>

namespace {

// Cuts a LUN clone or a volume clone loose from its parent by clearing the clone's parent and
// snapshot fields at once and giving up its claim on the backing snapshot. Both calls find the
// clone, refuse a target that has no parent, and then go through Release, which drops the owner
// entries bearing the clone's name and accepts a null snapshot. That name is the LUN path for a
// LUN clone and the volume name for a volume clone.
void Release(sim::Snapshot *snapshot, const std::string &owner) {
    if (!snapshot)
        return;
    snapshot->owners.erase(
        std::remove_if(snapshot->owners.begin(), snapshot->owners.end(),
                       [&](const sim::SnapshotOwner &each) { return each.name == owner; }),
        snapshot->owners.end());
}

} // namespace

int ManageONTAP::LunCloneSplit(const std::string &lunPath, bool flag, bool wait) {
    (void)flag;
    (void)wait;
    ontap_detail::OntapCall call(*this, "LunCloneSplit", {lunPath});
    if (!call.Start())
        return 0;
    for (sim::Vserver *vserver : call.Scope()) {
        sim::Lun *lun = sim::FindLun(*vserver, lunPath);
        if (!lun)
            continue;
        if (lun->cloneParent.empty())
            return call.Fail(MO_ERR_INVALID_ARGUMENT, "LUN [" + lunPath + "] is not a clone");
        sim::Volume *volume = sim::FindVolume(*vserver, sim::VolumeOfLunPath(lunPath));
        // Has to run before the fields are cleared, since backingSnapshot is the key of the
        // lookup. A volume or snapshot that is not found gives null, and the split still goes
        // through.
        Release(volume ? sim::FindSnapshot(*volume, lun->backingSnapshot) : nullptr, lunPath);
        lun->cloneParent.clear();
        lun->backingSnapshot.clear();
        return call.Succeed();
    }
    return call.Fail(MO_ERR_NOT_FOUND, "LUN [" + lunPath + "] does not exist");
}

int ManageONTAP::VolumeCloneSplit(const std::string &volume, bool wait) {
    (void)wait;
    ontap_detail::OntapCall call(*this, "VolumeCloneSplit", {volume});
    const ontap_detail::NamedVolume named = ontap_detail::StartOnNamedVolumeOfVserver(call, volume);
    if (!named.volume)
        return 0;
    sim::Volume &clone = *named.volume;
    if (clone.cloneParentVolume.empty())
        return call.Fail(MO_ERR_INVALID_ARGUMENT, "Volume [" + clone.name + "] is not a clone");
    if (clone.cloneSplitting)
        return call.Fail(MO_ERR_CLONE_SPLIT_IN_PROGRESS,
                         "A clone split of volume [" + clone.name + "] is in progress");
    // These are the clone's own snapshots, not the parent's. One busy snapshot refuses the split
    // before anything has changed.
    for (const sim::Snapshot &snapshot : clone.snapshots)
        if (sim::IsBusy(snapshot))
            return call.Fail(MO_ERR_SNAPSHOT_BUSY, "Snapshot [" + snapshot.name + "] of volume [" +
                                                       clone.name + "] is in use by a LUN clone");
    // The parent is looked up only in the clone's own vserver.
    sim::Volume *parent = sim::FindVolume(*named.vserver, clone.cloneParentVolume);
    Release(parent ? sim::FindSnapshot(*parent, clone.cloneParentSnapshot) : nullptr, clone.name);
    clone.cloneParentVolume.clear();
    clone.cloneParentSnapshot.clear();
    return call.Succeed();
}

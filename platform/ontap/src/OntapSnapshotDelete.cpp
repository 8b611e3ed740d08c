// ManageONTAP: deleting snapshots, the SnapVault base question, removing LUN clones and the
// simple snapshot list of the selected volume.
#include "OntapCall.h"
#include "OntapVolumeNames.h"

#include "sim/Find.h"

#include <algorithm>

namespace {

// Whether a relationship at either end of which the volume is has the snapshot as its base;
// only SnapVault relationships (type 1) when vaultOnly.
bool IsRelationshipBase(const sim::World &world, const ontap_detail::NamedVolume &named,
                        const std::string &snapName, bool vaultOnly) {
    // The base is known by name only, and another volume may have a snapshot of the same name;
    // hence the extra test that this volume is one of the two ends.
    for (const sim::Relationship &relationship : world.relationships) {
        if (vaultOnly && relationship.type != 1)
            continue;
        if (relationship.baseSnapshot == snapName &&
            (sim::IsEndOf(relationship.source, *named.vserver, *named.volume) ||
             sim::IsEndOf(relationship.destination, *named.vserver, *named.volume)))
            return true;
    }
    return false;
}

// One SnapVault owner among several is enough; a snapshot without owners gives false.
bool HasVaultOwner(const sim::Snapshot &snapshot) {
    return std::any_of(snapshot.owners.begin(), snapshot.owners.end(),
                       [](const sim::SnapshotOwner &owner) {
                           return owner.kind == sim::SnapshotOwnerKind::SnapVault;
                       });
}

// Starts the call and finds the volume and its snapshot; null (last error set) when either
// is missing.
sim::Snapshot *StartOnSnapshot(ontap_detail::OntapCall &call, const std::string &volume,
                               const std::string &snapName, ontap_detail::NamedVolume &named) {
    // The call has to be started before the volume is looked up. Callers get null for each failure
    // and just return 0, adding no error of their own.
    if (!call.Start())
        return nullptr;
    named = ontap_detail::FindNamedVolume(call, volume);
    if (!named.volume) {
        call.Fail(MO_ERR_NO_VOLUME,
                  "Volume [" + volume + "] does not exist on [" + call.Array().name + "]");
        return nullptr;
    }
    sim::Snapshot *snapshot = sim::FindSnapshot(*named.volume, snapName);
    if (!snapshot)
        call.Fail(MO_ERR_NOT_FOUND, "Snapshot [" + snapName + "] does not exist on volume [" +
                                        named.volume->name + "]");
    // May still be null here, with the error set above; named is already filled in that case.
    return snapshot;
}

} // namespace

// Deletes only from an online volume, and only a snapshot that has no owner and is no
// relationship's base. The offline check comes first, so a busy snapshot on an offline volume is
// reported as offline with busy left false.
int ManageONTAP::DeleteOntapSnap(const std::string &volume, const std::string &snapName,
                                 bool &busy) {
    // Set before the first early return, so that true afterwards means the snapshot was held and
    // not that some other check failed.
    busy = false;
    ontap_detail::OntapCall call(*this, "DeleteOntapSnap", {volume, snapName});
    ontap_detail::NamedVolume named;
    sim::Snapshot *snapshot = StartOnSnapshot(call, volume, snapName, named);
    if (!snapshot)
        return 0;
    if (named.volume->state != sim::VolumeState::Online)
        return call.Fail(MO_ERR_VOLUME_OFFLINE,
                         "Volume [" + named.volume->name + "] is not online");
    // Wider than the question in IsSnapshotSnapVaultBaseSnap: an owner of whatever kind blocks the
    // deletion, and so does a base of a relationship of whatever type, at either end.
    if (!snapshot->owners.empty() || IsRelationshipBase(call.World(), named, snapName, false)) {
        busy = true;
        return call.Fail(MO_ERR_SNAPSHOT_BUSY, "Snapshot [" + snapName + "] on volume [" +
                                                   named.volume->name + "] is busy");
    }
    std::vector<sim::Snapshot> &snapshots = named.volume->snapshots;
    // Erasing needs an iterator to an existing element, so this relies on StartOnSnapshot having
    // found a snapshot of exactly this name. Later elements move up, so the snapshot pointer must
    // not be used after this.
    snapshots.erase(std::find_if(snapshots.begin(), snapshots.end(),
                                 [&](const sim::Snapshot &s) { return s.name == snapName; }));
    return call.Succeed();
}

int ManageONTAP::IsSnapshotSnapVaultBaseSnap(const std::string &volume, const std::string &snapName,
                                             bool &isBase) {
    ontap_detail::OntapCall call(*this, "IsSnapshotSnapVaultBaseSnap", {volume, snapName});
    ontap_detail::NamedVolume named;
    const sim::Snapshot *snapshot = StartOnSnapshot(call, volume, snapName, named);
    if (!snapshot)
        return 0;
    // Written only on success; after a failure the caller's value is unchanged. The base of a
    // relationship of another type than 1, with no SnapVault owner, gives false here although
    // DeleteOntapSnap calls it busy.
    isBase = HasVaultOwner(*snapshot) || IsRelationshipBase(call.World(), named, snapName, true);
    return call.Succeed();
}

int ManageONTAP::GetSnapList(std::vector<SnapInfo_t> &snapshots) {
    const std::string volume = GetVolume();
    ontap_detail::OntapCall call(*this, "GetSnapList", {volume});
    if (!call.Start())
        return 0;
    // Checked after Start, so that the refusal is recorded through the call like the others.
    if (volume.empty())
        return call.Fail(MO_ERR_INVALID_ARGUMENT, "No volume selected");
    // No Fail follows a null here, so the error has to come from RequireNamedVolume.
    const sim::Volume *found = ontap_detail::RequireNamedVolume(call, volume);
    if (!found)
        return 0;
    // Filled aside, so the caller's list is replaced as a whole and only on success.
    std::vector<SnapInfo_t> listed;
    for (const sim::Snapshot &snapshot : found->snapshots) {
        SnapInfo_t info;
        info.sName = snapshot.name;
        info.llCreateTime = snapshot.createTime;
        listed.push_back(info);
    }
    snapshots = listed;
    return call.Succeed();
}

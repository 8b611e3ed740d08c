/*
 * Moves the base snapshots of relationships at once, without queueing a transfer on the world's
 * clock. A transfer here copies a source snapshot to the destination and makes it the base;
 * breaking a mirror only changes its state, and a resync rolls the destination back to a snapshot
 * both ends hold. The transfer and the resync finish by moving the owner entry on the source's
 * snapshots, which keeps the base busy there. Failures return false with error set, before
 * anything has changed.
 */
#include "sim/Baselines.h"

#include "sim/Find.h"
#include "sim/Restores.h"
#include "sim/Transfers.h"

#include <algorithm>

namespace sim {

namespace {

// The end point's volume; a 7-mode filer may also be named by an alias or an address.
Volume *VolumeOf(World &world, const Endpoint &end) {
    Vserver *system = FindSystem(world, end.system);
    // The name is tried as a system first; only a 7-mode array stands in for its first filer unit,
    // because a cluster's name does not tell which vserver is meant.
    if (!system) {
        Array *array = FindArray(world, end.system);
        if (array && array->mode == Mode::SevenMode && !array->vservers.empty())
            system = &array->vservers.front();
    }
    return system ? FindVolume(*system, end.volume) : nullptr;
}

SnapshotOwnerKind OwnerKind(const Relationship &relationship) {
    // Only type 1 counts as a vault, so a mirror-vault (5) holds its base as SnapMirror.
    return relationship.type == 1 ? SnapshotOwnerKind::SnapVault : SnapshotOwnerKind::SnapMirror;
}

// The base snapshot on the source is held for the relationship; a former base is released.
void HoldBase(Volume &source, const Relationship &relationship) {
    for (Snapshot &snapshot : source.snapshots) {
        auto &owners = snapshot.owners;
        // Entries are matched by relationship id and removed before the base gets its own, so
        // repeated calls leave one entry and owners such as clones stay.
        owners.erase(std::remove_if(
                         owners.begin(), owners.end(),
                         [&](const SnapshotOwner &owner) { return owner.name == relationship.id; }),
                     owners.end());
        if (snapshot.name == relationship.baseSnapshot)
            owners.push_back({OwnerKind(relationship), relationship.id});
    }
}

} // namespace

std::string EndpointPath(const Endpoint &end) {
    return "/vol/" + end.volume + (end.qtree.empty() ? std::string() : "/" + end.qtree);
}

// The system matches by SameName but the path exactly, qtree included: "/vol/v1/q1" does not find
// a relationship to "/vol/v1".
Relationship *FindRelationshipTo(World &world, const std::string &system, const std::string &path) {
    for (Relationship &relationship : world.relationships)
        if (SameName(relationship.destination.system, system) &&
            EndpointPath(relationship.destination) == path)
            return &relationship;
    return nullptr;
}

bool HasCommonBase(World &world, const Relationship &relationship) {
    Volume *source = VolumeOf(world, relationship.source);
    Volume *destination = VolumeOf(world, relationship.destination);
    return source && destination && !relationship.baseSnapshot.empty() &&
           FindSnapshot(*source, relationship.baseSnapshot) &&
           FindSnapshot(*destination, relationship.baseSnapshot);
}

bool TransferSnapshotNow(World &world, Relationship &relationship, const std::string &snapshot,
                         std::string &error) {
    Volume *source = VolumeOf(world, relationship.source);
    Volume *destination = VolumeOf(world, relationship.destination);
    Snapshot *sent = source ? FindSnapshot(*source, snapshot) : nullptr;
    if (!sent || !destination) {
        error = "Snapshot [" + snapshot + "] cannot be transferred to [" +
                relationship.destination.system + ":" + EndpointPath(relationship.destination) +
                "]";
        return false;
    }
    // A running transfer would set the base itself when it ends, so the two must not overlap.
    if (!relationship.transfers.empty()) {
        error = "A transfer is already running for [" + relationship.destination.system + ":" +
                EndpointPath(relationship.destination) + "]";
        return false;
    }
    // Every type but a vault also replaces the destination's active files and LUNs.
    ReceiveSnapshot(*destination, *sent, source->name, relationship.type != 1);
    relationship.baseSnapshot = snapshot;
    relationship.lastError.clear();
    HoldBase(*source, relationship);
    return true;
}

bool BreakMirror(Relationship &relationship, std::string &error) {
    if (relationship.mirrorState == "broken-off") {
        error = "Relationship to [" + relationship.destination.system + ":" +
                EndpointPath(relationship.destination) + "] is already broken off";
        return false;
    }
    // The base snapshot and its owner entry on the source stay as they are.
    relationship.mirrorState = "broken-off";
    return true;
}

bool ResyncMirror(World &world, Relationship &relationship, std::string &error) {
    Volume *source = VolumeOf(world, relationship.source);
    Volume *destination = VolumeOf(world, relationship.destination);
    const Snapshot *common = nullptr;
    // The last match in the source's order wins: with s1, s2, s3 on the source and s1, s2, x on
    // the destination, the base becomes s2. A missing volume ends in the same error as no match.
    if (source && destination)
        for (const Snapshot &snapshot : source->snapshots)
            if (FindSnapshot(*destination, snapshot.name))
                common = &snapshot;
    if (!common) {
        error = "No common snapshot between [" + relationship.source.system + ":" +
                EndpointPath(relationship.source) + "] and [" + relationship.destination.system +
                ":" + EndpointPath(relationship.destination) + "]";
        return false;
    }
    const std::string base = common->name;
    auto kept = std::find_if(destination->snapshots.begin(), destination->snapshots.end(),
                             [&](const Snapshot &s) { return s.name == base; });
    destination->files = kept->files;
    // LunsFor reads the destination's present LUNs to keep their identity and mappings, so it has
    // to run before they are replaced.
    destination->luns = LunsFor(kept->luns, destination->name, *destination);
    // Snapshots listed after the base go, x in the example; when the base is last, nothing is
    // erased.
    destination->snapshots.erase(kept + 1, destination->snapshots.end());
    relationship.baseSnapshot = base;
    relationship.mirrorState = "snapmirrored";
    relationship.lastError.clear();
    // Needs the new baseSnapshot already set, since that name decides which snapshot is held.
    HoldBase(*source, relationship);
    return true;
}

} // namespace sim

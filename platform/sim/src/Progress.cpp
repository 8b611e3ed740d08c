// What moves on when the world's clock advances: SnapMirror/SnapVault transfers and the jobs
// of management servers.
#include "Progress.h"

#include "sim/Find.h"
#include "sim/Transfers.h"

#include <algorithm>

namespace sim {

namespace {

Volume *EndpointVolume(World &world, const Endpoint &end) {
    Vserver *system = FindSystem(world, end.system);
    return system ? FindVolume(*system, end.volume) : nullptr;
}

SnapshotOwnerKind OwnerKindOf(const Relationship &relationship) {
    return relationship.type == 1 ? SnapshotOwnerKind::SnapVault : SnapshotOwnerKind::SnapMirror;
}

// The relationship's base snapshot on the source stays busy; the former base is released.
void MoveBase(Volume &source, const Relationship &relationship, const std::string &newBase) {
    for (Snapshot &snapshot : source.snapshots) {
        auto &owners = snapshot.owners;
        // Only this relationship's mark is taken off, from each snapshot, before the new base gets
        // it. Sending the same base again therefore leaves one mark, and those of other
        // relationships stay.
        owners.erase(std::remove_if(
                         owners.begin(), owners.end(),
                         [&](const SnapshotOwner &owner) { return owner.name == relationship.id; }),
                     owners.end());
        if (snapshot.name == newBase)
            owners.push_back({OwnerKindOf(relationship), relationship.id});
    }
}

void CompleteTransfer(World &world, Relationship &relationship, const Transfer &transfer) {
    relationship.status = "idle";
    Volume *source = EndpointVolume(world, relationship.source);
    Volume *destination = EndpointVolume(world, relationship.destination);
    Snapshot *sent = source ? FindSnapshot(*source, transfer.snapshot) : nullptr;
    // On failure the relationship is idle with an error, and its former base stays as it was,
    // since none of the steps below run.
    if (!sent || !destination) {
        relationship.lastError = "Transfer of snapshot [" + transfer.snapshot + "] failed";
        return;
    }
    relationship.lastError.clear();
    ReceiveSnapshot(*destination, *sent, source->name, relationship.type != 1);
    // Relies on ReceiveSnapshot having left a snapshot of the sent name on the destination. The
    // copy is left without owners; MoveBase sees to those on the source.
    FindSnapshot(*destination, sent->name)->owners.clear();
    relationship.baseSnapshot = sent->name;
    MoveBase(*source, relationship, sent->name);
    if (!relationship.temporaryName.empty()) {
        Snapshot *copy = FindSnapshot(*destination, sent->name);
        copy->name = relationship.temporaryName;
        relationship.renameTo = sent->name;
        // With temporaryMs at 5000 and the clock at 20000, the rename falls due at 25000. A
        // negative value gives -1, which RenameDeduplicated does not act on. Meanwhile
        // baseSnapshot already holds the final name.
        relationship.renameAtMs =
            relationship.temporaryMs < 0 ? -1 : world.clock.nowMs + relationship.temporaryMs;
    }
}

// A deduplicated snapshot gets its own name when its time has come.
void RenameDeduplicated(World &world, Relationship &relationship) {
    if (relationship.renameTo.empty() || relationship.renameAtMs < 0 ||
        relationship.renameAtMs > world.clock.nowMs)
        return;
    Volume *destination = EndpointVolume(world, relationship.destination);
    if (Snapshot *copy =
            destination ? FindSnapshot(*destination, relationship.temporaryName) : nullptr)
        copy->name = relationship.renameTo;
    // Cleared even when the copy is gone, so the rename is tried once.
    relationship.renameTo.clear();
}

void ProgressTransfers(World &world) {
    for (Relationship &relationship : world.relationships) {
        std::vector<Transfer> due;
        auto &running = relationship.transfers;
        for (auto it = running.begin(); it != running.end();) {
            // Ended transfers leave the running list before any is completed; taking the iterator
            // from erase keeps the walk valid.
            if (it->endMs <= world.clock.nowMs) {
                due.push_back(*it);
                it = running.erase(it);
            } else {
                ++it;
            }
        }
        for (const Transfer &transfer : due)
            CompleteTransfer(world, relationship, transfer);
        // Comes after the completions because each sets the status to idle, which would hide
        // another transfer under way. One whose start is still ahead does not change the status.
        for (const Transfer &transfer : running)
            if (transfer.startMs <= world.clock.nowMs)
                relationship.status = "transferring";
        RenameDeduplicated(world, relationship);
    }
}

void ProgressJobs(World &world) {
    std::vector<std::function<void(World &)>> effects;
    for (ManagementServer &server : world.servers) {
        for (ServerJob &job : server.jobs) {
            if (job.done || job.endMs > world.clock.nowMs)
                continue;
            // Marked before the effects run, so later calls skip the job and do not repeat its
            // effect.
            job.done = true;
            job.status = job.finalStatus;
            if (job.onComplete)
                effects.push_back(job.onComplete);
        }
    }
    // The effects may change the servers' lists, so they run after the walk.
    for (const auto &effect : effects)
        effect(world);
}

} // namespace

void ProgressWorld(World &world) {
    // Transfers go first, so that job effects see the snapshots and statuses of the present time.
    ProgressTransfers(world);
    ProgressJobs(world);
}

} // namespace sim

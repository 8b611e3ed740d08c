/*
 * Decides whether a relationship may transfer, records the transfer, and applies a sent snapshot
 * to the destination volume. TransferRefusal comes first, since it settles which snapshot to send
 * and StartTransfer checks nothing itself. StartTransfer only stores times and a status; the data
 * changes in ReceiveSnapshot.
 */
#include "sim/Transfers.h"

#include "sim/Find.h"
#include "sim/Ids.h"
#include "sim/Restores.h"

#include <algorithm>

namespace sim {

namespace {

// Labels filter only relationships of type 1 that have some; otherwise every snapshot may be sent.
bool PolicySends(const Relationship &relationship, const Snapshot &snapshot) {
    if (relationship.type != 1 || relationship.policyLabels.empty())
        return true;
    const auto &labels = relationship.policyLabels;
    return std::find(labels.begin(), labels.end(), snapshot.snapmirrorLabel) != labels.end();
}

// The sent LUNs at the destination's paths, unmapped.
std::vector<Lun> ReceivedLuns(const Snapshot &sent, const std::string &sourceVolume,
                              const std::string &destination) {
    std::vector<Lun> luns = LunsInto(sent.luns, sourceVolume, destination);
    for (Lun &lun : luns)
        lun.mappings.clear();
    return luns;
}

} // namespace

std::string EndpointName(const Endpoint &end) {
    return end.system + ":" + end.volume;
}

// An empty result means the transfer may start, with snapshot set to the chosen name. On refusal
// error holds the code and snapshot keeps the caller's value.
std::string TransferRefusal(World &world, const Relationship &relationship, std::string &snapshot,
                            int &error) {
    error = 0;
    if (!relationship.transfers.empty()) {
        error = 103;
        return "Another transfer is in progress";
    }
    if (relationship.mirrorState == "broken-off") {
        error = 13;
        return "The relationship is broken off";
    }
    Vserver *system = FindSystem(world, relationship.source.system);
    Volume *source = system ? FindVolume(*system, relationship.source.volume) : nullptr;
    const Snapshot *chosen = nullptr;
    if (source && !snapshot.empty()) {
        chosen = FindSnapshot(*source, snapshot);
        if (chosen && !PolicySends(relationship, *chosen)) {
            error = 13;
            return "The policy of the relationship does not send snapshot [" + snapshot + "]";
        }
    } else if (source) {
        // There is no break, so the last match wins, which is the newest because new snapshots are
        // appended.
        for (const Snapshot &candidate : source->snapshots)
            if (PolicySends(relationship, candidate))
                chosen = &candidate;
    }
    if (!chosen) {
        error = 16;
        return "No snapshot [" + snapshot + "] to send on [" + EndpointName(relationship.source) +
               "]";
    }
    snapshot = chosen->name;
    return std::string();
}

std::string StartTransfer(World &world, Relationship &relationship, const std::string &snapshot) {
    Transfer transfer;
    transfer.operationId = NewOperationId(world);
    transfer.snapshot = snapshot;
    // With the clock at 1000, queueMs 200 and transferMs 500, the transfer starts at 1200 and ends
    // at 1700.
    transfer.startMs = world.clock.nowMs + relationship.queueMs;
    transfer.endMs = transfer.startMs + relationship.transferMs;
    relationship.transfers.push_back(transfer);
    relationship.status = relationship.queueMs > 0 ? "queued" : "transferring";
    // A FlexGroup caller gets this fixed id, while the stored transfer keeps its own operation id.
    return relationship.flexGroup ? "00000000-0000-0000-0000-000000000000" : transfer.operationId;
}

// A snapshot already present under the same name is left as it is. With activeToo the live files
// and LUNs are replaced as well.
void ReceiveSnapshot(Volume &destination, const Snapshot &sent, const std::string &sourceVolume,
                     bool activeToo) {
    const std::vector<Lun> received = ReceivedLuns(sent, sourceVolume, destination.name);
    if (!FindSnapshot(destination, sent.name)) {
        Snapshot copy = sent;
        // The owners describe who holds the snapshot at the source, so the received copy starts
        // without them.
        copy.owners.clear();
        copy.luns = received;
        destination.snapshots.push_back(copy);
    }
    if (!activeToo)
        return;
    destination.files = sent.files;
    // The paths are already the destination's, so LunsFor only carries over mappings, identity and
    // online state of LUNs there now.
    destination.luns = LunsFor(received, destination.name, destination);
}

// Expects system:volume, split at the first colon; without a colon nothing is found. The volume
// name must match exactly.
Relationship *FindRelationshipTo(World &world, const std::string &path) {
    const std::string::size_type colon = path.find(':');
    if (colon == std::string::npos)
        return nullptr;
    const std::string system = path.substr(0, colon);
    const std::string volume = path.substr(colon + 1);
    for (Relationship &relationship : world.relationships)
        if (SameName(relationship.destination.system, system) &&
            relationship.destination.volume == volume)
            return &relationship;
    return nullptr;
}

} // namespace sim

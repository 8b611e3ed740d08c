// Starting SnapMirror and SnapVault transfers and reading the relationships by their ends.
// Hold the world lock.
#pragma once
#include "sim/World.h"

#include <string>

namespace sim {

// "<system>:<volume>" of an end point.
std::string EndpointName(const Endpoint &end);

// Why the relationship refuses a transfer of snapshot (empty: the source's newest snapshot
// the relationship may send): "" when it takes it. error is set to the refusal's number:
// 103 a transfer is running, 13 broken off or a snapshot its policy does not send, 16 no such
// snapshot on the source.
std::string TransferRefusal(World &world, const Relationship &relationship, std::string &snapshot,
                            int &error);

// Starts the transfer (after TransferRefusal gave ""); its operation id (the all-zero id on a
// FlexGroup relationship).
std::string StartTransfer(World &world, Relationship &relationship, const std::string &snapshot);

// A transferred snapshot arrives on the destination volume (when it does not hold one of that
// name yet): its copy holds the source's files, and its LUNs at the destination's paths
// ("/vol/<destination>/..."), unmapped. With activeToo (a mirror) the destination's active
// file system becomes the snapshot's: a LUN already at a path keeps its serial, UUID,
// mappings and online state there.
void ReceiveSnapshot(Volume &destination, const Snapshot &sent, const std::string &sourceVolume,
                     bool activeToo);

// The relationship whose destination path is path ("<system>:<volume>", the system without
// regard to case); null when none.
Relationship *FindRelationshipTo(World &world, const std::string &path);

} // namespace sim

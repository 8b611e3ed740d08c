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

// The relationship whose destination path is path ("<system>:<volume>", the system without
// regard to case); null when none.
Relationship *FindRelationshipTo(World &world, const std::string &path);

} // namespace sim

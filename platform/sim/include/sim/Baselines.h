// What SnapMirror and SnapVault relationships need around a volume revert of their source:
// their base snapshot moved by a transfer, a mirror broken off and re-synchronised.
//
// End-point paths are "/vol/<volume>[/<qtree>]" (7-mode); a relationship is found by its
// destination system and path, as the relationship names them (a filer's own name, an alias
// or an address). A relationship is usable while its base snapshot exists on
// both its source and its destination volume: a revert of the source that deletes the base
// leaves it unable to update until a new base is set.
//
// Choices where the arrays leave it open:
// - A transfer made here completes at once (it is the one the caller waits for).
// - A re-synchronisation takes the newest snapshot that the source and the destination both
//   hold as the new base; the destination returns to its contents and loses its newer
//   snapshots. Without a common snapshot it fails and nothing changes.
#pragma once
#include "sim/World.h"

#include <string>

namespace sim {

// The end point's path: "/vol/<volume>" with "/<qtree>" when it has one.
std::string EndpointPath(const Endpoint &end);

// The relationship whose destination is that system (compared without regard to case) and
// path; null when none.
Relationship *FindRelationshipTo(World &world, const std::string &system, const std::string &path);

// The base snapshot exists on both end points.
bool HasCommonBase(World &world, const Relationship &relationship);

// Sends the source's snapshot to the destination now; it becomes the base. False with error
// when either volume or the snapshot is missing, or a transfer is running.
bool TransferSnapshotNow(World &world, Relationship &relationship, const std::string &snapshot,
                         std::string &error);

// Breaks a mirror off; false with error when it is already broken.
bool BreakMirror(Relationship &relationship, std::string &error);

// Re-establishes a broken mirror from its source (see above).
bool ResyncMirror(World &world, Relationship &relationship, std::string &error);

} // namespace sim

// The world the prune tests run against.
//
//   cluster1 with svm1 (primary volumes p1, p2, p3; registered 12) and svm2 (secondary
//   volumes s1, s2, s3 and tertiary t1; registered 14).
//   ocum1  OCUM server 9.5, registered 30 (ocumadmin / Ocum-Pass-9). Dataset "ds1" named
//          "Gold" of storage service "ss1": node 1 "Primary data" with members m1 svm1:/p1,
//          m2 svm1:/p2, m3 svm1:/p3; node 2 "Backup" with s1 to s3; vault relationships
//          p1->s1, p2->s2, p3->s3. Storage service ss1 "GoldPolicy": nodes n1 "Primary data",
//          n2 "Backup", connection n1 -> n2 of type "vault".
//   Snapshots: s1 holds "old1", marked for expiration; s2 holds "keep2", not marked (a valid
//   backup); s3 holds none.
#pragma once
#include "LogCapture.h"
#include "sim/World.h"

#include <functional>
#include <string>

namespace prunetest {

constexpr int kServerId = 30;

void BuildPruneWorld();

// Edits the world under its lock.
void Edit(const std::function<void(sim::World &)> &edit);
sim::ManagementServer &Server(sim::World &world);
sim::Volume &VolumeOf(sim::World &world, const std::string &vserver, const std::string &volume);
// Members of dataset ds1 by node, "<node>:<member name>", in order ("" when it is gone).
std::string DatasetMembers();

} // namespace prunetest

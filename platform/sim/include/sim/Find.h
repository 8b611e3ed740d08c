// Look-ups in the world by the names callers use. Names and addresses are compared without
// regard to case. Hold the world lock while using the results; they point into the world
// and stay valid until the world's lists change.
#pragma once
#include "sim/World.h"
#include <string>

namespace sim {

bool SameName(const std::string &a, const std::string &b);

// An array by its name, one of its aliases or addresses, or a node's name or address.
Array *FindArray(World &world, const std::string &name);

// A vserver of a cluster by its name, its NDMP or ZAPI host name, or the name or address of
// one of its interfaces.
Vserver *FindVserverIn(Array &array, const std::string &name);

// The same over every cluster; array (when given) receives the vserver's cluster.
Vserver *FindVserver(World &world, const std::string &name, Array **array = nullptr);

// A 7-mode filer's or a vserver's storage unit by its own name (no interface look-up), and
// the array that holds it.
Vserver *FindSystem(World &world, const std::string &name, Array **array = nullptr);

ManagementServer *FindServer(World &world, const std::string &name);

Volume *FindVolume(Vserver &vserver, const std::string &name);
Snapshot *FindSnapshot(Volume &volume, const std::string &name);
Lun *FindLun(Vserver &vserver, const std::string &path);
Igroup *FindIgroup(Vserver &vserver, const std::string &name);

// Whether the relationship end is that volume of that system (7-mode filer unit or vserver,
// its name compared without regard to case).
bool IsEndOf(const Endpoint &end, const Vserver &system, const Volume &volume);

// The volume named by the second component of "/vol/<volume>/..." ("" when none).
std::string VolumeOfLunPath(const std::string &path);

} // namespace sim

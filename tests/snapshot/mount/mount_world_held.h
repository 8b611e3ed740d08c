// What an item the mount calls mounted must hold on the arrays, read from the item's snap
// device and the world: an NFS export path served by a volume clone of the item's snapshot
// (or, for a secondary copy, its own volume) through an export policy or a 7-mode export
// that grants this machine; a native export of such a clone; a CIFS share on such a clone;
// or a host device that shows a LUN clone of the item's LUN from its snapshot, mapped to a
// group that holds one of this machine's initiators. Each of these must be new against the
// world before the mount (what the mount made), the share excepted (the storage
// administrator makes it on the clone's path).
#pragma once
#include "hostsim/SnapItem.h"
#include "unmount_world_state.h"

#include <string>

namespace mounttest {

// "" when the mounted item holds what its method makes, else what it lacks.
std::string MissingOnTheArrays(const hostsim::ItemData &item,
                               const unmounttest::WorldState &before);

} // namespace mounttest

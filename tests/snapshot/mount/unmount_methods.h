// The ways a backed-up item is mounted, each as a one-item job of the mount tests' world: the
// device, what the host hands the mount and the world it needs, and the mount's result.
#pragma once
#include "mount_test_world.h"

#include <functional>
#include <string>
#include <vector>

namespace unmounttest {

struct MountMethod {
    const char *name;
    std::size_t device;
    std::function<void(mounttest::BackedUpJob &)> setUp;
    int mountResult; // 1 for VMware LUNs: the ESX host shows no device here
    // A line of the world before that the unmount removes by design, "" for none: the share
    // the storage administrator made on the clone's path for a CIFS mount goes with the clone.
    std::function<std::string(mounttest::BackedUpJob &)> goesWithTheClone;
};

std::vector<MountMethod> MountMethods();
// Those of snapshots on secondary copies that a DFM server protects (part of MountMethods).
std::vector<MountMethod> SecondaryMountMethods();
// The method of MountMethods named name; a test failure, and the first method, when none is.
MountMethod MethodNamed(const std::string &name);

// The unmount and the mapped test of the job's items.
int Unmount(mounttest::BackedUpJob &backup);
int IsMapped(mounttest::BackedUpJob &backup);

} // namespace unmounttest

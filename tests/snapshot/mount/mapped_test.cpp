// The mapped test against the world: a snapshot whose LUN clone exists and shows on this
// machine is mapped; one whose clone is gone, mapped elsewhere or nowhere, or not shown by
// any device of this machine is not.
#include "host/HostVocabulary.h"
#include "mount_test_world.h"
#include "sim/Find.h"
#include "sim/HostDevices.h"
#include "sim/World.h"
#include "unmount_methods.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

using mounttest::BackedUpJob;

// The LUN clone the mount made of the cluster LUN.
sim::Lun &Clone(const BackedUpJob &backup) {
    // The path is spelled out the way the mount names the clone: for a snapshot s1 it is
    // /vol/volA/s1__vol_volA_lun1_0. Both lookups are dereferenced unchecked, so call this after a
    // successful mount and with WorldMutex held, as the two callers do.
    return *sim::FindLun(*sim::FindSystem(sim::TheWorld(), "svm1"),
                         "/vol/volA/" + backup.Snapshot() + "__vol_volA_lun1_0");
}

struct MappedCase {
    const char *name;
    std::function<void(BackedUpJob &)> change; // the world after the mount
    int state;
    // What IsMapped returns. It is 0 for a mapped item and also for an unmounted one, so the state
    // has to be checked as well to tell the two apart.
    int result;
};

void Nothing(BackedUpJob &) {}

void MapElsewhere(BackedUpJob &backup) {
    sim::Lock lock(sim::WorldMutex());
    sim::Vserver &svm = *sim::FindSystem(sim::TheWorld(), "svm1");
    sim::Igroup other;
    other.name = "other_host";
    other.initiators = {"iqn.1994-05.com.example:other"};
    svm.igroups.push_back(other);
    // The assignment replaces the whole mapping list. Adding the new mapping beside the old one
    // would leave the clone mapped to this machine too.
    Clone(backup).mappings = {sim::LunMapping{"other_host", 0}};
}

void MapNowhere(BackedUpJob &backup) {
    sim::Lock lock(sim::WorldMutex());
    Clone(backup).mappings.clear();
}

void NoDeviceHere(BackedUpJob &) {
    sim::Lock lock(sim::WorldMutex());
    sim::HostDevices &devices = sim::TheWorld().hostDevices;
    // The mapping on the array stays and just the device is redirected, which is why the expected
    // state is still mapped to host. Paths with _KDclone are passed over, so a LUN inside a volume
    // clone keeps its device.
    for (sim::HostDevice &device : devices.devices)
        if (device.lunPath.find("_KDclone") == std::string::npos &&
            device.lunPath.find("__vol_volA_lun1_0") != std::string::npos)
            device.lunPath = "/vol/volA/elsewhere", device.lunUuid = "gone";
}

void Unmounted(BackedUpJob &backup) {
    unmounttest::Unmount(backup);
}

TEST(MappedTest, AnswersFromTheWorld) {
    const MappedCase cases[] = {
        {"mounted and shown", Nothing, KDSO::SNAP_STATUS_MAPPED, 0},
        {"unmounted", Unmounted, KDSO::SNAP_STATUS_UNMAPPED, 0},
        {"mapped elsewhere", MapElsewhere, KDSO::SNAP_STATUS_CLONE_MAPPED_ELSEWHERE, 1},
        {"mapped nowhere", MapNowhere, KDSO::SNAP_STATUS_CLONE_UNMAPPED, 1},
        {"no device shows it", NoDeviceHere, KDSO::SNAP_STATUS_CLONE_MAPPED_TO_HOST, 1},
    };
    for (const MappedCase &c : cases) {
        SCOPED_TRACE(c.name);
        BackedUpJob backup({mounttest::kClusterLun});
        ASSERT_EQ(0, backup.Mount());
        c.change(backup);
        EXPECT_EQ(c.result, unmounttest::IsMapped(backup));
        EXPECT_EQ(c.state, backup[0].Status());
    }
}

TEST(MappedTest, CloneInsideTheVolumeCloneIsFoundUnderTheMountsNames) {
    BackedUpJob backup({mounttest::kClusterLun});
    backup[0].Update([](hostsim::ItemData &d) {
        // Both values are set before the mount and stay on the item, so the mount, the checks and
        // the unmount all start from the same option and job id.
        d.optionBits |= SNAP_OPT_DEDICATED_CLONES;
        d.values[KDSO::GET_VALUE_MOUNT_JOB_ID] = 4711;
    });
    ASSERT_EQ(0, backup.Mount());
    EXPECT_EQ(0, unmounttest::IsMapped(backup));
    EXPECT_EQ(KDSO::SNAP_STATUS_MAPPED, backup[0].Status());
    ASSERT_EQ(0, unmounttest::Unmount(backup));
    EXPECT_EQ(0, unmounttest::IsMapped(backup));
    EXPECT_EQ(KDSO::SNAP_STATUS_UNMAPPED, backup[0].Status());
}

TEST(MappedTest, NfsSnapshotHoldsNoLunAndCounts) {
    BackedUpJob backup({mounttest::kFilerNfs});
    EXPECT_EQ(0, unmounttest::IsMapped(backup));
    EXPECT_EQ(KDSO::SNAP_STATUS_UNMAPPED, backup[0].Status());
}

TEST(MappedTest, NoInitiatorOnTheMachineEndsTheCall) {
    BackedUpJob backup({mounttest::kClusterLun, mounttest::kFilerLun});
    ASSERT_EQ(0, backup.Mount());
    {
        sim::Lock lock(sim::WorldMutex());
        sim::TheWorld().hostDevices.initiators.clear();
        sim::TheWorld().hostDevices.devices.clear();
    }
    EXPECT_EQ(1, unmounttest::IsMapped(backup));
    EXPECT_EQ(HOST_ERR_NO_INITIATORS, backup[0].Data().errorCode);
    // The second item still has the state its mount gave it although its device is gone too: the
    // call stopped at the first item and did not judge this one.
    EXPECT_EQ(KDSO::SNAP_STATUS_MAPPED, backup[1].Status());
}

} // namespace

// Unmounts from end to end: every way a snapshot is mounted, mounted and then unmounted, leaves
// the world as it was before the mount (the mount's kd_* groups aside), and each item reports
// its state.
#include "LogCapture.h"
#include "host/HostVocabulary.h"
#include "kd/KdNet.h"
#include "mount_test_world.h"
#include "sim/Builder.h"
#include "sim/Counters.h"
#include "sim/EsxHosts.h"
#include "sim/Find.h"
#include "sim/World.h"
#include "snapshot/mount/UnmapSnaps.h"
#include "unmount_methods.h"
#include "unmount_world_state.h"

#include <gtest/gtest.h>

namespace {

using unmounttest::CaptureWorld;
using unmounttest::Differences;
using unmounttest::MountMethod;

class UnmountEveryMethod : public ::testing::TestWithParam<MountMethod> {};

TEST_P(UnmountEveryMethod, CleanMountThenUnmountLeavesTheWorldAsItWas) {
    const MountMethod &method = GetParam();
    mounttest::BackedUpJob backup({method.device});
    method.setUp(backup);
    const unmounttest::WorldState before = CaptureWorld();
    EXPECT_EQ(method.mountResult, backup.Mount());
    ASSERT_NE("", Differences(before, CaptureWorld())) << "the mount made nothing";
    EXPECT_EQ(0, unmounttest::Unmount(backup));
    EXPECT_EQ(KDSO::SNAP_STATUS_UNMAPPED, backup[0].Status());
    const std::string gone =
        method.goesWithTheClone ? "  lost: " + method.goesWithTheClone(backup) + "\n" : "";
    EXPECT_EQ(gone, Differences(before, CaptureWorld()));
}

// In the item's log or the job's.
bool Logged(const hostsim::SnapItem &item, const std::string &text) {
    for (const std::string &line : preparetest::LogTexts(item))
        if (line.find(text) != std::string::npos)
            return true;
    return kdtest::CountLoggedContaining(text) > 0;
}

// Each mount of a secondary copy takes the way through the mount it stands for in the sweep.
TEST(UnmountSecondaryMethods, EachMountTakesItsOwnWay) {
    struct Case {
        const char *method;
        const char *logged;   // a line of the mount that only this way writes
        const char *clonedOn; // the system of the volume clone
        int locationQueries;  // the mount asks the server where the backup is now
    };
    const Case cases[] = {
        {"SnapVaultSecondaryNfs", "No snapvault relations found for volume", "sec", 0},
        {"SnapVaultSecondaryLun", "Cloning LUN to path:[/vol/secvol_snapAprivol_KDclone/", "sec",
         0},
        {"DfmSecondaryNfs", "Restoring qtree[sec:/vol/secvol/pri_root]", "sec", 0},
        {"DfmSecondaryLun", "Cloning LUN to path:[/vol/secvol_snapA_KDclone/", "sec", 0},
        {"DfmMovedSecondaryNfs", "Detected that the DFM snapshot has moved.", "sec2", 1},
        {"DfmMovedSnapVaultLun", "Detected that the DFM snapshot has moved.", "sec2", 1},
        {"DfmSecondaryVmwareNfs", "Modified secondary volume name:[", "sec", 0},
        {"OcumSecondaryNfs", "This is NetApp cluster mode secondary snapshot", "svm1", 0},
        {"OcumSecondaryLunChecked", "This is NetApp cluster mode secondary snapshot", "svm1", 1},
        {"OcumMovedSecondaryLun", "Detected that the DFM snapshot has moved.", "svm2", 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.method);
        const MountMethod *method = nullptr;
        const std::vector<MountMethod> methods = unmounttest::MountMethods();
        for (const MountMethod &each : methods)
            if (std::string(each.name) == c.method)
                method = &each;
        ASSERT_NE(nullptr, method);
        sim::ResetWorld();
        mounttest::BackedUpJob backup({method->device});
        method->setUp(backup);
        EXPECT_EQ(0, backup.Mount()) << backup[0].ErrorText();
        EXPECT_TRUE(Logged(backup[0], c.logged));
        EXPECT_EQ(1u, mounttest::CloneVolumesOf(c.clonedOn).size());
        EXPECT_EQ(c.locationQueries, sim::CallCount("DFMGetBackupLocation"));
    }
}

INSTANTIATE_TEST_SUITE_P(Methods, UnmountEveryMethod,
                         ::testing::ValuesIn(unmounttest::MountMethods()),
                         [](const ::testing::TestParamInfo<MountMethod> &info) {
                             return std::string(info.param.name);
                         });

} // namespace

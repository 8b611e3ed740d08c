// Unmounts from end to end: every way a snapshot is mounted, mounted and then unmounted, leaves
// the world as it was before the mount (the mount's kd_* groups aside), and each item reports
// its state.
#include "host/HostVocabulary.h"
#include "kd/KdNet.h"
#include "mount_test_world.h"
#include "sim/Builder.h"
#include "sim/Counters.h"
#include "sim/EsxHosts.h"
#include "sim/Find.h"
#include "sim/World.h"
#include "snapshot/UnmapSnaps.h"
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

INSTANTIATE_TEST_SUITE_P(Methods, UnmountEveryMethod,
                         ::testing::ValuesIn(unmounttest::MountMethods()),
                         [](const ::testing::TestParamInfo<MountMethod> &info) {
                             return std::string(info.param.name);
                         });

} // namespace

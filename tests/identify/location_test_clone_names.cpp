// LUN clone names and paths: every rule is part of the state of mounted snapshots, so the
// tables pin each character rule and the order of the parts.
#include "identify/LunCloneNames.h"

#include "location_test_support.h"

#include <gtest/gtest.h>

namespace {

struct CloneNameCase {
    const char *snapshot;
    const char *lunPath;
    int cloneId;
    const char *expected;
};

class LunCloneName : public ::testing::TestWithParam<CloneNameCase> {};

TEST_P(LunCloneName, IsBuiltFromSnapshotPathAndId) {
    const CloneNameCase &c = GetParam();
    // The preset text proves that the name is replaced, not appended to.
    std::string name = "left over";
    EXPECT_TRUE(GetLunCloneName(c.snapshot, c.lunPath, c.cloneId, name));
    EXPECT_EQ(name, c.expected);
}

// The parts are joined by '_', and the path's leading '/' also becomes '_', which gives the double
// underscore: "snap1" + "_" + "_vol_vol1_lun0" + "_" + "0". An empty path leaves only the two
// joints, "s__0". Of "/vol/vol1//" one slash is cut and the other becomes '_', hence
// "s__vol_vol1__0".
INSTANTIATE_TEST_SUITE_P(
    Rules, LunCloneName,
    ::testing::Values(
        CloneNameCase{"snap1", "/vol/vol1/lun0", 0, "snap1__vol_vol1_lun0_0"},
        CloneNameCase{"snap1", "/vol/vol1/lun0", 77, "snap1__vol_vol1_lun0_77"},
        // '+' goes in the snapshot part, stays in the path part; one trailing '/' goes.
        CloneNameCase{"a+b c", "/vol/vola/qt+1/", 0, "a_b_c__vol_vola_qt+1_0"},
        CloneNameCase{"s", "/vol/vol1//", 0, "s__vol_vol1__0"}, CloneNameCase{"s", "", 0, "s__0"},
        CloneNameCase{"s", "/vol/v/lun", -5, "s__vol_v_lun_-5"},
        // ':' and '\' in both parts; nothing else is touched.
        CloneNameCase{"daily:01\\x", "/vol/v:1/a\\b c", 3, "daily_01_x__vol_v_1_a_b_c_3"},
        CloneNameCase{"s.n-1#", "/vol/v/l.un-1#", 1, "s.n-1#__vol_v_l.un-1#_1"}));

struct ClonePathCase {
    const char *basePath;
    bool inSubDirectory;
    // Empty when no base path can be found; the output is then cleared and the error is logged.
    const char *expected;
};

class LunClonePath : public ::testing::TestWithParam<ClonePathCase> {};

TEST_P(LunClonePath, PlacesTheNameByTheBasePath) {
    const ClonePathCase &c = GetParam();
    std::string path = "left over";
    GetClonePath(7, c.basePath, "N", path, c.inSubDirectory);
    EXPECT_EQ(path, c.expected);
    EXPECT_EQ(locationtest::CountLogged("Error:Unable to determine base path."),
              *c.expected ? 0 : 1);
}

// The base is what stands before the last '/': "/vol/vol1/lun0" gives "/vol/vol1" and then "/N".
// With the sub-directory flag "_KDclone" is added to that base first, giving
// "/vol/vol1_KDclone/N". "lun0" has no slash, so it has no base in either form.
INSTANTIATE_TEST_SUITE_P(
    Bases, LunClonePath,
    ::testing::Values(ClonePathCase{"/vol/vol1/lun0", false, "/vol/vol1/N"},
                      ClonePathCase{"/vol/vol1_77_snap_KDclone/", false,
                                    "/vol/vol1_77_snap_KDclone/N"},
                      ClonePathCase{"/", false, "/N"}, ClonePathCase{"lun0", false, ""},
                      ClonePathCase{"/vol/vol1/lun0", true, "/vol/vol1_KDclone/N"},
                      ClonePathCase{"/vol/vol1/qt1/lun0", true, "/vol/vol1/qt1_KDclone/N"},
                      ClonePathCase{"lun0", true, ""}));

TEST(LunCloneNameAndPath, DefaultPathIsTheFourArgumentForm) {
    std::string name, beside, defaulted;
    GetLunCloneName("snap1", "/vol/vol1/lun0", 0, name);
    GetClonePath(1, "/vol/vol1/lun0", name, beside, false);
    GetClonePath(1, "/vol/vol1/lun0", name, defaulted);
    EXPECT_EQ(defaulted, beside);
    // The literal is checked as well, since two equally wrong paths would pass the comparison
    // above.
    EXPECT_EQ(defaulted, "/vol/vol1/snap1__vol_vol1_lun0_0");
}

} // namespace

// Names of what a mount makes (volume clones, shares, export policies, LUN paths in a clone),
// the look-up of a clone at unmount, NFS export paths and this machine's addresses.
#include "host/HostVocabulary.h"
#include "hostsim/SnapItem.h"
#include "kd/KdNet.h"
#include "ontap/ManageONTAP.h"
#include "sim/Builder.h"
#include "snap_test_support.h"
#include "snapshot/mount/MountExportPaths.h"
#include "snapshot/mount/MountNames.h"

#include <gtest/gtest.h>

namespace {

// Compares the strings the mount code builds with literal expectations, so a change to a
// separator, a cut length or a replacement character shows up at once. Most tests walk a table of
// rows; for clone names, CloneName turns each row into a simulated snapshot item and returns the
// name built from it. The tests of plain name building set up no array, while the clone look-up
// and the export paths are run against a simulated one that has to be built first. The simulated
// world is shared state, so each change to it comes before the calls that should see it.
TEST(MountNames, SnapshotNameNormalisation) {
    // Colon, backslash, slash, space, hyphen and plus each become '_', one for one, while the dot
    // stays.
    EXPECT_EQ("a_b_c_d_e_f_g.h", GetNormalizedSnapName("a:b\\c/d e-f+g.h"));
    // Different snapshot names can therefore share one normalised name.
    EXPECT_EQ(GetNormalizedSnapName("daily_01"), GetNormalizedSnapName("daily:01"));
    // The old form also cuts to 20 characters: "SC_1001_1767225600-" is 19 long, so only the 'e'
    // of "extra" is left. Shorter names keep their length.
    EXPECT_EQ("SC_1001_1767225600_e", GetNormalizedSnapNameOld("SC_1001_1767225600-extra"));
    EXPECT_EQ("short", GetNormalizedSnapNameOld("short"));
}

// One row of the clone name table. The rows are filled in by position, so the order of the members
// matters.
struct CloneNameCase {
    const char *name;
    std::uint32_t options;
    std::string path;
    std::string volume;
    std::string snap;
    std::string suffix;
    bool snapVault;
    int cloneId;
    bool cluster;
    std::string expected;
};

// Builds the clone name for one row. The flags and the archive file id are arguments, not members,
// because only the archive id test varies them.
std::string CloneName(const CloneNameCase &c, KDUint64 actionFlags = 0, KDUint64 volumeFlags = 0,
                      int archiveId = 0) {
    hostsim::ItemData data;
    data.optionBits = c.options;
    data.values64[KDSO::GET_SNAP_ACTION_FLAGS] = actionFlags;
    data.values64[KDSO::GET_VALUE_VOLUME_FLAGS] = volumeFlags;
    // Zero leaves the value unset on the item instead of storing a 0.
    if (archiveId)
        data.values[KDSO::GET_VALUE_VOL_ARCHFILE_ID] = archiveId;
    hostsim::SnapItem item(data);
    std::string name;
    GetVolCloneName2(&item, c.path, c.volume, c.snap, name, c.suffix, c.snapVault, c.cloneId,
                     c.cluster);
    return name;
}

TEST(MountNames, VolumeCloneNameRows) {
    const std::string longSnap(300, 'x');
    // An id above 0 goes between volume and snapshot; 0 and -1 add nothing. With the LREP option
    // the parent of the last path component follows, or DUMMY if there is none, so /vol/vol1/lun0
    // gives "vol1". The SnapVault suffix is joined to the snapshot without a separator ("s" +
    // "pvol"), but is dropped when LREP is set. Names that are too long lose their front: 202
    // characters remain on a cluster, 249 on 7-mode. The first character is checked after that
    // cut, and 'S' replaces it rather than being put before it.
    const CloneNameCase cases[] = {
        {"plain", 0, "/svm1/vol1/d", "vol1", "daily_01", "", false, 0, true,
         "vol1_daily_01_KDclone"},
        {"with id", 0, "/svm1/vol1/d", "vol1", "daily_01", "", false, 77, true,
         "vol1_77_daily_01_KDclone"},
        {"negative id", 0, "/svm1/vol1/d", "vol1", "daily_01", "", false, -1, true,
         "vol1_daily_01_KDclone"},
        {"leading digit", 0, "/vol/1vol/l", "1vol", "daily_01", "", false, 0, false,
         "Svol_daily_01_KDclone"},
        {"lrep qtree", SNAP_OPT_LREP_DESTINATION, "/vol/vol1/qt1/lun0", "vol1", "s", "", false, 0,
         false, "vol1_qt1_s_KDclone"},
        {"lrep short path", SNAP_OPT_LREP_DESTINATION, "lun0", "vol1", "s", "", false, 3, false,
         "vol1_3_DUMMY_s_KDclone"},
        {"lrep of /vol/vol1/lun0", SNAP_OPT_LREP_DESTINATION, "/vol/vol1/lun0", "vol1", "s", "",
         false, 0, false, "vol1_vol1_s_KDclone"},
        {"file clone", SNAP_OPT_LREP_INQ_NAME_FROM_METADATA, "/vol/vol1/qt1/lun0", "vol1", "s", "",
         false, 0, false, "vol1_DUMMY_s_KDclone"},
        {"snapvault", 0, "/vol/sec/q", "sec", "s", "pvol", true, 0, false, "sec_spvol_KDclone"},
        {"snapvault id", SNAP_OPT_LREP_INQ_NAME_FROM_METADATA, "/vol/sec/q", "sec", "s", "pvol",
         true, 5, false, "sec_5_spvol_KDclone"},
        {"snapvault lrep", SNAP_OPT_LREP_DESTINATION, "/vol/sec/qt/l", "sec", "s", "pvol", true, 5,
         false, "sec_5_qt_s_KDclone"},
        {"non-alphanumerics", 0, "/vol/v/l", "v.1", "s\xc3\xa9", "", false, 0, false,
         "v_1_s___KDclone"},
        {"cluster tail", 0, "/svm/v/l", "v", longSnap, "", false, 0, true,
         std::string(202 - 8, 'x') + "_KDclone"},
        {"7-mode tail", 0, "/vol/v/l", "v", longSnap, "", false, 0, false,
         std::string(249 - 8, 'x') + "_KDclone"},
        {"tail starting with '_'", 0, "/svm/v/l", "v", "_" + std::string(193, 'y'), "", false, 0,
         true, "S" + std::string(193, 'y') + "_KDclone"},
    };
    for (const CloneNameCase &c : cases)
        EXPECT_EQ(c.expected, CloneName(c)) << c.name;
}

// The archive file id goes after the snapshot name, and each expectation below takes away one of
// its conditions.
TEST(MountNames, ArchiveFileIdNeedsBothFlagsTheSettingAndAPositiveValue) {
    const CloneNameCase c{"", 0, "/svm/v/l", "v", "s", "", false, 7, true, ""};
    const KDUint64 action = SNAP_ACTION_ARCHFILE_ID_IN_CLONE_NAME;
    const KDUint64 volume = VOLUME_FLAG_ARCHFILE_ID_IN_CLONE_NAME;
    // This has to run before the setting is made; both flags and the id are present, so the
    // setting alone is what holds the 9 back.
    EXPECT_EQ("v_7_s_KDclone", CloneName(c, action, volume, 9)) << "setting absent";
    // Stays in force for the expectations that follow, so their results depend on the flags and
    // ids alone.
    snaptest::SetRegInt("iAllowMultiVMTestCloneJob", 1);
    EXPECT_EQ("v_7_s_9_KDclone", CloneName(c, action, volume, 9));
    EXPECT_EQ("v_7_s_KDclone", CloneName(c, action, 0, 9));
    EXPECT_EQ("v_7_s_KDclone", CloneName(c, 0, volume, 9));
    EXPECT_EQ("v_7_s_KDclone", CloneName(c, action, volume, 0));
    // Without a clone id the archive id is left out too, even with both flags, the setting and a
    // value of 9.
    CloneNameCase noId = c;
    noId.cloneId = 0;
    EXPECT_EQ("v_s_KDclone", CloneName(noId, action, volume, 9));
}

TEST(MountNames, ShareNames) {
    struct Case {
        std::string snap;
        std::string share;
        int number;
        bool ok;
        std::string expected;
    };
    const std::string s40(40, 's');
    // The host is dropped and later backslashes become '_'. A share ending in '$' gets another '$'
    // after the number, since Windows hides a share only if its name ends that way. The snapshot
    // part keeps its last 30 characters: 35 n's and "END" become 27 n's and "END". A share without
    // directories keeps its last 40 characters; in the last row the share and its directory keep
    // 20 each.
    const Case cases[] = {
        {"snap1", "UNC-NT_host\\docs$", 0, true, "snap1_docs$_0$"},
        {"a:b-c", "UNC-NT_host\\sh are\\d1\\d2", 4, true, "a_b-c_sh_are_d1_d2_4"},
        {"s", "UNC-NT_hostonly", 0, false, ""},
        {"s", "UNC-NT_", 0, false, ""},
        {std::string(35, 'n') + "END", "UNC-NT_h\\" + s40 + "XY", 0, true,
         std::string(27, 'n') + "END_" + std::string(38, 's') + "XY_0"},
        {std::string(35, 'n'), "UNC-NT_h\\" + std::string(25, 'a') + "\\" + std::string(25, 'b'), 1,
         true,
         std::string(30, 'n') + "_" + std::string(20, 'a') + "_" + std::string(20, 'b') + "_1"},
    };
    for (const Case &c : cases) {
        // A marker that shows whether a failed call has written to the output.
        std::string name = "unchanged";
        EXPECT_EQ(c.ok, GetSnapShareName(c.snap, c.share, c.number, name)) << c.share;
        EXPECT_EQ(c.ok ? c.expected : "unchanged", name) << c.share;
    }
}

TEST(MountNames, LunPathInsideACloneAndPolicyNames) {
    // Only the component after /vol is exchanged; qtree and LUN stay as they are.
    EXPECT_EQ("/vol/vol1_snap_KDclone/qt1/lun0",
              ReplaceVolumeNameInFSPath("/vol/vol1/qt1/lun0", "vol1_snap_KDclone"));
    EXPECT_EQ("/vol/c/lun0", ReplaceVolumeNameInFSPath("/vol/vol1/lun0", "c"));
    // A path that ends at the volume has nothing to address inside the clone, and the result is
    // empty.
    EXPECT_EQ("", ReplaceVolumeNameInFSPath("/vol/vol1", "c"));
    std::string policy;
    // The prefix "KDExport_" has 9 characters, so 247 more reach exactly the 256 that are
    // accepted.
    EXPECT_TRUE(GetNormalizedExportPolicyNameCMODE(std::string(247, 'c'), policy));
    EXPECT_EQ(256u, policy.size());
    // One character more makes 257 and the call returns false, yet the full name is still written,
    // not cut.
    EXPECT_FALSE(GetNormalizedExportPolicyNameCMODE(std::string(248, 'c'), policy));
    EXPECT_EQ("KDExport_" + std::string(248, 'c'), policy);
}

TEST(MountNames, OlderCloneNameBuilders) {
    struct Case {
        const char *what;
        bool volumeForm;     // GetVolCloneName, else GetCloneName
        std::string a, b, c; // id text, snapshot, LUN path | volume, snapshot, qtree path
        std::string expected;
    };
    const std::string longPath = "/vol/v/" + std::string(260, 'l');
    // The LUN form is snapshot, path and id; the path's own leading '/' gives the double
    // underscore. Here 'S' is put before a leading digit ("1s" becomes "S1s"), whereas
    // GetVolCloneName2 overwrites the digit. The cut keeps the front, so a long path pushes the id
    // out: 9 characters of "s__vol_v_" leave room for 241 l's. The volume form is not cut at all,
    // and 300 v's give 310 characters.
    const Case cases[] = {
        {"lun clone", false, "0", "snap1", "/vol/vol1/lun0", "snap1__vol_vol1_lun0_0"},
        {"one trailing '/' dropped", false, "7", "s", "/vol/v//", "s__vol_v__7"},
        {"other characters", false, "x", "a+b:c", "/vol/v.1/l\\n", "a_b_c__vol_v_1_l_n_x"},
        {"first character not a letter", false, "0", "1s", "/vol/v/l", "S1s__vol_v_l_0"},
        {"first 250 kept", false, "0", "s", longPath,
         ("s__vol_v_" + std::string(260, 'l')).substr(0, 250)},
        {"volume clone", true, "vol1", "snap1", "", "vol1_snap1_KDclone"},
        {"volume clone of a qtree", true, "vol1", "snap1", "/q1/d", "vol1__q1_d_snap1_KDclone"},
        {"no limit", true, std::string(300, 'v'), "s", "", std::string(300, 'v') + "_s_KDclone"},
    };
    for (const Case &c : cases) {
        std::string name = "unchanged";
        if (c.volumeForm)
            GetVolCloneName(c.a, c.b, c.c, name);
        else
            GetCloneName(c.a, c.b, c.c, name);
        EXPECT_EQ(c.expected, name) << c.what;
    }
}

// Gives each test a newly built world and a connection object aimed at svm1.
class MountNamesOnArray : public ::testing::Test {
  protected:
    void SetUp() override {
        snaptest::BuildSnapWorld();
        snaptest::AimAt(ontap, "svm1");
    }
    // The volume, the empty suffix and the id 0 are fixed, so the current name is
    // volA_<snapshot>_KDclone; only path and snapshot vary.
    bool Lookup(const std::string &path, const std::string &snap, std::string &name) {
        hostsim::SnapItem item;
        return GetVolCloneName3(&item, path, "volA", snap, name, "", false, 0, true, &ontap);
    }
    void AddVolume(const std::string &name) {
        sim::Builder().Cluster("cl1").Vserver("svm1").Volume(name);
    }
    ManageONTAP ontap;
    // Longer than 20 characters on purpose: the old form ends in "_w", the current one in
    // "_weekly", so the two clone names differ.
    const std::string longSnap = "SC_1001_1767225600_weekly";
};

TEST_F(MountNamesOnArray, CloneLookUpPrefersTheCurrentNameAndFallsBackToTheOldOne) {
    std::string name;
    // Finding no clone is no failure: the call succeeds and gives the current name.
    ASSERT_TRUE(Lookup("/svm1/volA/lun1", longSnap, name));
    EXPECT_EQ("volA_SC_1001_1767225600_weekly_KDclone", name) << "neither exists";
    AddVolume("volA_SC_1001_1767225600_w_KDclone");
    ASSERT_TRUE(Lookup("/svm1/volA/lun1", longSnap, name));
    EXPECT_EQ("volA_SC_1001_1767225600_w_KDclone", name) << "only the old one exists";
    // From here both clones exist, which shows that the current name wins over the old one.
    AddVolume("volA_SC_1001_1767225600_weekly_KDclone");
    ASSERT_TRUE(Lookup("/svm1/volA/lun1", longSnap, name));
    EXPECT_EQ("volA_SC_1001_1767225600_weekly_KDclone", name);
    // Both clones still exist, so the failure comes from the path, which stops after its first
    // component.
    EXPECT_FALSE(Lookup("/svm1", longSnap, name)) << "no vserver component";
}

TEST(MountExportPaths, NativePathsSplitIntoVolumePathAndRest) {
    snaptest::BuildSnapWorld();
    sim::Builder().Cluster("cl1").Vserver("svm1").Volume("volI").Junction("/inf/volI");
    {
        // The flag is set on the world directly, under its lock. back() is volI because it was the
        // last volume added, and the braces release the lock before the look-ups start.
        sim::Lock lock(sim::WorldMutex());
        sim::TheWorld().arrays[0].vservers[0].volumes.back().infinite = true;
    }
    struct Case {
        std::string system;
        std::string native;
        bool ok;
        std::string exportPath;
        std::string volumePath;
        std::string rest;
        bool infinite;
    };
    // "<kept>" marks an output the call leaves alone. On 7-mode the path passes through whole. On
    // a cluster /svm1/volA becomes its junction path and the remainder goes into rest, except that
    // a path into .snapshot leaves rest empty. The infinite volume keeps the .snapshot part in its
    // export path. An unknown volume fails, but volumePath and rest have been written by then.
    const Case cases[] = {
        {"fas7", "/vol/vol9/qt1", true, "/vol/vol9/qt1", "/vol/vol9/qt1", "<kept>", false},
        {"svm1", "/svm1/volA/dir/f", true, "/volA", "/volA", "/dir/f", false},
        {"svm1", "/svm1/volA/.snapshot/s1/d", true, "/volA", "/volA", "", false},
        {"svm1", "/svm1", false, "<kept>", "/svm1", "<kept>", false},
        {"svm1", "/svm1/volI/.snapshot/s1/d", true, "/inf/volI/.snapshot/s1/d",
         "/inf/volI/.snapshot/s1/d", "", true},
        {"svm1", "/svm1/none/d", false, "<kept>", "/svm1/none", "/d", false},
    };
    for (const Case &c : cases) {
        ManageONTAP ontap;
        snaptest::AimAt(ontap, c.system);
        // The connection has to be open before the path is resolved; 1 means success.
        ASSERT_EQ(1, ontap.OpenConnection());
        std::string exportPath = "<kept>";
        std::string volumePath;
        std::string rest = "<kept>";
        bool infinite = false;
        EXPECT_EQ(c.ok, GetNFSExportPath(nullptr, ontap, c.native, exportPath, volumePath, rest,
                                         infinite))
            << c.native;
        EXPECT_EQ(c.exportPath, exportPath) << c.native;
        EXPECT_EQ(c.volumePath, volumePath) << c.native;
        EXPECT_EQ(c.rest, rest) << c.native;
        EXPECT_EQ(c.infinite, infinite) << c.native;
    }
}

TEST(MountExportPaths, LocalAddressesWithoutLoopbackAndRepeats) {
    // The old entry shows that the set is emptied first, not added to.
    std::set<std::string> addresses{"stale"};
    kdnet::SetLocalHost("h1", {});
    // A host without addresses counts as success with an empty set.
    EXPECT_TRUE(getLocalIPAddrs(addresses));
    EXPECT_TRUE(addresses.empty());
    kdnet::SetLocalHost("h1", {"10.9.0.1", "fd00::9", "10.9.0.1"});
    EXPECT_TRUE(getLocalIPAddrs(addresses));
    EXPECT_EQ((std::set<std::string>{"10.9.0.1", "fd00::9"}), addresses);
    {
        // Makes the listing of interfaces fail from here on.
        sim::Lock lock(sim::WorldMutex());
        sim::TheWorld().machine.faults.interfaceList = true;
    }
    EXPECT_FALSE(getLocalIPAddrs(addresses));
    // The failed call also clears the two addresses found before, so no old result is left behind.
    EXPECT_TRUE(addresses.empty());
}

} // namespace

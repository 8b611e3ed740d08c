// The array library's snapshot, volume-setting, LUN-move and LUN-clone operations over the
// simulated world.
#include "snap_test_support.h"

#include "ontap/ManageONTAP.h"
#include "sim/Faults.h"

#include <functional>
#include <gtest/gtest.h>
#include <tuple>

namespace {

using snaptest::EditVolume;
using snaptest::LunPathsOf;
using snaptest::SnapshotsOf;

// Fixture with two connections into one simulated world: svm1 takes the cluster path forms and
// fas7 the 7-Mode ones. Tests change that world through EditVolume, act through a connection, then
// read the world back, so they check the volumes themselves as well as return codes and errors.
class StandIns : public ::testing::Test {
  protected:
    void SetUp() override {
        snaptest::BuildSnapWorld();
        snaptest::AimAt(svm1, "svm1");
        snaptest::AimAt(fas7, "fas7");
    }

    ManageONTAP svm1{1};
    ManageONTAP fas7{1};
};

struct VolumeNaming {
    const char *text;
    const char *snappedVolume; // "" when the text names no volume
};

class CreateSnapNaming : public StandIns, public ::testing::WithParamInterface<VolumeNaming> {};

// Each text is tried against a world where only volB has the junction path /data/b. All three
// volumes are counted afterwards, so a snapshot that lands on the wrong volume fails the test just
// as a missing one does.
TEST_P(CreateSnapNaming, FindsTheVolumeACallerNames) {
    EditVolume("svm1", "volB", [](sim::Volume &v) { v.junctionPath = "/data/b"; });
    const VolumeNaming &naming = GetParam();
    // An empty snappedVolume flips the expectations: the call returns 0, the error is 42, and no
    // volume may gain a snapshot, since none of the loop's names equals "".
    const bool named = *naming.snappedVolume != '\0';
    EXPECT_EQ(named ? 1 : 0, svm1.CreateOntapSnap(naming.text, "s1"));
    MoErrCode_t record;
    svm1.GetLastError(record);
    EXPECT_EQ(named ? 0u : 42u, record.iErrorCode);
    for (const char *volume : {"volA", "volB", "volC"})
        EXPECT_EQ(std::string(volume) == naming.snappedVolume ? 1u : 0u,
                  SnapshotsOf("svm1", volume).size())
            << volume;
}

// The forms are a bare name, a /vol/ path, a path starting with the server name, and a junction
// path with or without a tail. /data/bx begins with the same characters as /data/b but does not
// continue with a slash, so it must match nothing. VOLA shows that names are case-sensitive.
INSTANTIATE_TEST_SUITE_P(
    Forms, CreateSnapNaming,
    ::testing::Values(VolumeNaming{"volA", "volA"}, VolumeNaming{"/vol/volA/lun1", "volA"},
                      VolumeNaming{"/svm1/volC/qt1/file", "volC"}, VolumeNaming{"/data/b", "volB"},
                      VolumeNaming{"/data/b/dir/file", "volB"}, VolumeNaming{"/data/bx", ""},
                      VolumeNaming{"/vol/nosuch/lun1", ""}, VolumeNaming{"VOLA", ""}));

// One reason for the array to refuse a snapshot of volA. The edit brings the volume into the
// refusing state, error is the code expected from GetLastError, and name becomes the suffix of the
// generated test's name.
struct Refusal {
    const char *name;
    std::function<void(sim::Volume &)> edit;
    const char *snapName;
    int error;
};

class CreateSnapRefusals : public StandIns, public ::testing::WithParamInterface<Refusal> {};

TEST_P(CreateSnapRefusals, RefusesWithTheArraysErrorAndTakesNothing) {
    EditVolume("svm1", "volA", GetParam().edit);
    // Counted after the edit, because some edits add snapshots themselves: NameTaken starts from 1
    // and the limit case from 1023. Comparing with zero would be wrong for those.
    const std::size_t before = SnapshotsOf("svm1", "volA").size();
    EXPECT_EQ(0, svm1.CreateOntapSnap("/vol/volA/lun1", GetParam().snapName));
    EXPECT_EQ(GetParam().error, svm1.GetLastError());
    EXPECT_EQ(before, SnapshotsOf("svm1", "volA").size());
}

// The other fields keep their default values, so callers set only what their case depends on.
sim::Snapshot Named(const std::string &name) {
    sim::Snapshot snapshot;
    snapshot.name = name;
    return snapshot;
}

// Each entry spoils a single condition. EmptyName leaves the volume alone and is refused for its
// argument, with the same code 13 as a name already taken. The limit case uses resize, which adds
// 1023 default-constructed snapshots, so "s" cannot clash with a name there.
INSTANTIATE_TEST_SUITE_P(
    Volumes, CreateSnapRefusals,
    ::testing::Values(
        Refusal{"Offline", [](sim::Volume &v) { v.state = sim::VolumeState::Offline; }, "s", 52},
        Refusal{"Restricted", [](sim::Volume &v) { v.state = sim::VolumeState::Restricted; }, "s",
                52},
        Refusal{"DataProtection", [](sim::Volume &v) { v.type = sim::VolumeType::DataProtection; },
                "s", 95},
        Refusal{"CloneSplitting", [](sim::Volume &v) { v.cloneSplitting = true; }, "s", 35},
        Refusal{"NameTaken", [](sim::Volume &v) { v.snapshots.push_back(Named("s")); }, "s", 13},
        Refusal{"EmptyName", [](sim::Volume &) {}, "", 13},
        Refusal{"Full", [](sim::Volume &v) { v.usedBytes = v.sizeBytes; }, "s", 8},
        Refusal{"NoSnapOption", [](sim::Volume &v) { v.options["nosnap"] = "on"; }, "s", 96},
        Refusal{"MaxSnapshotsAt98", [](sim::Volume &v) { v.snapshots.resize(1023); }, "s", 9}),
    [](const ::testing::TestParamInfo<Refusal> &info) { return info.param.name; });

// The same volume is filled to just under and exactly at the limit on both sides of the version
// boundary: 255 snapshots for 9.3 and 1023 for 9.4.
TEST_F(StandIns, SnapshotLimitFollowsTheOntapVersion) {
    // Clearing first makes the count exact. It also removes the "s" left by an earlier successful
    // call, which would otherwise get the later request for "s" refused as a duplicate name.
    auto fill = [](int count) {
        EditVolume("svm1", "volA", [](sim::Volume &v) { v.snapshots.clear(); });
        snaptest::AddSnapshots("svm1", "volA", count);
    };
    snaptest::SetVersion("cl1", 9, 3);
    // The limit is inclusive: with 255 present the next one is refused, while with 254 present the
    // new snapshot becomes the 255th and is accepted.
    fill(255);
    EXPECT_EQ(0, svm1.CreateOntapSnap("volA", "s"));
    EXPECT_EQ(9, svm1.GetLastError());
    fill(254);
    EXPECT_EQ(1, svm1.CreateOntapSnap("volA", "s"));
    snaptest::SetVersion("cl1", 9, 4);
    // Here "s" becomes number 1023 and succeeds, and "t" would be number 1024 and fails with 9.
    fill(1022);
    EXPECT_EQ(1, svm1.CreateOntapSnap("volA", "s"));
    EXPECT_EQ(0, svm1.CreateOntapSnap("volA", "t"));
    EXPECT_EQ(9, svm1.GetLastError());
}

// The live LUN is changed after the snapshot is taken, so the old text can only be found if the
// snapshot holds its own copy of the LUNs.
TEST_F(StandIns, SnapshotKeepsTheVolumeAsItWas) {
    ASSERT_EQ(1, svm1.CreateOntapSnap("volA", "before"));
    EditVolume("svm1", "volA", [](sim::Volume &v) { v.luns.front().contents = "changed"; });
    EditVolume("svm1", "volA", [](sim::Volume &volume) {
        // A failed ASSERT returns from this lambda, not from the test; that is enough to keep
        // front() from being called on an empty vector.
        ASSERT_EQ(1u, volume.snapshots.size());
        EXPECT_EQ("volA/lun1 data", volume.snapshots.front().luns.front().contents);
        EXPECT_FALSE(volume.snapshots.front().versionGuid.empty());
    });
}

// Two good volumes surround an offline one and an unknown one. A failure in the middle must not
// stop the later volumes, so volC is snapped although the call as a whole returns 0.
TEST_F(StandIns, MultiSnapReportsEveryVolumeInOrderAndSnapsWhatItCan) {
    EditVolume("svm1", "volB", [](sim::Volume &v) { v.state = sim::VolumeState::Offline; });
    std::vector<MoErrCode_t> records;
    EXPECT_EQ(0, svm1.CreateOntapMultiSnap(
                     {"/vol/volA/lun1", "/vol/volB/lun1", "/vol/nosuch/x", "/vol/volC/lun2"}, "grp",
                     records, true));
    ASSERT_EQ(4u, records.size());
    // The records follow the order of the paths passed in, with 0 marking a volume that was
    // snapped.
    EXPECT_EQ(0u, records[0].iErrorCode);
    EXPECT_EQ(52u, records[1].iErrorCode);
    EXPECT_EQ(42u, records[2].iErrorCode);
    EXPECT_EQ(0u, records[3].iErrorCode);
    // With failures 52 and then 42 in the list, the connection's own error is the first of them,
    // not the latest.
    EXPECT_EQ(52, svm1.GetLastError());
    EXPECT_EQ(std::vector<std::string>{"grp"}, SnapshotsOf("svm1", "volA"));
    EXPECT_TRUE(SnapshotsOf("svm1", "volB").empty());
    EXPECT_EQ(std::vector<std::string>{"grp"}, SnapshotsOf("svm1", "volC"));
}

TEST_F(StandIns, MultiSnapOfAnEmptyListSucceedsAndAFaultFailsTheWholeCall) {
    std::vector<MoErrCode_t> records;
    EXPECT_EQ(1, svm1.CreateOntapMultiSnap({}, "grp", records, false));
    EXPECT_TRUE(records.empty());

    // Unlike a volume that refuses, this injected fault fails the call itself. Even volA, listed
    // ahead of volB, gets no snapshot, and records stays empty instead of holding one entry for
    // each path.
    sim::FailNext("CreateOntapMultiSnap", 78, "busy", "volB");
    EXPECT_EQ(0, svm1.CreateOntapMultiSnap({"volA", "volB"}, "grp", records, true));
    EXPECT_EQ(78, svm1.GetLastError());
    EXPECT_TRUE(records.empty());
    EXPECT_TRUE(SnapshotsOf("svm1", "volA").empty());
}

// A path starting with the server name, which svm1 accepts, is an unknown volume for fas7. The
// final list proves that the two accepted forms reached the same volume.
TEST_F(StandIns, SevenModeNamesVolumesByNameOrVolPathOnly) {
    EXPECT_EQ(1, fas7.CreateOntapSnap("vol9", "a"));
    EXPECT_EQ(1, fas7.CreateOntapSnap("/vol/vol9/lun1", "b"));
    EXPECT_EQ(0, fas7.CreateOntapSnap("/fas7/vol9", "c"));
    EXPECT_EQ(42, fas7.GetLastError());
    EXPECT_EQ((std::vector<std::string>{"a", "b"}), SnapshotsOf("fas7", "vol9"));
}

TEST_F(StandIns, SnapshotListFiltersByTimeAndPrefixAndReserveIsThePercentage) {
    EditVolume("fas7", "vol9", [](sim::Volume &v) {
        // Only the first element spells out its tuple type; the list's element type is deduced
        // from it, and the later braces are converted to that type.
        for (auto [name, time, size] : {std::tuple<const char *, int, int>{"RJ_1", 100, 7},
                                        {"RJ_2", 200, 5},
                                        {"hourly.0", 300, 11}}) {
            sim::Snapshot snapshot = Named(name);
            snapshot.createTime = time;
            snapshot.sizeBytes = size;
            v.snapshots.push_back(snapshot);
        }
        v.sizeBytes = 2000;
        v.snapshotReservePercent = 10;
    });
    std::vector<SnapShotInfo_t> listed;
    // Time 0 and an empty prefix filter nothing out, so all three snapshots are listed in the
    // order they were added.
    ASSERT_EQ(1, fas7.GetSnapShotList(listed, "vol9", 0, ""));
    ASSERT_EQ(3u, listed.size());
    EXPECT_EQ(11u, listed[2].llSize);
    // The time bound is exclusive: RJ_1, created at exactly 100, is left out, and hourly.0 fails
    // the prefix. One entry remaining also shows that the call replaces the earlier contents of
    // listed instead of appending.
    ASSERT_EQ(1, fas7.GetSnapShotList(listed, "vol9", 100, "RJ_"));
    ASSERT_EQ(1u, listed.size());
    EXPECT_EQ("RJ_2", listed[0].sName);

    std::vector<SnapShotReserveSpaceInfo_t> reserves;
    ASSERT_EQ(1, fas7.GetSnapshotReservedSpaceList("vol9", reserves));
    ASSERT_EQ(1u, reserves.size());
    // The reserve is reported in bytes: 10 percent of 2000 is 200.
    EXPECT_EQ(200u, reserves[0].llReserveSize);
    EXPECT_EQ(0, fas7.GetSnapshotReservedSpaceList("nosuch", reserves));
    EXPECT_EQ(42, fas7.GetLastError());
}

// A LUN path selects the volume that holds it. The check on volA makes sure that the schedule was
// switched off for volB alone.
TEST_F(StandIns, VolumeSettingsChangeTheNamedVolume) {
    EXPECT_EQ(1, svm1.TurnOffSnapSchedule("/vol/volB/lun2"));
    EXPECT_EQ(1, svm1.SetSnapShotAutoDeleteOption("/vol/volB/lun2", "state", "off"));
    EditVolume("svm1", "volB", [](sim::Volume &v) {
        EXPECT_FALSE(v.snapshotScheduleOn);
        EXPECT_EQ("off", v.autodelete["state"]);
    });
    EditVolume("svm1", "volA", [](sim::Volume &v) { EXPECT_TRUE(v.snapshotScheduleOn); });
    EXPECT_EQ(0, svm1.TurnOffSnapSchedule("/vol/nosuch/lun"));
    EXPECT_EQ(42, svm1.GetLastError());
}

// A return of 0 can mean either an ordinary volume or a failed query, so callers must look at
// GetLastError: 0 for volB, 42 for an unknown volume, and 14 when fas7 is asked.
TEST_F(StandIns, FlexGroupTestTellsFlexGroupFromFlexVolAndFromErrors) {
    EditVolume("svm1", "volA", [](sim::Volume &v) { v.flexGroup = true; });
    EXPECT_EQ(1, svm1.IsFlexGroupVolume("/vol/volA/lun1"));
    EXPECT_EQ(0, svm1.IsFlexGroupVolume("/vol/volB/lun1"));
    EXPECT_EQ(0, svm1.GetLastError());
    EXPECT_EQ(0, svm1.IsFlexGroupVolume("/vol/nosuch/lun1"));
    EXPECT_EQ(42, svm1.GetLastError());
    EXPECT_EQ(0, fas7.IsFlexGroupVolume("vol9"));
    EXPECT_EQ(14, fas7.GetLastError());
}

TEST_F(StandIns, BusyLunSnapshotsAndCloneDependency) {
    // Both flags start as true so that a call which returned 1 without writing its result would be
    // caught by the checks for false.
    bool busy = true;
    bool dependency = true;
    ASSERT_EQ(1, svm1.AreSnapsBusyForLUNs("volA", busy));
    EXPECT_FALSE(busy);
    ASSERT_EQ(1, svm1.IsSnapCloneDependencyOn("volA", dependency));
    EXPECT_FALSE(dependency);

    EditVolume("svm1", "volA", [](sim::Volume &v) {
        // The dependency setting is read from the volume by itself, whereas busy depends on who
        // owns the snapshots. This edit turns on the first and adds an owner that must not affect
        // the second.
        v.snapshotCloneDependency = true;
        sim::Snapshot mirrored = Named("sm");
        mirrored.owners.push_back({sim::SnapshotOwnerKind::SnapMirror, "rel1"});
        v.snapshots.push_back(mirrored);
    });
    ASSERT_EQ(1, svm1.AreSnapsBusyForLUNs("volA", busy));
    EXPECT_FALSE(busy) << "a SnapMirror owner is not a LUN clone";
    ASSERT_EQ(1, svm1.IsSnapCloneDependencyOn("volA", dependency));
    EXPECT_TRUE(dependency);

    ASSERT_EQ(1, svm1.CreateOntapSnap("volA", "base"));
    bool existed = true;
    // Cloning out of "base" makes the new LUN an owner of that snapshot, which is what turns busy
    // to true.
    ASSERT_EQ(1, svm1.CloneLunFromSnap("volA", "base", "/vol/volA/lun1", "/vol/volA/c1", existed));
    ASSERT_EQ(1, svm1.AreSnapsBusyForLUNs("volA", busy));
    EXPECT_TRUE(busy);
}

TEST_F(StandIns, LunRenameMovesWithinTheVolumeOnly) {
    EXPECT_EQ(1, svm1.LunRename("/vol/volA/lun1", "/vol/volA/lun1_exclude"));
    EXPECT_EQ(
        (std::vector<std::string>{"/vol/volA/lun1_exclude", "/vol/volA/lun2", "/vol/volA/lun3"}),
        LunPathsOf("svm1", "volA"));
    struct Case {
        const char *from;
        const char *to;
        int error;
    };
    // The first case relies on the rename above: lun1 no longer exists under its old name, hence
    // 16. A target in another volume and a target already in use both give 13, and an unknown
    // volume gives 42.
    for (const Case &c :
         {Case{"/vol/volA/lun1", "/vol/volA/x", 16}, Case{"/vol/volA/lun2", "/vol/volB/lun2", 13},
          Case{"/vol/volA/lun2", "/vol/volA/lun3", 13},
          Case{"/vol/nosuch/lun2", "/vol/nosuch/x", 42}}) {
        EXPECT_EQ(0, svm1.LunRename(c.from, c.to)) << c.from << " " << c.to;
        EXPECT_EQ(c.error, svm1.GetLastError()) << c.from << " " << c.to;
    }
    // The refused renames must neither lose nor add a LUN.
    EXPECT_EQ(3u, LunPathsOf("svm1", "volA").size());
}

TEST_F(StandIns, CloneOfTheActiveLunOrOfTheSnapshotCopy) {
    ASSERT_EQ(1, svm1.CreateOntapSnap("volA", "base"));
    // Changing the live LUN after the snapshot lets the contents of each clone reveal its source:
    // "after" for the active LUN, the original text for the snapshot copy.
    EditVolume("svm1", "volA", [](sim::Volume &v) { v.luns.front().contents = "after"; });
    bool existed = true;
    // An empty snapshot name means cloning the active LUN.
    ASSERT_EQ(1, svm1.CloneLunFromSnap("/vol/volA/lun1", "", "/vol/volA/lun1", "/vol/volA/active",
                                       existed));
    EXPECT_FALSE(existed);
    ASSERT_EQ(
        1, svm1.CloneLunFromSnap("volA", "base", "/vol/volA/lun1", "/vol/volA/fromsnap", existed));
    EXPECT_FALSE(existed);
    // A target that already exists counts as success and is reported through existed, even though
    // the source here is lun2 rather than lun1. The existing LUN is left as it was, as the checks
    // on luns[3] confirm.
    ASSERT_EQ(1, svm1.CloneLunFromSnap("volA", "", "/vol/volA/lun2", "/vol/volA/active", existed));
    EXPECT_TRUE(existed);
    EditVolume("svm1", "volA", [](sim::Volume &v) {
        // Three original LUNs plus two clones; the repeated request added none.
        ASSERT_EQ(5u, v.luns.size());
        EXPECT_EQ("after", v.luns[3].contents);
        EXPECT_EQ("/vol/volA/lun1", v.luns[3].cloneParent);
        EXPECT_EQ("volA/lun1 data", v.luns[4].contents);
        EXPECT_EQ("base", v.luns[4].backingSnapshot);
        EXPECT_NE(v.luns[0].serial, v.luns[4].serial);
        EXPECT_EQ(12u, v.luns[4].serial.size());
        // Only the clone taken from the snapshot is recorded as its owner. The clone of the active
        // LUN leaves no mark on it.
        EXPECT_TRUE(v.snapshots.front().owners.size() == 1 &&
                    v.snapshots.front().owners.front().name == "/vol/volA/fromsnap");
    });
    EXPECT_EQ(0, svm1.CloneLunFromSnap("volA", "nosuch", "/vol/volA/lun1", "/vol/volA/x", existed));
    EXPECT_EQ(16, svm1.GetLastError());
    // A clone must stay in its source's volume, so a target in volB is refused with 13.
    EXPECT_EQ(0, svm1.CloneLunFromSnap("volA", "", "/vol/volA/lun1", "/vol/volB/x", existed));
    EXPECT_EQ(13, svm1.GetLastError());
}

} // namespace

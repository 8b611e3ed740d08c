// The volume phase of preparation: shared snapshot names and group ids, volume options,
// FlexGroup marks, threshold warnings and busy LUN snapshots.
#include "snapshot/backup/VolumePhase.h"

#include "host/HostVocabulary.h"
#include "kd/EvEvent.h"
#include "sim/Faults.h"
#include "sim/Find.h"
#include "snap_test_support.h"

#include <gtest/gtest.h>

namespace {

using snaptest::Calls;
using snaptest::Device;
using snaptest::EditVolume;

// The start time of the call. It ends the snapshot names and is the base of the group ids, the
// first of which is T + 1 = 1700000001.
constexpr std::uint32_t T = 1700000000;

// Builds the location text in the field order the metadata uses: array, volume, snapshot, path. A
// changed snapshot name must leave the other three fields alone.
std::string Uuid(const std::string &array, const std::string &volume, const std::string &snap,
                 const std::string &path) {
    return array + "|" + volume + "|" + snap + "|" + path;
}

class VolumePhase : public ::testing::Test {
  protected:
    void SetUp() override {
        snaptest::BuildSnapWorld();
        buffer.Allocate();
    }

    // A device as the device phase leaves it: named after its own UUID and the start time.
    std::size_t Add(const std::string &array, const std::string &volume, const std::string &lun) {
        // The count is read before the device is added, so it is the new device's index. The first
        // device gets SC_1001_7_1_1700000000, the second SC_1001_7_2_1700000000.
        const std::size_t index = job.Count();
        const std::string snap = "SC_1001_7_" + std::to_string(index + 1) + "_" + std::to_string(T);
        return job.Add(Device{array, volume, snap, "/vol/" + volume + "/" + lun});
    }

    // Runs the phase on the shared call state and returns the count it left there. A test may run
    // it twice on the same devices and expects the same count, so the phase must set the number
    // afresh and not add to it.
    int Run() {
        RunVolumePhase(call, job.Items(), job.Count());
        return call.preparedCount;
    }

    // Metadata that was not set reads as an empty string, so a missing value shows up as a failed
    // comparison.
    std::string SnapUuid(std::size_t index) {
        return job.Item(index).Metadata(SM_MDT_SNAP_UUID).value_or("");
    }
    std::string Busy(std::size_t index) {
        return job.Item(index).Metadata(SM_MDT_BUSY_SNAPS).value_or("");
    }

    // Members are initialized in the order of declaration. The connection cache takes the job and
    // the array cache, and the call state takes all of them, so this order must be kept.
    snaptest::Job job{606};
    NAArrayInfoCache arrays{606};
    NAConnectionObjectCache connections{606, &job.Util(), &arrays};
    HostBuffer buffer;
    PrepareCallState call{&job.Util(), 606, T, arrays, connections, buffer};
};

TEST_F(VolumePhase, DevicesOfOneVolumeShareNameAndGroup) {
    Add("svm1", "volA", "lun1");
    Add("svm1", "volA", "lun2");
    EXPECT_EQ(2, Run());
    // The shared name drops the device's own number: SC_1001_7_1_1700000000 and
    // SC_1001_7_2_1700000000 both become SC_1001_1700000000.
    const std::string name = "SC_1001_" + std::to_string(T);
    EXPECT_EQ(Uuid("svm1", "volA", name, "/vol/volA/lun1"), SnapUuid(0));
    EXPECT_EQ(Uuid("svm1", "volA", name, "/vol/volA/lun2"), SnapUuid(1));
    for (std::size_t i = 0; i < 2; ++i) {
        EXPECT_EQ(name, job.Item(i).Data().snapName);
        EXPECT_EQ(T + 1, job.Item(i).Data().groupId);
        EXPECT_EQ(KDSO::SNAP_STATUS_PREPARED, job.Item(i).Status());
    }
    // The renaming has to be the last thing reported for the device. A report added to the phase
    // after that step would break the check on the last line.
    const std::vector<hostsim::ReportLine> reports = job.Item(1).Reports();
    ASSERT_FALSE(reports.empty());
    EXPECT_EQ("KDSnapEngineNetApp::kdso_prepareDevices: Resetting Metadata [" + SnapUuid(1) +
                  "] for metadata type[SM_MDT_SNAP_UUID] for device [/dev/sdc]",
              reports.back().text);
}

// Ids are handed out file server by file server and then volume by volume, each in first-seen
// order, not in job order. svm1's volA and volB get T+1 and T+2 before svm2's volD gets T+3,
// although volD comes before volB in the job. volC, with one device, uses up no number.
TEST_F(VolumePhase, GroupIdsOnlyForSharedVolumesInListOrder) {
    Add("svm1", "volA", "lun1"); // T+1
    Add("svm2", "volD", "lun1"); // T+3
    Add("svm1", "volB", "lun1"); // T+2
    Add("svm1", "volA", "lun2");
    Add("svm2", "volE", "lun1"); // T+4
    Add("svm1", "volB", "lun2");
    Add("svm2", "volD", "lun2");
    Add("svm2", "volE", "lun2");
    Add("svm1", "volC", "lun1"); // alone on its volume: 0
    Add("fas7", "vol9", "lun1"); // alone on its file server: keeps its own name
    EXPECT_EQ(10, Run());
    const std::vector<KDUint64> expected = {T + 1, T + 3, T + 2, T + 1, T + 4,
                                            T + 2, T + 3, T + 4, 0,     0};
    for (std::size_t i = 0; i < expected.size(); ++i)
        EXPECT_EQ(expected[i], job.Item(i).Data().groupId) << i;
    // volC holds one device, but svm1 has several in the job, so the device takes the shared name
    // even though it gets no group id.
    EXPECT_EQ("SC_1001_" + std::to_string(T), job.Item(8).Data().snapName);
    EXPECT_EQ("SC_1001_" + std::to_string(T), job.Item(1).Data().snapName);
    EXPECT_EQ("", job.Item(9).Data().snapName) << "a single device is not renamed here";
    // Its metadata still has the name from the device phase, numbered 10 for index 9.
    EXPECT_EQ(Uuid("fas7", "vol9", "SC_1001_7_10_" + std::to_string(T), "/vol/vol9/lun1"),
              SnapUuid(9));
}

TEST_F(VolumePhase, CloneJobKeepsTheStoredNameAndChecksNoBusySnapshots) {
    Add("svm1", "volA", "lun1");
    Add("svm1", "volB", "lun1");
    Add("fas7", "vol9", "lun1");
    Add("fas7", "vol9", "lun2");
    call.cloneJob = true;
    // With a clone dependency present, the busy question would normally follow. Its absence below
    // is therefore due to the clone job and not to a volume that had nothing to ask about.
    EditVolume("svm1", "volA", [](sim::Volume &v) { v.snapshotCloneDependency = true; });
    EXPECT_EQ(4, Run());
    // In a clone job the shared name is the stored name of the file server's first device. Device
    // 1 takes the name of device 0 (number 1), and device 3 that of device 2 (number 3).
    EXPECT_EQ("SC_1001_7_1_" + std::to_string(T), job.Item(1).Data().snapName);
    EXPECT_EQ("SC_1001_7_3_" + std::to_string(T), job.Item(3).Data().snapName);
    EXPECT_EQ(3, Calls("IsSnapCloneDependencyOn")) << "every volume of every file server";
    EXPECT_EQ(0, Calls("AreSnapsBusyForLUNs"));
    for (std::size_t i = 0; i < 4; ++i)
        EXPECT_EQ("BUSY_SNAPS_NOT_PRESENT", Busy(i));
}

TEST_F(VolumePhase, BusyLunSnapshotsAreMarkedOnTheirVolumeOnly) {
    Add("svm1", "volA", "lun1");
    Add("svm1", "volB", "lun1");
    Add("svm1", "volA", "lun2");
    snaptest::HoldSnapshotForLunClone("svm1", "volA");
    // volB has a clone dependency but no LUN snapshot held by a clone. It is asked about as well,
    // hence two calls below, and yet it stays unmarked.
    EditVolume("svm1", "volB", [](sim::Volume &v) { v.snapshotCloneDependency = true; });
    EXPECT_EQ(3, Run());
    EXPECT_EQ("BUSY_SNAPS_PRESENT", Busy(0));
    EXPECT_EQ("BUSY_SNAPS_NOT_PRESENT", Busy(1));
    EXPECT_EQ("BUSY_SNAPS_PRESENT", Busy(2));
    EXPECT_EQ(2, Calls("AreSnapsBusyForLUNs"));
}

// A volume without clone dependency says nothing of the volumes of other file servers.
TEST_F(VolumePhase, EveryVolumeOfEveryFileServerIsChecked) {
    Add("svm1", "volA", "lun1"); // no dependency
    Add("svm2", "volD", "lun1");
    Add("fas7", "vol9", "lun1");
    snaptest::HoldSnapshotForLunClone("svm2", "volD");
    snaptest::HoldSnapshotForLunClone("fas7", "vol9");
    EXPECT_EQ(3, Run());
    EXPECT_EQ("BUSY_SNAPS_NOT_PRESENT", Busy(0));
    EXPECT_EQ("BUSY_SNAPS_PRESENT", Busy(1));
    EXPECT_EQ("BUSY_SNAPS_PRESENT", Busy(2));
    // The dependency question goes to all three volumes, and the busy question only to the two
    // that have one. Stopping at volA, which comes first and has none, would leave both counts too
    // low.
    EXPECT_EQ(3, Calls("IsSnapCloneDependencyOn"));
    EXPECT_EQ(2, Calls("AreSnapsBusyForLUNs"));
}

TEST_F(VolumePhase, SkipBusyCheckSettingAsksNothing) {
    Add("svm1", "volA", "lun1");
    snaptest::SetAdditionalSetting("sSkipBusyCheck", "Yes");
    EXPECT_EQ(1, Run());
    EXPECT_EQ("BUSY_SNAPS_NOT_PRESENT", Busy(0));
    // The setting takes effect before the first question, so not even the dependency is asked for;
    // the mark keeps its value for no busy snapshots.
    EXPECT_EQ(0, Calls("IsSnapCloneDependencyOn"));
}

TEST_F(VolumePhase, MixedFlexGroupAndFlexVolEndsTheCall) {
    Add("svm1", "volA", "lun1");
    Add("svm1", "volA", "lun2");
    Add("svm1", "volB", "lun1");
    // Only volA becomes a FlexGroup, and volB on the same file server stays a FlexVol. That mix is
    // what the phase refuses.
    EditVolume("svm1", "volA", [](sim::Volume &v) { v.flexGroup = true; });
    EXPECT_EQ(0, Run());
    EXPECT_EQ(HOST_ERR_STORAGE_LAYOUT, job.Item(1).ErrorCode());
    EXPECT_EQ(0, job.Item(0).ErrorCode());
    EXPECT_NE(std::string::npos,
              job.Item(1).ErrorText().find("combination of flexgroup and flexvol"));
    EXPECT_EQ(0, Calls("IsSnapCloneDependencyOn"));
    // The status still says prepared after the refusal. The failure can be told from the count of
    // 0 and the error code, not from the status.
    EXPECT_EQ(KDSO::SNAP_STATUS_PREPARED, job.Item(1).Status());
    EXPECT_TRUE(job.Item(0).Data().snapName.empty()) << "no names were given";
}

struct FlexGroupCase {
    int snapDiffSetting;
    int major;
    int minor;
    KDUint64 flags;
};

class FlexGroupFlags : public VolumePhase, public ::testing::WithParamInterface<FlexGroupCase> {};

// The settings and the version must be in place before Run(), which reads them. The flags are
// compared as a whole, so an extra bit would fail as well as a missing one.
TEST_P(FlexGroupFlags, MarkTheDevicesOfFlexGroupVolumes) {
    Add("svm1", "volA", "lun1");
    Add("svm1", "volA", "lun2");
    EditVolume("svm1", "volA", [](sim::Volume &v) { v.flexGroup = true; });
    snaptest::SetRegInt("nEnableSnapDiffOnFlexGroupVol", GetParam().snapDiffSetting);
    // The version is set on cl1, the cluster that svm1 belongs to, not on the vserver itself.
    snaptest::SetVersion("cl1", GetParam().major, GetParam().minor);
    EXPECT_EQ(2, Run());
    EXPECT_EQ(GetParam().flags, job.Item(0).Data().stateFlags);
    EXPECT_EQ(GetParam().flags, job.Item(1).Data().stateFlags);
}

// The second bit needs the setting to be exactly 1 and the version to be 9.7 or later. 10.0 guards
// the comparison: its minor number 0 is below 7, but the higher major number decides. With 2 or 0
// as the setting, even 9.8 gets the FlexGroup bit alone.
INSTANTIATE_TEST_SUITE_P(
    Versions, FlexGroupFlags,
    ::testing::Values(
        FlexGroupCase{1, 9, 7, SNAP_STATE_FLEXGROUP_VOLUME | SNAP_STATE_SNAPDIFF_OR_ONTAP_9_7},
        FlexGroupCase{1, 10, 0, SNAP_STATE_FLEXGROUP_VOLUME | SNAP_STATE_SNAPDIFF_OR_ONTAP_9_7},
        FlexGroupCase{1, 9, 6, SNAP_STATE_FLEXGROUP_VOLUME},
        FlexGroupCase{2, 9, 8, SNAP_STATE_FLEXGROUP_VOLUME},
        FlexGroupCase{0, 9, 8, SNAP_STATE_FLEXGROUP_VOLUME}));

TEST_F(VolumePhase, ScheduleAndAutodeleteSwitchesNameTheVolumeAsTheArrayKnowsIt) {
    Add("svm1", "volB", "lun2");
    Add("fas7", "vol9", "lun1");
    call.turnOffSchedule = true;
    call.turnOffAutodelete = true;
    // The fault is tied to vol9, so svm1's volume is switched normally. Both devices still count
    // as prepared: failing to turn the option off is logged and does not stop the phase.
    sim::FailNext("SetSnapShotAutoDeleteOption", 13, "injected", "vol9");
    EXPECT_EQ(2, Run());
    EditVolume("svm1", "volB", [](sim::Volume &v) {
        EXPECT_FALSE(v.snapshotScheduleOn);
        EXPECT_EQ("off", v.autodelete["state"]);
    });
    // volA is on the same file server but has no device in the job, so its schedule must stay on.
    EditVolume("svm1", "volA", [](sim::Volume &v) { EXPECT_TRUE(v.snapshotScheduleOn); });
    EditVolume("fas7", "vol9", [](sim::Volume &v) {
        EXPECT_FALSE(v.snapshotScheduleOn);
        // The refused call left no state entry at all, while the schedule of the same volume was
        // turned off: the two switches do not depend on each other.
        EXPECT_EQ(0u, v.autodelete.count("state"));
    });
    EXPECT_EQ(1, snaptest::CountLogged(
                     "Unable to turn off Snapshot auto delete option for Volume[vol9]"));
    // The schedule call has to name its target by the full LUN path, whereas the log line for
    // autodelete uses the bare volume name.
    bool byPath = false;
    sim::Lock lock(sim::WorldMutex());
    for (const sim::CallRecord &record : sim::TheWorld().counters.log)
        byPath = byPath || (record.method == "TurnOffSnapSchedule" &&
                            record.targets == std::vector<std::string>{"/vol/volB/lun2"});
    EXPECT_TRUE(byPath);
}

TEST_F(VolumePhase, ThresholdMaximumIsTheRecordedVersionsForEveryVolume) {
    Add("fas7", "vol9", "lun1");
    snaptest::AddSnapshots("fas7", "vol9", 240);
    EXPECT_EQ(1, Run());
    // With no version recorded the limit is 255, and the 240 added snapshots alone are about 94
    // percent of it, enough for a warning.
    ASSERT_EQ(1u, kdevent::Raised().size()) << "0.0 recorded: at most 255";
    EXPECT_EQ(654311888, kdevent::Raised()[0].minorId);

    // Raised events pile up, so the first run's event has to go before the second run is judged.
    kdevent::Clear();
    // fas7 itself does not change. The version recorded in the call sets the limit for its volume
    // too, and at 9.8 the same snapshots no longer raise a warning.
    call.ontapMajor = 9; // a cluster at 9.8 elsewhere in the job
    call.ontapMinor = 8;
    EXPECT_EQ(1, Run());
    EXPECT_TRUE(kdevent::Raised().empty());
}

TEST_F(VolumePhase, FileServerThatDoesNotConnectIsOnlyNamed) {
    Add("fas7", "vol9", "lun1");
    Add("fas7", "vol9", "lun2");
    {
        sim::Lock lock(sim::WorldMutex());
        // The inner block gives the world lock back before Run(), which works on the same
        // simulated world.
        sim::FindArray(sim::TheWorld(), "fas7")->reachable = false;
    }
    EXPECT_EQ(2, Run());
    // Names and group ids come from the job's own data, so they are given without a connection.
    // The steps that have to ask the array are left out, and the devices still count.
    EXPECT_EQ(T + 1, job.Item(0).Data().groupId);
    EXPECT_EQ("BUSY_SNAPS_NOT_PRESENT", Busy(1));
    EXPECT_EQ(0, Calls("GetSnapShotList"));
    EXPECT_EQ(0, Calls("IsSnapCloneDependencyOn"));
}

// A device that the device phase skipped (state 2) takes no part: it is not counted,
// renamed, grouped or marked, and a stale location it carries is not touched.
TEST_F(VolumePhase, SkippedDevicesAreLeftOut) {
    Add("svm1", "volA", "lun1");
    Add("svm1", "volC", "lun3");
    Add("svm1", "volA", "lun2");
    job.Edit(1, [](hostsim::ItemData &d) { d.status = KDSO::SNAP_STATUS_PREPARE_FAILED; });
    job.SetMetadata(1, SM_MDT_SNAP_UUID, "svm1|volC|OLD_1600000000|/vol/volC/lun3");
    EXPECT_EQ(2, Run());
    EXPECT_EQ("svm1|volC|OLD_1600000000|/vol/volC/lun3", SnapUuid(1));
    EXPECT_EQ(0u, job.Item(1).Data().groupId);
    EXPECT_EQ("BUSY_SNAPS_NOT_PRESENT", Busy(0));
    EXPECT_EQ("BUSY_SNAPS_NOT_PRESENT", Busy(1)) << "left from the job's own setup";
    // Devices 0 and 2 share volA across the skipped one and so form a group.
    EXPECT_EQ(T + 1, job.Item(2).Data().groupId);
    EXPECT_EQ(1, Calls("IsSnapCloneDependencyOn")) << "volC is not examined";
}

TEST_F(VolumePhase, VolumeListFailureCountsNothing) {
    Add("svm1", "volA", "lun1");
    Add("svm1", "volA", "lun2");
    // A path of /vol gives no volume, so the list cannot be built. The phase ends there, before
    // its first question about the volumes, and even the valid device 0 is not counted.
    job.SetMetadata(1, SM_MDT_SNAP_UUID, "svm1|volA|S|/vol");
    EXPECT_EQ(0, Run());
    EXPECT_EQ(1, snaptest::CountLogged("Error:Unable to sort volume list."));
    EXPECT_EQ(0, Calls("IsFlexGroupVolume"));
}

TEST_F(VolumePhase, UnreadableSnapshotUuidOfAGroupedDeviceEndsTheCall) {
    Add("svm1", "volA", "lun1");
    Add("svm1", "volA", "lun2");
    Add("svm1", "volA", "lun3");
    // The volume list reads it once; the renaming cannot.
    job.Item(1).Script().Push(hostsim::Op::GetSnapMetadata, hostsim::Answer::AsHost());
    // The answer pushed first serves the volume list's read, and this one serves all later reads.
    // The test relies on the list reading the metadata exactly once; a second read there would
    // move the failure to an earlier step.
    job.Item(1).Script().Always(hostsim::Op::GetSnapMetadata, hostsim::Answer::Fail(5));
    // Device 0 was renamed before the failure and is the one counted. Device 2 comes after it and
    // is not reached, and the busy check is not begun.
    EXPECT_EQ(1, Run());
    EXPECT_EQ("SC_1001_" + std::to_string(T), job.Item(0).Data().snapName);
    EXPECT_EQ("", job.Item(2).Data().snapName);
    EXPECT_EQ(0, Calls("IsSnapCloneDependencyOn"));
}

} // namespace

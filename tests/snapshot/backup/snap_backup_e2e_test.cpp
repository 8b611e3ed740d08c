// One backup from end to end: kdso_prepareDevices, then kdso_snapDevices, over LUNs of several
// volumes of a cluster-mode vserver, an NFS export and a CIFS share of it, and a LUN and an
// export of a 7-mode filer (the preparation tests' world).
#include "host/HostVocabulary.h"
#include "kd/EvEvent.h"
#include "prepare_test_world.h"
#include "sim/Counters.h"
#include "snap_test_support.h"
#include "snapshot/backup/SnapDevices.h"

#include <gtest/gtest.h>

namespace {

using preparetest::DeviceOf;
using preparetest::kStartTime;
using preparetest::NfsIdentifier;
using preparetest::UncIdentifier;
using snaptest::EditVolume;
using snaptest::SnapshotsOf;

// The job's start time as text, the tail of the snapshot names the tests expect. A device keeping
// a name of its own gets its request id plus this, as in "SC_1001_7_1_" + T.
const std::string T = std::to_string(kStartTime);
// The name shared by a fully prepared job: the request ids "SC_1001_7_1" to "SC_1001_7_7" lose
// their last two parts and the start time follows "SC_1001_".
const std::string kGroupName = "SC_1001_" + T;

// Seven devices on six volumes and two file servers. The tests address items by position, so the
// order is part of the fixture: 0 to 4 belong to svm1, 5 and 6 to filer7, and 0 and 2 share volA.
// Adding or moving a device shifts the expected lists below.
class BackupJob : public ::testing::Test {
  protected:
    void SetUp() override {
        preparetest::BuildPrepareWorld();
        job.Add(DeviceOf("svm1", "/vol/volA/lun1"), "SC_1001_7_1");
        job.Add(DeviceOf("svm1", "/vol/volB/lun2"), "SC_1001_7_2");
        job.Add(DeviceOf("svm1", "/vol/volA/lun3"), "SC_1001_7_3");
        job.Add(NfsIdentifier("/volN/data", "svm1"), "SC_1001_7_4");
        job.Add(UncIdentifier("svm1", "share1"), "SC_1001_7_5");
        job.Add(DeviceOf("filer7", "/vol/vol7/lun7"), "SC_1001_7_6");
        job.Add(NfsIdentifier("/vol/vol9/exp", "filer7"), "SC_1001_7_7");
    }

    // The result follows the number of devices snapped, as the tests below expect it: 0 when all
    // were, 2 when some were, 1 when none was.
    int Snap() { return kdso_snapDevices(job.Items(), job.Count(), &job.util); }

    std::vector<int> States() {
        std::vector<int> states;
        for (std::size_t i = 0; i < static_cast<std::size_t>(job.Count()); ++i)
            states.push_back(job[i].Status());
        return states;
    }

    std::string Meta(std::size_t i, int type) { return job[i].Metadata(type).value_or("<none>"); }

    preparetest::Job job;
};

const int kSnapped = KDSO::SNAP_STATUS_SNAPPED;
const int kFailed = KDSO::SNAP_STATUS_SNAP_FAILED;
const int kPrepared = KDSO::SNAP_STATUS_PREPARED;

TEST_F(BackupJob, TakesOneConsistentSnapshotPerFileServerAndReportsEveryItem) {
    ASSERT_EQ(0, job.Prepare());
    // Read before the snapshot call, so that the zero expected below shows preparation creates no
    // snapshot and both later calls belong to kdso_snapDevices.
    const int callsAfterPrepare = sim::CallCount("CreateOntapMultiSnap");
    ASSERT_EQ(0, Snap());

    EXPECT_EQ(std::vector<int>(7, kSnapped), States());
    EXPECT_EQ(0, callsAfterPrepare);
    // Five devices on four volumes of svm1 still make a single call, as do the two of filer7. The
    // per-volume call stays unused.
    EXPECT_EQ(2, sim::CallCount("CreateOntapMultiSnap"));
    EXPECT_EQ(1, sim::CallCount("CreateOntapMultiSnap", "svm1"));
    EXPECT_EQ(1, sim::CallCount("CreateOntapMultiSnap", "filer7"));
    EXPECT_EQ(0, sim::CallCount("CreateOntapSnap"));
    // volA holds two of the devices and yet gets one snapshot. volC is the volume behind share1.
    for (const char *volume : {"volA", "volB", "volN", "volC"})
        EXPECT_EQ(std::vector<std::string>{kGroupName}, SnapshotsOf("svm1", volume)) << volume;
    for (const char *volume : {"vol7", "vol9"})
        EXPECT_EQ(std::vector<std::string>{kGroupName}, SnapshotsOf("filer7", volume)) << volume;

    // What the mount, unmount and deletion phases read back.
    const std::vector<std::string> locations = {"svm1|volA|" + kGroupName + "|/vol/volA/lun1",
                                                "svm1|volB|" + kGroupName + "|/vol/volB/lun2",
                                                "svm1|volA|" + kGroupName + "|/vol/volA/lun3",
                                                "svm1|volN|" + kGroupName + "|/vol/volN/data",
                                                "svm1|volC|" + kGroupName + "|/volC/dir",
                                                "filer7|vol7|" + kGroupName + "|/vol/vol7/lun7",
                                                "filer7|vol9|" + kGroupName + "|/vol/vol9/exp"};
    // Devices that share a volume share a nonzero group id: items 0 and 2, both on volA, get the
    // start time plus one. A device alone on its volume keeps 0.
    const std::vector<KDUint64> groups = {kStartTime + 1, 0, kStartTime + 1, 0, 0, 0, 0};
    for (std::size_t i = 0; i < locations.size(); ++i) {
        EXPECT_EQ(locations[i], Meta(i, SM_MDT_SNAP_UUID)) << i;
        EXPECT_EQ(i < 5 ? "svm1" : "filer7", Meta(i, SM_MDT_SNAP_PRI_FILER_SCSI_INQ_NAME)) << i;
        EXPECT_EQ("MONTAP_CONNECT_HTTP", Meta(i, SM_MDT_CONNECT_TYPE)) << i;
        EXPECT_EQ("BUSY_SNAPS_NOT_PRESENT", Meta(i, SM_MDT_BUSY_SNAPS)) << i;
        EXPECT_EQ(kGroupName, job[i].Data().snapName) << i;
        EXPECT_EQ(groups[i], job[i].Data().groupId) << i;
        EXPECT_EQ(0, job[i].ErrorCode()) << i;
    }
    // Export details are stored for NAS sources: the cluster export carries the "##cmode##"
    // prefix, the 7-mode one does not, and a LUN has no such entry.
    EXPECT_EQ("##cmode##|1|65534|false|10.0.0.0/24|sys|sys|sys|nfs", Meta(3, SM_MDT_FS_INFO));
    EXPECT_NE(std::string::npos, Meta(4, SM_MDT_FS_INFO).find("|::SharePropKDMetadata::|"));
    EXPECT_EQ("true||false||adminhost||sys", Meta(6, SM_MDT_FS_INFO));
    EXPECT_EQ("<none>", Meta(0, SM_MDT_FS_INFO));

    // The snapshot holds the data the LUNs had.
    EditVolume("svm1", "volA", [](sim::Volume &v) {
        // An ASSERT inside a lambda leaves just the lambda. Here it keeps front() from running on
        // an empty list.
        ASSERT_EQ(1u, v.snapshots.size());
        EXPECT_EQ(v.luns.size(), v.snapshots.front().luns.size());
    });
    // One real connect per file server in each call; every other open reuses it.
    EXPECT_EQ(2, sim::ConnectCount("svm1"));
    EXPECT_EQ(2, sim::ConnectCount("filer7"));
}

TEST_F(BackupJob, FailedVolumeOfTheFirstFileServerStopsTheSecond) {
    ASSERT_EQ(0, job.Prepare());
    // Taken offline after preparation has succeeded, so the failure first shows in the snapshot
    // call.
    EditVolume("svm1", "volB", [](sim::Volume &v) { v.state = sim::VolumeState::Offline; });
    EXPECT_EQ(2, Snap());
    // Item 1 is the volB device. The other four of svm1 are snapped despite it, while items 5 and
    // 6 fail because filer7 is never attempted.
    EXPECT_EQ((std::vector<int>{kSnapped, kFailed, kSnapped, kSnapped, kSnapped, kFailed, kFailed}),
              States());
    EXPECT_EQ(HOST_ERR_VOLUME_OFFLINE, job[1].ErrorCode());
    // Devices of the file server not attempted are told which earlier one stopped the job, not the
    // volume error itself.
    EXPECT_EQ("Not snapped: the job stopped at file server [svm1], whose snapshot failed.",
              job[5].ErrorText());
    EXPECT_TRUE(SnapshotsOf("filer7", "vol7").empty());
    // Snapshots that the failing file server did take are kept, not rolled back.
    EXPECT_EQ(std::vector<std::string>{kGroupName}, SnapshotsOf("svm1", "volC"));
}

// Preparation that fails at a device ends before the volume phase: the devices before it keep
// names of their own, and the file server's snapshot takes the first device's name.
class FailedPreparation : public ::testing::Test {
  protected:
    // The job starts empty, because each test places the device that fails preparation at the
    // position it needs.
    void SetUp() override { preparetest::BuildPrepareWorld(); }
    int Snap() { return kdso_snapDevices(job.Items(), job.Count(), &job.util); }
    preparetest::Job job;
};

// A device preparation never reached still carries the location and the array entry an
// earlier job left on it: the snapshot call must not take that old snapshot name again for it.
TEST_F(FailedPreparation, ADeviceNeverReachedIsNotSnappedUnderAnEarlierJobsName) {
    job.Add(DeviceOf("svm1", "/vol/volA/lun1"), "SC_1001_7_1");
    job.Add(NfsIdentifier("/vol/vol9/none", "filer7"), "SC_1001_7_2");
    job.Add(DeviceOf("filer7", "/vol/vol7/lun7"), "SC_1001_7_3");
    // A location reads file server, volume, snapshot, path, separated by bars.
    const std::string old = "filer7|vol7|OLD_1600000000|/vol/vol7/lun7";
    // Planted before preparation, which stops at item 1 and so leaves these values on item 2.
    job[2].Update([&](hostsim::ItemData &d) {
        d.metadata[SM_MDT_SNAP_UUID] = {old};
        d.snapName = "OLD_1600000000";
        d.arrayName = "filer7";
    });
    ASSERT_EQ(2, job.Prepare());
    ASSERT_EQ(KDSO::SNAP_STATUS_PREPARE_FAILED, job[1].Status());

    // The first device is still snapped, hence 2 and not 1. Item 2 is passed over because of its
    // state, whatever location it carries.
    EXPECT_EQ(2, Snap());
    EXPECT_EQ(KDSO::SNAP_STATUS_PREPARE_FAILED, job[2].Status());
    EXPECT_EQ(HOST_ERR_SNAPSHOT_FAILED, job[2].ErrorCode());
    EXPECT_EQ(std::vector<std::string>{}, SnapshotsOf("filer7", "vol7"));
}

TEST_F(FailedPreparation, OnlyTheDeviceWhoseSnapshotWasTakenIsSnapped) {
    job.Add(DeviceOf("svm1", "/vol/volA/lun1"), "SC_1001_7_1");
    job.Add(DeviceOf("svm1", "/vol/volB/lun2"), "SC_1001_7_2");
    job.Add(NfsIdentifier("/vol/vol9/none", "filer7"), "SC_1001_7_3");
    ASSERT_EQ(2, job.Prepare());
    ASSERT_EQ(KDSO::SNAP_STATUS_PREPARE_FAILED, job[2].Status());
    // Kept from before the snapshot call, to show at the end that the call does not overwrite it.
    const int prepareCode = job[2].ErrorCode();

    EXPECT_EQ(2, Snap());
    EXPECT_EQ((std::vector<int>{kSnapped, kFailed, KDSO::SNAP_STATUS_PREPARE_FAILED}),
              (std::vector<int>{job[0].Status(), job[1].Status(), job[2].Status()}));
    // Both prepared devices are on svm1 but recorded different names, ending in 7_1 and 7_2. The
    // file server is snapped under the first, so the volB device would point at a snapshot that
    // does not exist and must fail.
    EXPECT_EQ(std::vector<std::string>{"SC_1001_7_1_" + T}, SnapshotsOf("svm1", "volA"));
    EXPECT_TRUE(SnapshotsOf("svm1", "volB").empty()) << "no device records a snapshot there";
    EXPECT_EQ(HOST_ERR_SNAPSHOT_FAILED, job[1].ErrorCode());
    EXPECT_EQ("Not snapped: the device records snapshot [SC_1001_7_2_" + T +
                  "] of volume [volB], but file server [svm1] is snapped as [SC_1001_7_1_" + T +
                  "] on volume [volB]. Prepare the job again.",
              job[1].ErrorText());
    EXPECT_EQ(prepareCode, job[2].ErrorCode()) << "preparation's reason stays";
}

// A device handed over as prepared that carries no location of this job (here one that
// preparation never reached, set back to prepared by the host): the volume list refuses it, and
// every device is told why nothing was snapped.
TEST_F(FailedPreparation, VolumeListRefusalTellsEveryDevice) {
    job.Add(DeviceOf("svm1", "/vol/volA/lun1"), "SC_1001_7_1");
    job.Add(NfsIdentifier("/vol/vol9/none", "filer7"), "SC_1001_7_2");
    job.Add(DeviceOf("filer7", "/vol/vol7/lun7"), "SC_1001_7_3");
    ASSERT_EQ(2, job.Prepare());
    ASSERT_FALSE(job[2].Metadata(SM_MDT_SNAP_UUID).has_value());
    // Changes the state alone. The location stays absent, which is the mismatch under test.
    job[2].Update([](hostsim::ItemData &d) { d.status = KDSO::SNAP_STATUS_PREPARED; });

    EXPECT_EQ(1, Snap());
    // Neither way of creating a snapshot was used: counts cannot be negative, so a sum of 0 means
    // both are 0.
    EXPECT_EQ(0, sim::CallCount("CreateOntapMultiSnap") + sim::CallCount("CreateOntapSnap"));
    // This device was prepared properly, yet it fails too, since the list is refused as a whole.
    // Its text names the device at fault, while that device gets a text of its own.
    EXPECT_EQ(kFailed, job[0].Status());
    EXPECT_EQ(HOST_ERR_SNAPSHOT_FAILED, job[0].ErrorCode());
    EXPECT_EQ("No snapshot was taken: device [" + DeviceOf("filer7", "/vol/vol7/lun7") +
                  "] of the job carries no readable snapshot location of this job.",
              job[0].ErrorText());
    // A device that failed preparation keeps that state and is not turned into a snapshot failure.
    EXPECT_EQ(KDSO::SNAP_STATUS_PREPARE_FAILED, job[1].Status());
    EXPECT_NE(0, job[1].ErrorCode());
    EXPECT_EQ(kFailed, job[2].Status());
    EXPECT_EQ("The device carries no readable snapshot location of this job; prepare it again.",
              job[2].ErrorText());
}

class BusyBackupJob : public BackupJob {
  protected:
    void SetUp() override {
        // The base fixture builds the world, so it must run before the volumes are edited.
        BackupJob::SetUp();
        // A LUN clone of an old snapshot keeps volA's snapshots busy.
        snaptest::HoldSnapshotForLunClone("svm1", "volA", "old");
        for (const char *volume : {"volB", "volN", "volC"})
            EditVolume("svm1", volume, [](sim::Volume &v) { v.snapshotCloneDependency = true; });
    }
};

TEST_F(BusyBackupJob, ConsistentFileServerWithABusyVolumeTakesNoSnapshot) {
    ASSERT_EQ(0, job.Prepare());
    EXPECT_EQ("BUSY_SNAPS_PRESENT", Meta(0, SM_MDT_BUSY_SNAPS));
    // volB has the clone dependency flag set but no held snapshot, so the flag alone does not make
    // a volume busy.
    EXPECT_EQ("BUSY_SNAPS_NOT_PRESENT", Meta(1, SM_MDT_BUSY_SNAPS));
    EXPECT_EQ(1, Snap());
    // One busy volume blocks its whole file server, and that failure in turn stops filer7.
    EXPECT_EQ(std::vector<int>(7, kFailed), States());
    EXPECT_EQ(HOST_ERR_SNAPSHOT_FAILED, job[6].ErrorCode());
    // Only the devices on the busy volume get the busy code; those it held back get the general
    // one.
    EXPECT_EQ(HOST_ERR_BUSY_SNAPSHOTS, job[0].ErrorCode());
    EXPECT_EQ(HOST_ERR_SNAPSHOT_FAILED, job[1].ErrorCode());
    EXPECT_EQ(0, sim::CallCount("CreateOntapMultiSnap"));
}

TEST_F(BusyBackupJob, WithoutConsistencyTheOtherVolumesAndFileServersAreSnapped) {
    // Set on the first device alone, and before preparation, yet it governs the whole job: volB
    // and filer7 no longer wait on volA.
    job[0].Update([](hostsim::ItemData &d) { d.optionBits |= SNAP_OPT_NO_CONSISTENT_GROUP; });
    ASSERT_EQ(0, job.Prepare());
    EXPECT_EQ(2, Snap());
    // Items 0 and 2 fail because both lie on volA.
    EXPECT_EQ(
        (std::vector<int>{kFailed, kSnapped, kFailed, kSnapped, kSnapped, kSnapped, kSnapped}),
        States());
    EXPECT_EQ(std::vector<std::string>{"old"}, SnapshotsOf("svm1", "volA"));
    EXPECT_EQ(std::vector<std::string>{kGroupName}, SnapshotsOf("svm1", "volB"));
    EXPECT_EQ(std::vector<std::string>{kGroupName}, SnapshotsOf("filer7", "vol7"));
}

// A device that preparation skips under the partial-success flag neither fails the job nor
// is snapped, also when it still carries the location of an earlier job.
TEST_F(BackupJob, SkippedDeviceLeavesTheRestOfTheJobToSucceed) {
    const std::size_t skipped = job.Add(preparetest::AddProductCloneVolumeLun(), "SC_1001_7_8");
    job[skipped].Update([](hostsim::ItemData &d) {
        d.values64[KDSO::GET_SNAP_ACTION_FLAGS] = SNAP_ACTION_PARTIAL_PREPARE_SUCCESS;
        // The stale location points at volB, which item 1 also uses, so taking it up would disturb
        // a volume this job does snap.
        d.metadata[SM_MDT_SNAP_UUID] = {"svm1|volB|OLD_1600000000|/vol/volB/lun2"};
    });
    // The skipped device still counts in the result: seven of eight prepared gives 2.
    ASSERT_EQ(2, job.Prepare());
    EXPECT_EQ(KDSO::SNAP_STATUS_PREPARE_FAILED, job[skipped].Status());
    // The shared name also proves that preparation went on to its volume phase instead of ending
    // at the failed device.
    EXPECT_EQ(kGroupName, job[1].Data().snapName) << "the grouped name ignores the skipped device";

    EXPECT_EQ(2, Snap());
    std::vector<int> expected(7, kSnapped);
    expected.push_back(KDSO::SNAP_STATUS_PREPARE_FAILED);
    EXPECT_EQ(expected, States());
    EXPECT_EQ(std::vector<std::string>{kGroupName}, SnapshotsOf("svm1", "volB"));
    EXPECT_TRUE(SnapshotsOf("svm1", "data_KDclone1").empty());
}

TEST_F(BackupJob, SevenModeVolumeNearItsSnapshotLimitRaisesAWarning) {
    // A separate job in the same world. The fixture's own seven devices are never prepared here,
    // so they raise no events.
    preparetest::Job sevenMode;
    sevenMode.Add(DeviceOf("filer7", "/vol/vol7/lun7"), "SC_2002_7_1");
    // Added before preparation, which does the counting. 240 lies above 230, the 90 % mark of a
    // limit of 255.
    snaptest::AddSnapshots("filer7", "vol7", 240);
    ASSERT_EQ(0, sevenMode.Prepare());
    const std::vector<EvEventRecord> raised = kdevent::Raised();
    ASSERT_EQ(1u, raised.size());
    EXPECT_EQ(4000172, raised[0].eventId);
    EXPECT_EQ(654311888, raised[0].minorId);
    ASSERT_EQ(3u, raised[0].args.size());
    EXPECT_EQ("vol7", raised[0].args[0].AsText());
    EXPECT_EQ("filer7", raised[0].args[1].AsText());
    EXPECT_EQ(240, raised[0].args[2].AsInt());
    EXPECT_EQ(0, kdso_snapDevices(sevenMode.Items(), sevenMode.Count(), &sevenMode.util));
    // The warning does not hold the snapshot back: 240 existing plus the new one.
    EXPECT_EQ(241u, SnapshotsOf("filer7", "vol7").size());
}

TEST_F(BackupJob, ClusterVolumeNearItsSnapshotLimitRaisesAWarning) {
    // A cluster volume is measured, and named in the event, by the path the preparation
    // stored for its first device.
    preparetest::Job cluster;
    cluster.Add(DeviceOf("svm1", "/vol/volA/lun1"), "SC_2003_7_1");
    // 1000 lies above 921, the 90 % mark of a limit of 1023, and so also above the mark for 255.
    snaptest::AddSnapshots("svm1", "volA", 1000);
    ASSERT_EQ(0, cluster.Prepare());
    const std::vector<EvEventRecord> raised = kdevent::Raised();
    ASSERT_EQ(1u, raised.size());
    EXPECT_EQ(4000172, raised[0].eventId);
    EXPECT_EQ(654311888, raised[0].minorId);
    ASSERT_EQ(3u, raised[0].args.size());
    EXPECT_EQ("/vol/volA/lun1", raised[0].args[0].AsText());
    EXPECT_EQ("svm1", raised[0].args[1].AsText());
    EXPECT_EQ(1000, raised[0].args[2].AsInt());
}

} // namespace

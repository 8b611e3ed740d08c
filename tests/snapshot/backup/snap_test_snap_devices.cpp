// kdso_snapDevices: one snapshot call per file server, busy volumes, consistent groups,
// clone devices, Hyper-V jobs and what every device is told.
#include "snapshot/backup/SnapDevices.h"

#include "snapshot/backup/SnapCallState.h"

#include "host/HostVocabulary.h"
#include "sim/Faults.h"
#include "sim/Find.h"
#include "snap_test_support.h"

#include <gtest/gtest.h>

namespace {

using snaptest::Calls;
using snaptest::CountLogged;
using snaptest::Device;
using snaptest::EditVolume;
using snaptest::LunPathsOf;
using snaptest::SnapshotsOf;

const int kSnapped = KDSO::SNAP_STATUS_SNAPPED;
const int kFailed = KDSO::SNAP_STATUS_SNAP_FAILED;
const int kPrepared = KDSO::SNAP_STATUS_PREPARED;
// What the devices of later file servers are told once the snapshot on svm1 has failed and the
// loop has ended.
const char *const kStoppedAtSvm1 =
    "Not snapped: the job stopped at file server [svm1], whose snapshot failed.";

// Each test starts from a freshly built world and an empty job. Add returns the device's index,
// which the other helpers and the expected states use, so the order of the Add calls matters.
class SnapDevices : public ::testing::Test {
  protected:
    void SetUp() override { snaptest::BuildSnapWorld(); }

    // The snapshot name goes into the device's location, and the devices of one file server
    // normally share it. The path follows from the arguments: volA and lun1 give /vol/volA/lun1.
    std::size_t Add(const std::string &array, const std::string &volume, const std::string &lun,
                    const std::string &snap = "GRP_1700000000") {
        return job.Add(Device{array, volume, snap, "/vol/" + volume + "/" + lun});
    }

    void MarkBusy(std::size_t index) {
        job.SetMetadata(index, SM_MDT_BUSY_SNAPS, "BUSY_SNAPS_PRESENT");
    }

    // Sets the option on the first device only, so at least one device must have been added
    // before.
    void NotConsistent() {
        job.Edit(0, [](hostsim::ItemData &d) { d.optionBits |= SNAP_OPT_NO_CONSISTENT_GROUP; });
    }

    // Takes the name of the array, not that of a vserver on it: svm2 is cut off through cl2. The
    // array must exist, since the found pointer is used unchecked.
    void Unreachable(const std::string &array) {
        sim::Lock lock(sim::WorldMutex());
        sim::FindArray(sim::TheWorld(), array)->reachable = false;
    }

    void ExpectError(std::size_t index, int code, const std::string &text) {
        EXPECT_EQ(code, job.Item(index).ErrorCode()) << index;
        EXPECT_EQ(text, job.Item(index).ErrorText()) << index;
    }

    snaptest::Job job;
};

// The svm1 devices span two volumes and need the multi-volume call, while fas7 with its one volume
// gets the single-volume call. The states come back in the order of the job, not grouped by file
// server.
TEST_F(SnapDevices, OneSnapshotCallPerFileServer) {
    Add("svm1", "volA", "lun1");
    Add("svm1", "volB", "lun1");
    Add("fas7", "vol9", "lun1", "SC_1001_7_3_1700000000");
    // Added after the fas7 device, so that grouping has to go by file server and not by
    // neighbouring entries. It shares volA with the first device and adds no further volume.
    Add("svm1", "volA", "lun2");
    EXPECT_EQ(0, job.Snap());
    EXPECT_EQ((std::vector<int>{kSnapped, kSnapped, kSnapped, kSnapped}), job.States());
    EXPECT_EQ(1, Calls("CreateOntapMultiSnap"));
    EXPECT_EQ(1, Calls("CreateOntapSnap"));
    EXPECT_EQ(std::vector<std::string>{"GRP_1700000000"}, SnapshotsOf("svm1", "volA"));
    EXPECT_EQ(std::vector<std::string>{"GRP_1700000000"}, SnapshotsOf("svm1", "volB"));
    EXPECT_TRUE(SnapshotsOf("svm1", "volC").empty());
    EXPECT_EQ(std::vector<std::string>{"SC_1001_7_3_1700000000"}, SnapshotsOf("fas7", "vol9"));
    // The count is of devices, not volumes: three devices on two volumes.
    EXPECT_EQ(1, CountLogged("Successfully snapped NetApp array [svm1] snap count [3]."));
    EXPECT_EQ(1, CountLogged("Return code:[success]."));
    EXPECT_EQ(0, job.Item(0).ErrorCode());
}

// One volume of a multi-volume call fails while the other is snapped. volA's device keeps its
// success, both volB devices get the volume's own error, and fas7 is not called at all.
TEST_F(SnapDevices, FailingMultiVolumeSnapshotStopsLaterFileServers) {
    Add("svm1", "volA", "lun1");
    Add("svm1", "volB", "lun1");
    Add("fas7", "vol9", "lun1");
    Add("svm1", "volB", "lun2");
    EditVolume("svm1", "volB", [](sim::Volume &v) { v.state = sim::VolumeState::Offline; });
    // One of four devices was snapped, which gives 2 (partial) and not 1 (fail).
    EXPECT_EQ(2, job.Snap());
    EXPECT_EQ((std::vector<int>{kSnapped, kFailed, kFailed, kFailed}), job.States());
    const std::string offline = "Snapshot creation failed because the volume is offline.";
    ExpectError(1, HOST_ERR_VOLUME_OFFLINE, offline);
    ExpectError(3, HOST_ERR_VOLUME_OFFLINE, offline);
    ExpectError(2, HOST_ERR_SNAPSHOT_FAILED, kStoppedAtSvm1);
    EXPECT_EQ(0, Calls("CreateOntapSnap"));
    EXPECT_TRUE(SnapshotsOf("fas7", "vol9").empty());
    // The figures add up to the four devices of the job, including the one on fas7 that was not
    // reached.
    EXPECT_EQ(1, CountLogged("Error: Snap volumes partially successful. Snaps successful:[1] "
                             "failed:[3]. File server[svm1] "));
    EXPECT_EQ(1, CountLogged("Return code:[partial]."));
}

TEST_F(SnapDevices, RefusedCallWithoutRecordsFailsEveryVolume) {
    Add("svm1", "volA", "lun1");
    Add("svm1", "volB", "lun1");
    // The call fails as a whole and brings no result per volume, so both devices get the general
    // code and text, without the injected message.
    sim::FailNext("CreateOntapMultiSnap", 13, "injected");
    EXPECT_EQ(1, job.Snap());
    EXPECT_EQ((std::vector<int>{kFailed, kFailed}), job.States());
    ExpectError(0, HOST_ERR_SNAPSHOT_FAILED, "Snapshot creation failed.");
    ExpectError(1, HOST_ERR_SNAPSHOT_FAILED, "Snapshot creation failed.");
    EXPECT_EQ(1, CountLogged("Error: Unable to snap volumes on file server[svm1] "));
    EXPECT_EQ(1, CountLogged("Return code:[fail]."));
}

TEST_F(SnapDevices, SingleVolumeFailureIsMappedAndStopsTheLoop) {
    Add("svm1", "volA", "lun1");
    Add("fas7", "vol9", "lun1");
    // A running clone split makes the simulated array refuse the snapshot, and its error has to
    // arrive as the host's own code and text.
    EditVolume("svm1", "volA", [](sim::Volume &v) { v.cloneSplitting = true; });
    EXPECT_EQ(1, job.Snap());
    EXPECT_EQ((std::vector<int>{kFailed, kFailed}), job.States());
    ExpectError(1, HOST_ERR_SNAPSHOT_FAILED, kStoppedAtSvm1);
    ExpectError(0, HOST_ERR_CLONE_SPLIT_IN_PROGRESS,
                "Snapshot creation not allowed due to clone split in progress.");
    // The one call is svm1's; the loop ended before fas7 was tried.
    EXPECT_EQ(1, Calls("CreateOntapSnap"));
}

// The blank at the end is part of the expected text, as ExpectError compares whole strings.
const char *const kBusyVolA =
    "Unable to create snap due to busy LUN snaps on volume:[volA] on file server:[svm1]. ";

// By default the volumes of a file server are snapped together or not at all. One busy volume
// therefore refuses svm1 before any array call: volA's devices hear of the busy snapshots, volB's
// device gets the general failure, and the loop stops before fas7.
TEST_F(SnapDevices, BusyVolumeRefusesAConsistentSnapshotOfItsFileServer) {
    Add("svm1", "volA", "lun1");
    Add("svm1", "volB", "lun1");
    Add("fas7", "vol9", "lun1");
    Add("svm1", "volA", "lun2");
    // Only device 3 carries the marker, yet device 0 on the same volume must fail with the same
    // busy text.
    MarkBusy(3); // the volume's last device decides
    EXPECT_EQ(1, job.Snap());
    EXPECT_EQ((std::vector<int>{kFailed, kFailed, kFailed, kFailed}), job.States());
    ExpectError(2, HOST_ERR_SNAPSHOT_FAILED, kStoppedAtSvm1);
    ExpectError(0, HOST_ERR_BUSY_SNAPSHOTS, kBusyVolA);
    ExpectError(3, HOST_ERR_BUSY_SNAPSHOTS, kBusyVolA);
    ExpectError(1, HOST_ERR_SNAPSHOT_FAILED, "Snapshot creation failed.");
    EXPECT_EQ(0, Calls("CreateOntapMultiSnap") + Calls("CreateOntapSnap"));
}

// Without the consistent group a busy volume is left out alone: volB is still snapped, and the
// refusal of volA does not stop the loop, so fas7 is snapped too. Two of three devices give 2.
TEST_F(SnapDevices, WithoutConsistencyTheOtherVolumesAreSnappedAndTheLoopGoesOn) {
    Add("svm1", "volA", "lun1");
    Add("svm1", "volB", "lun1");
    Add("fas7", "vol9", "lun1");
    MarkBusy(0);
    NotConsistent();
    EXPECT_EQ(2, job.Snap());
    EXPECT_EQ((std::vector<int>{kFailed, kSnapped, kSnapped}), job.States());
    ExpectError(0, HOST_ERR_BUSY_SNAPSHOTS, kBusyVolA);
    EXPECT_TRUE(SnapshotsOf("svm1", "volA").empty());
    EXPECT_EQ(1u, SnapshotsOf("svm1", "volB").size());
    EXPECT_EQ(1u, SnapshotsOf("fas7", "vol9").size());
}

// With its only volume left out, nothing remains to be snapped on svm1, and no call is made there.
// The single CreateOntapSnap counted is the one for fas7.
TEST_F(SnapDevices, BusySingleVolumeWithoutConsistencyCallsNothingAndTheLoopGoesOn) {
    Add("svm1", "volA", "lun1");
    Add("fas7", "vol9", "lun1");
    MarkBusy(0);
    NotConsistent();
    EXPECT_EQ(2, job.Snap());
    EXPECT_EQ((std::vector<int>{kFailed, kSnapped}), job.States());
    ExpectError(0, HOST_ERR_BUSY_SNAPSHOTS, kBusyVolA);
    EXPECT_EQ(1, Calls("CreateOntapSnap"));
}

TEST_F(SnapDevices, UnknownBusyMarkerSnapsTheVolume) {
    Add("svm1", "volA", "lun1");
    // The marker is compared by exact case. Lower case is not taken as busy, so the volume is
    // snapped and a log line says so.
    job.SetMetadata(0, SM_MDT_BUSY_SNAPS, "busy_snaps_present");
    EXPECT_EQ(0, job.Snap());
    bool logged = false;
    for (const hostsim::LogLine &line : job.Item(0).Logs())
        logged = logged || line.text == " , Snapping the Volume[volA].";
    EXPECT_TRUE(logged);
}

// A file server that does not connect is passed over, but its devices are told why.
TEST_F(SnapDevices, FileServerThatDoesNotConnectFailsItsDevicesAndThenNextRuns) {
    Add("svm2", "volD", "lun1");
    Add("fas7", "vol9", "lun1");
    // The device names the vserver svm2, but it is the array cl2 behind it that stops answering.
    Unreachable("cl2");
    // Unlike a failed snapshot, a failed connection does not end the loop: fas7 is still snapped,
    // so the result is partial.
    EXPECT_EQ(2, job.Snap());
    EXPECT_EQ((std::vector<int>{kFailed, kSnapped}), job.States());
    ExpectError(0, HOST_ERR_SOCKET_CONNECT,
                "Unable to connect to file server [svm2].Error [Socket connect error.]");
    // The connection error is reported to the device once and is not followed by a general failure
    // that would replace it.
    EXPECT_EQ(1u, job.Item(0).Reports().size());
}

// The volume list stops at a device whose array is unknown: that device keeps the list's own
// report, and every other device learns that no snapshot was taken.
TEST_F(SnapDevices, VolumeListRefusalTellsEveryDeviceWhy) {
    Add("svm1", "volA", "lun1");
    Add("nosuch", "volX", "lun1");
    EXPECT_EQ(1, job.Snap());
    EXPECT_EQ((std::vector<int>{kFailed, kFailed}), job.States());
    EXPECT_EQ(HOST_ERR_ARRAY_CREDENTIALS, job.Item(1).ErrorCode());
    ExpectError(0, HOST_ERR_SNAPSHOT_FAILED,
                "No snapshot was taken: device [" + job.Item(1).Data().sourceDevice +
                    "] of the job carries no readable snapshot location of this job.");
    // The list is built for the whole job before any snapshot, so even volA, whose location is
    // fine, gets no call.
    EXPECT_EQ(0, Calls("CreateOntapMultiSnap") + Calls("CreateOntapSnap"));
}

// A device that preparation passed over keeps state 2 and is not snapped, even where an
// earlier job left a location in its metadata.
TEST_F(SnapDevices, DeviceThatWasNotPreparedIsNotSnappedAtAStaleLocation) {
    Add("svm1", "volA", "lun1");
    Add("svm1", "volC", "lun3", "OLD_1600000000");
    Add("svm1", "volA", "lun2");
    // Replaces the prepared state that the job starts with, while the location naming
    // OLD_1600000000 stays in the metadata.
    job.Edit(1, [](hostsim::ItemData &d) { d.status = KDSO::SNAP_STATUS_PREPARE_FAILED; });
    // The device passed over still counts in the total: two of three were snapped, hence 2.
    EXPECT_EQ(2, job.Snap());
    EXPECT_EQ((std::vector<int>{kSnapped, KDSO::SNAP_STATUS_PREPARE_FAILED, kSnapped}),
              job.States());
    EXPECT_TRUE(SnapshotsOf("svm1", "volC").empty());
    // With volC left out, volA is the only volume on svm1, so the single-volume call is used.
    EXPECT_EQ(1, Calls("CreateOntapSnap"));
}

// A device whose location names the file server's snapshot, but on another volume than the
// one its path lies in, is not reported snapped at a snapshot the array does not hold.
TEST_F(SnapDevices, DeviceRecordingTheSnapshotOnAnotherVolumeIsNotSnapped) {
    Add("svm1", "volA", "lun1");
    // The path lies in volA while the location names volB. The snapshot is taken on volA, so
    // reporting success here would send a later restore to a snapshot that volB does not have.
    job.Add(Device{"svm1", "volB", "GRP_1700000000", "/vol/volA/lun2"});
    EXPECT_EQ(2, job.Snap());
    EXPECT_EQ((std::vector<int>{kSnapped, kFailed}), job.States());
    ExpectError(1, HOST_ERR_SNAPSHOT_FAILED,
                "Not snapped: the device records snapshot [GRP_1700000000] of volume [volB], but "
                "file server [svm1] is snapped as [GRP_1700000000] on volume [volA]. Prepare the "
                "job again.");
    EXPECT_TRUE(SnapshotsOf("svm1", "volB").empty());
}

// A device that preparation failed keeps preparation's own code and text.
TEST_F(SnapDevices, DeviceThatFailedPreparationKeepsItsOwnReason) {
    Add("svm1", "volA", "lun1");
    Add("svm1", "volA", "lun2");
    const std::string reason = "[/dev/sdz] is not a NetApp device";
    // State, code and text are set together, as a failed preparation would leave them; the
    // snapshot step must overwrite none of the three.
    job.Edit(1, [&](hostsim::ItemData &d) {
        d.status = KDSO::SNAP_STATUS_PREPARE_FAILED;
        d.errorCode = HOST_ERR_NOT_NETAPP_DEVICE;
        d.errorText = reason;
    });
    EXPECT_EQ(2, job.Snap());
    EXPECT_EQ((std::vector<int>{kSnapped, KDSO::SNAP_STATUS_PREPARE_FAILED}), job.States());
    ExpectError(1, HOST_ERR_NOT_NETAPP_DEVICE, reason);
}

// Nothing snapped out of nothing is a failure, not a full success. A null array is refused even
// though the count says 3, and each of the two calls logs its own return line.
TEST_F(SnapDevices, EmptyJobFails) {
    EXPECT_EQ(1, job.Snap());
    EXPECT_EQ(1, kdso_snapDevices(nullptr, 3, &job.Util()));
    EXPECT_EQ(2, CountLogged("Return code:[fail]."));
}

// A failure during setup must come back as result 1 and not as an exception to the host. The
// device keeps its prepared state and no snapshot call is made.
TEST_F(SnapDevices, CallThatCannotSetUpFailsWithoutThrowing) {
    Add("svm1", "volA", "lun1");
    {
        sim::Lock lock(sim::WorldMutex());
        // Arms the simulated fault that makes the setup of the call fail. The inner block gives
        // the world's lock back before the job runs.
        sim::TheWorld().machine.faults.lockAllocations = 1;
    }
    EXPECT_EQ(1, job.Snap());
    EXPECT_EQ(kPrepared, job.Item(0).Status());
    EXPECT_EQ(0, Calls("CreateOntapSnap"));
}

// ReadConnectType accepts the exact names only. Another spelling or an unknown name falls back to
// HTTP without a log line, while an empty value falls back to HTTP and is logged.
TEST_F(SnapDevices, ConnectTypeIsReadBackExactly) {
    Add("svm1", "volA", "lun1");
    HostBuffer buffer;
    NAArrayInfoCache arrays(1);
    NAConnectionObjectCache connections(1, &job.Util(), &arrays);
    // The call state is built by hand from the buffer and the two caches, so these are declared
    // first and outlive it.
    SnapCallState call(job.Items(), job.Count(), &job.Util(), 1, buffer, arrays, connections);
    const std::pair<const char *, montapConnectType> table[] = {
        {"MONTAP_CONNECT_RPC", MONTAP_CONNECT_RPC},
        {"MONTAP_CONNECT_HTTP", MONTAP_CONNECT_HTTP},
        {"MONTAP_CONNECT_HTTPS", MONTAP_CONNECT_HTTPS},
        {"montap_connect_https", MONTAP_CONNECT_HTTP},
        {"MONTAP_CONNECT_FTP", MONTAP_CONNECT_HTTP}};
    for (const auto &row : table) {
        job.SetMetadata(0, SM_MDT_CONNECT_TYPE, row.first);
        EXPECT_EQ(row.second, ReadConnectType(call, &job.Item(0), &job.Item(0))) << row.first;
    }
    // Checked after all five rows, so it also covers the two values that were not recognised.
    EXPECT_TRUE(job.Item(0).Logs().empty());
    job.SetMetadata(0, SM_MDT_CONNECT_TYPE, "");
    EXPECT_EQ(MONTAP_CONNECT_HTTP, ReadConnectType(call, &job.Item(0), &job.Item(0)));
    EXPECT_EQ(1u, job.Item(0).Logs().size()) << "a missing value is logged";
}

// ---- snapshots of product-made clones

class CloneDevices : public SnapDevices {
  protected:
    // A clone device whose source LUN is lunN and whose clone LUN is cloneLun, both in volA.
    std::size_t AddClone(const std::string &sourceLun, const std::string &cloneLun) {
        // The device's normal location names the source LUN, and the clone's location is kept
        // under a metadata key of its own. The move step needs both: which path to free and which
        // LUN to put there.
        const std::size_t index = Add("svm1", "volA", sourceLun);
        job.Edit(index, [](hostsim::ItemData &d) { d.optionBits |= SNAP_OPT_PRODUCT_CLONE; });
        job.SetMetadata(index, SM_MDT_CLONE_SNAP_UUID,
                        "svm1|volA|GRP_1700000000|/vol/volA/" + cloneLun);
        return index;
    }

    // The paths of volA before any move. A renamed LUN keeps its place in the list, so comparing
    // with this checks that each LUN is back under its own path.
    const std::vector<std::string> original = {"/vol/volA/lun1", "/vol/volA/lun2",
                                               "/vol/volA/lun3"};
};

// The source is moved to lun1_exclude and the clone to lun1, the snapshot is taken, then lun1 goes
// back to lun2 and lun1_exclude to lun1. That makes four renames, and the snapshot shows the
// clone's data at the source path.
TEST_F(CloneDevices, SnapshotHoldsTheClonesDataUnderTheSourcePath) {
    AddClone("lun1", "lun2");
    EXPECT_EQ(0, job.Snap());
    EXPECT_EQ(original, LunPathsOf("svm1", "volA"));
    EXPECT_EQ(4, Calls("LunRename"));
    EditVolume("svm1", "volA", [](sim::Volume &v) {
        ASSERT_EQ(1u, v.snapshots.size());
        const std::vector<sim::Lun> &luns = v.snapshots.front().luns;
        auto at = [&](const std::string &path) {
            for (const sim::Lun &lun : luns)
                if (lun.path == path)
                    return lun.contents;
            return std::string("<none>");
        };
        EXPECT_EQ("volA/lun2 data", at("/vol/volA/lun1"));
        EXPECT_EQ("volA/lun1 data", at("/vol/volA/lun1_exclude"));
        EXPECT_EQ("<none>", at("/vol/volA/lun2"));
        // In the live volume the first LUN is the source again with its own data, so the swap is
        // visible in the snapshot only.
        EXPECT_EQ("volA/lun1 data", v.luns.front().contents);
    });
}

// A clone device that preparation failed still carries an earlier job's clone location: its
// LUNs are not moved, and the other device is snapped.
TEST_F(CloneDevices, CloneDeviceThatFailedPreparationIsNotMoved) {
    AddClone("lun1", "lun2");
    job.Edit(0, [](hostsim::ItemData &d) { d.status = KDSO::SNAP_STATUS_PREPARE_FAILED; });
    Add("svm1", "volB", "lun1");
    // One device of two was snapped, so the result is partial although the clone device was never
    // touched.
    EXPECT_EQ(2, job.Snap());
    EXPECT_EQ(0, Calls("LunRename"));
    EXPECT_EQ(original, LunPathsOf("svm1", "volA"));
    EXPECT_EQ((std::vector<int>{KDSO::SNAP_STATUS_PREPARE_FAILED, kSnapped}), job.States());
    EXPECT_EQ(std::vector<std::string>{"GRP_1700000000"}, SnapshotsOf("svm1", "volB"));
    EXPECT_TRUE(SnapshotsOf("svm1", "volA").empty());
}

TEST_F(CloneDevices, FailedSecondMoveIsUndoneAndNothingIsSnapped) {
    AddClone("lun1", "lun2");
    // The first rename has moved the source aside; the second, which brings the clone to the
    // source path, fails. The source must be put back, or the host would find no LUN at lun1.
    sim::FailNth("LunRename", 2, 16, "injected");
    EXPECT_EQ(1, job.Snap());
    EXPECT_EQ(original, LunPathsOf("svm1", "volA"));
    EXPECT_TRUE(SnapshotsOf("svm1", "volA").empty());
    EXPECT_EQ(kFailed, job.Item(0).Status());
    ExpectError(0, HOST_ERR_SNAPSHOT_FAILED,
                "Unable to rename [/vol/volA/lun2] to [/vol/volA/lun1].Error [injected]");
}

TEST_F(CloneDevices, FailedFirstMoveIsReportedWithTheMappedError) {
    AddClone("lun1", "lun2");
    Add("fas7", "vol9", "lun1");
    // Error 34 is mapped to the host's connect error, whose text takes the place of the injected
    // one.
    sim::FailNext("LunRename", 34, "injected");
    EXPECT_EQ(1, job.Snap());
    // Nothing had been moved yet, so there is no rename to undo. All moves come before the first
    // snapshot, which is why the device on fas7 fails as well.
    EXPECT_EQ(1, Calls("LunRename"));
    EXPECT_EQ((std::vector<int>{kFailed, kFailed}), job.States());
    ExpectError(1, HOST_ERR_SNAPSHOT_FAILED,
                "No snapshot was taken: the LUNs of a clone device of the job could not be moved "
                "aside.");
    ExpectError(0, HOST_ERR_SOCKET_CONNECT,
                "Unable to rename [/vol/volA/lun1] to [/vol/volA/lun1_exclude].Error [Socket "
                "connect error.]");
}

TEST_F(CloneDevices, MissingCloneLocationStopsBeforeAnyMove) {
    AddClone("lun1", "lun2");
    // The clone's location is checked before the source is moved. Otherwise the source would lie
    // aside with no clone known to take its place.
    job.SetMetadata(0, SM_MDT_CLONE_SNAP_UUID, "");
    EXPECT_EQ(1, job.Snap());
    EXPECT_EQ(0, Calls("LunRename"));
    EXPECT_EQ(HOST_ERR_SNAPSHOT_FAILED, job.Item(0).ErrorCode());
    EXPECT_NE(std::string::npos,
              job.Item(0).ErrorText().find("the clone UUID seems to be missing"));
}

TEST_F(CloneDevices, VolumeListFailureAfterTheMovesUndoesThem) {
    AddClone("lun1", "lun2");
    Add("svm1", "volB", "lun1");
    // The path "/vol" names neither a volume nor a LUN, so the volume list refuses it. By then the
    // clone device's LUNs have been moved and have to be moved back before the call returns.
    job.SetMetadata(1, SM_MDT_SNAP_UUID, "svm1|volB|GRP|/vol");
    EXPECT_EQ(1, job.Snap());
    EXPECT_EQ(original, LunPathsOf("svm1", "volA"));
    EXPECT_EQ(0, Calls("CreateOntapMultiSnap") + Calls("CreateOntapSnap"));
    EXPECT_EQ(1, CountLogged("Error:Unable to sort volume list."));
    EXPECT_EQ(1, CountLogged("Return code:[fail]."));
}

// The moves of each device are its own: a device whose LUNs cannot be moved back does not
// leave the other devices' LUNs moved.
TEST_F(CloneDevices, UndoGoesOnPastADeviceThatCannotBeMovedBack) {
    AddClone("lun1", "lun2");
    // Adds a second pair of LUNs, copied from the first LUN so that only path and contents differ.
    EditVolume("svm1", "volA", [](sim::Volume &v) {
        sim::Lun extra = v.luns.front();
        extra.path = "/vol/volA/src2";
        extra.contents = "src2";
        v.luns.push_back(extra);
        extra.path = "/vol/volA/clone2";
        extra.contents = "clone2";
        v.luns.push_back(extra);
    });
    AddClone("src2", "clone2");
    // Renames 1 to 4 move both devices; 5 is the first device's first move back, 6 its retry
    // on a connection of its own.
    sim::FailNth("LunRename", 5, 13, "injected");
    // Both tries for the first device have now failed, so its clone stays at lun1. The source
    // cannot return while that path is taken, and the undo goes on with src2 and clone2.
    sim::FailNth("LunRename", 6, 13, "injected again");
    EXPECT_EQ(1, job.Snap()) << "a LUN left moved fails the call";
    EXPECT_EQ((std::vector<std::string>{"/vol/volA/lun1_exclude", "/vol/volA/lun1",
                                        "/vol/volA/lun3", "/vol/volA/src2", "/vol/volA/clone2"}),
              LunPathsOf("svm1", "volA"));
    // The second device was snapped and put back, so it keeps its success, yet the call returns 1
    // and not 2 because of the first device.
    EXPECT_EQ((std::vector<int>{kFailed, kSnapped}), job.States());
    ExpectError(0, HOST_ERR_SNAPSHOT_FAILED,
                "Unable to rename [/vol/volA/lun1] to [/vol/volA/lun2].Error [injected again] LUN "
                "[/vol/volA/lun1] lies at [/vol/volA/lun1_exclude] and [/vol/volA/lun1] holds the "
                "clone LUN of [/vol/volA/lun2].");
    ExpectError(1, 0, "");
}

// A clone device whose location cannot be read back keeps its LUNs moved: the call fails.
TEST_F(CloneDevices, UnreadableLocationAtTheMoveBackFailsTheCall) {
    AddClone("lun1", "lun2");
    // A clean run first, only to count how often the location is read.
    EXPECT_EQ(0, job.Snap());
    // The move back reads the source's location, then the clone's: the last two reads.
    const int reads = job.Item(0).Script().Calls(hostsim::Op::GetSnapMetadata);
    // Removes the first run's snapshot, since the second run takes one of the same name.
    EditVolume("svm1", "volA", [](sim::Volume &v) { v.snapshots.clear(); });
    // Lets all reads but the last two through. With 8 reads in the clean run, for example, 6 are
    // answered as usual and the 7th, the source's location at the move back, fails.
    job.Item(0).Script().Push(hostsim::Op::GetSnapMetadata, hostsim::Answer::AsHost(), reads - 2);
    job.Item(0).Script().Push(hostsim::Op::GetSnapMetadata, hostsim::Answer::Fail());
    EXPECT_EQ(1, job.Snap());
    EXPECT_EQ(kFailed, job.Item(0).Status());
    EXPECT_EQ(
        (std::vector<std::string>{"/vol/volA/lun1_exclude", "/vol/volA/lun1", "/vol/volA/lun3"}),
        LunPathsOf("svm1", "volA"));
    EXPECT_NE(std::string::npos, job.Item(0).ErrorText().find("Unable to get the filer and volume"))
        << job.Item(0).ErrorText();
}

// The move back is tried once more on a connection of its own: one failed rename leaves
// nothing moved and the call succeeds.
TEST_F(CloneDevices, FailedMoveBackIsRetriedOnAConnectionOfItsOwn) {
    AddClone("lun1", "lun2");
    sim::FailNth("LunRename", 4, 13, "injected"); // the source's move back
    // Taken before the job as a baseline, because only the connections made by this job are to be
    // counted.
    const int connects = sim::ConnectCount("svm1");
    EXPECT_EQ(0, job.Snap());
    EXPECT_EQ(original, LunPathsOf("svm1", "volA"));
    // Four moves, of which the last failed, and one retry.
    EXPECT_EQ(5, Calls("LunRename"));
    EXPECT_EQ(connects + 3, sim::ConnectCount("svm1")) << "the moves', the snapshot's, the retry's";
    ExpectError(0, 0, "");
}

// The source's move back fails on both connections: the call fails and the device says that
// its source path holds no LUN.
TEST_F(CloneDevices, SourceLeftAsideFailsTheCallAndSaysWhereItLies) {
    AddClone("lun1", "lun2");
    sim::FailNth("LunRename", 4, 13, "injected");
    // Rename 3 has already returned the clone to lun2; only the source stays aside. This is the
    // reverse of the case where the clone still occupies the source path, and the text has to tell
    // the two apart.
    sim::FailNth("LunRename", 5, 13, "injected again");
    EXPECT_EQ(1, job.Snap());
    EXPECT_EQ(
        (std::vector<std::string>{"/vol/volA/lun1_exclude", "/vol/volA/lun2", "/vol/volA/lun3"}),
        LunPathsOf("svm1", "volA"));
    EXPECT_EQ(kFailed, job.Item(0).Status());
    ExpectError(0, HOST_ERR_SNAPSHOT_FAILED,
                "Unable to rename [/vol/volA/lun1_exclude] to [/vol/volA/lun1].Error [injected "
                "again] LUN [/vol/volA/lun1] lies at [/vol/volA/lun1_exclude] and [/vol/volA/lun1] "
                "holds no LUN; the clone LUN is back at [/vol/volA/lun2].");
}

// ---- Hyper-V snap backup jobs

class HyperV : public SnapDevices {
  protected:
    // Marks the devices present at the time of the call, so it belongs after the last Add.
    void HyperVJob() {
        for (std::size_t i = 0; i < static_cast<std::size_t>(job.Count()); ++i)
            job.Edit(i, [](hostsim::ItemData &d) { d.stateFlags |= SNAP_STATE_HYPERV_SNAP_JOB; });
    }
};

// Above version 8.2 a Hyper-V job clones each LUN and takes no volume snapshot. The devices still
// end as snapped, and an extra state flag records that a LUN clone stands in for the snapshot.
TEST_F(HyperV, AboveOntap82ClonesEachLunInsteadOfASnapshot) {
    Add("svm1", "volA", "lun1");
    Add("svm1", "volB", "lun2");
    HyperVJob();
    snaptest::SetVersion("cl1", 8, 3);
    EXPECT_EQ(0, job.Snap());
    EXPECT_EQ(0, Calls("CreateOntapMultiSnap") + Calls("CreateOntapSnap"));
    EXPECT_TRUE(SnapshotsOf("svm1", "volA").empty());
    EXPECT_EQ((std::vector<int>{kSnapped, kSnapped}), job.States());
    for (std::size_t i = 0; i < 2; ++i)
        EXPECT_EQ(SNAP_STATE_HYPERV_SNAP_JOB | SNAP_STATE_LUN_CLONE_INSTEAD_OF_SNAPSHOT,
                  job.Item(i).Data().stateFlags);
    const std::vector<std::string> volA = LunPathsOf("svm1", "volA");
    ASSERT_EQ(4u, volA.size());
    // The clone's name is the snapshot name, an underscore, the LUN path with its slashes turned
    // into underscores, and "_0". So /vol/volA/lun1 becomes _vol_volA_lun1, which explains the
    // double underscore.
    EXPECT_EQ("/vol/volA/GRP_1700000000__vol_volA_lun1_0", volA[3]);
    EXPECT_EQ("/vol/volB/GRP_1700000000__vol_volB_lun2_0", LunPathsOf("svm1", "volB")[3]);
}

TEST_F(HyperV, ExistingCloneIsNotUsed) {
    Add("svm1", "volA", "lun1");
    Add("svm1", "volA", "lun2");
    HyperVJob();
    bool existed = false;
    ManageONTAP ontap;
    snaptest::AimAt(ontap, "svm1");
    // Creates beforehand a LUN at the very path the job will work out for lun2's clone.
    ASSERT_EQ(1, ontap.CloneLunFromSnap("volA", "", "/vol/volA/lun2",
                                        "/vol/volA/GRP_1700000000__vol_volA_lun2_0", existed));
    // The clone already there fails its own device only; lun1 is cloned as usual, so the result is
    // partial.
    EXPECT_EQ(2, job.Snap());
    EXPECT_EQ((std::vector<int>{kSnapped, kFailed}), job.States());
    ExpectError(1, HOST_ERR_LUN_CLONE_FAILED,
                "LUN clone [/vol/volA/GRP_1700000000__vol_volA_lun2_0] already present on the "
                "file server. This lun clone cannot be used for HyperV snapbackup.");
}

// A failing clone call ends the file-server loop: the next file server is not touched, and
// its devices are told why.
TEST_F(HyperV, FailingCloneCallEndsTheFileServerLoop) {
    Add("svm1", "volA", "lun1");
    Add("svm2", "volD", "lun1");
    HyperVJob();
    sim::FailNext("CloneLunFromSnap", 13, "injected");
    EXPECT_EQ(1, job.Snap());
    EXPECT_EQ(1, Calls("CloneLunFromSnap"));
    EXPECT_EQ((std::vector<int>{kFailed, kFailed}), job.States());
    ExpectError(0, HOST_ERR_LUN_CLONE_FAILED,
                "Unable to clone LUN [/vol/volA/lun1] to "
                "[/vol/volA/GRP_1700000000__vol_volA_lun1_0].Error [injected]");
    ExpectError(1, HOST_ERR_SNAPSHOT_FAILED, kStoppedAtSvm1);
    // volD has two LUNs from the start, so a count of two means that none was added.
    EXPECT_EQ(2u, LunPathsOf("svm2", "volD").size()) << "no clone on svm2";
}

// A device whose location cannot be read again has no LUN to clone: no clone call is made
// for it, and the others are still cloned.
TEST_F(HyperV, DeviceWithoutALunPathMakesNoCloneCall) {
    Add("svm1", "volA", "lun1");
    Add("svm1", "volA", "lun2");
    HyperVJob();
    // The volume list reads the location; the clone step's read fails.
    job.Item(1).Script().Push(hostsim::Op::GetSnapMetadata, hostsim::Answer::AsHost());
    // Answers are used up in order: the first read passes, the second fails. The device gets
    // through the volume list and fails only when its LUN path is needed for the clone.
    job.Item(1).Script().Push(hostsim::Op::GetSnapMetadata, hostsim::Answer::Fail());
    EXPECT_EQ(2, job.Snap());
    EXPECT_EQ(1, Calls("CloneLunFromSnap"));
    EXPECT_EQ((std::vector<int>{kSnapped, kFailed}), job.States());
    ExpectError(1, HOST_ERR_SNAPSHOT_FAILED, "Failed to get lun path from the database.");
}

// Two cases in which a Hyper-V job still takes a volume snapshot: version 8.2 itself, which is not
// above the limit, and a newer version when the last device is a product-made clone.
TEST_F(HyperV, AtOntap82OrWhenTheLastDeviceIsACloneTheSnapshotIsTaken) {
    Add("svm1", "volA", "lun1");
    Add("svm1", "volA", "lun2");
    HyperVJob();
    snaptest::SetVersion("cl1", 8, 2);
    EXPECT_EQ(0, job.Snap());
    EXPECT_EQ(1u, SnapshotsOf("svm1", "volA").size());

    snaptest::SetVersion("cl1", 9, 8);
    // Clears the snapshot of the first case, so that the count of one below can only come from the
    // second run under the same name.
    EditVolume("svm1", "volA", [](sim::Volume &v) { v.snapshots.clear(); });
    job.Edit(1, [](hostsim::ItemData &d) { d.optionBits |= SNAP_OPT_PRODUCT_CLONE; });
    job.SetMetadata(1, SM_MDT_CLONE_SNAP_UUID, "svm1|volA|GRP_1700000000|/vol/volA/lun3");
    EXPECT_EQ(0, job.Snap());
    EXPECT_EQ(1u, SnapshotsOf("svm1", "volA").size());
    // Counted over both runs: neither case made a LUN clone.
    EXPECT_EQ(0, Calls("CloneLunFromSnap"));
}

// A 7-mode filer gets an ordinary volume snapshot even for a Hyper-V job.
TEST_F(HyperV, SevenModeTakesTheSnapshot) {
    Add("fas7", "vol9", "lun1");
    HyperVJob();
    EXPECT_EQ(0, job.Snap());
    EXPECT_EQ(1u, SnapshotsOf("fas7", "vol9").size());
}

} // namespace

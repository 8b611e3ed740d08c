// LUN reverts: the LUN restored in place and confirmed only when the host sees its device
// again, and how the failures of a LUN item end the call.
#include "host/HostVocabulary.h"
#include "kd/KdSleep.h"
#include "revert_test_world.h"
#include "sim/Faults.h"
#include "sim/Find.h"
#include "sim/HostDevices.h"
#include "snap_test_support.h"

#include <gtest/gtest.h>

namespace {

using namespace reverttest;

// Restores LUNs in place and checks that an item counts as reverted only after the host shows its
// device again. The work has two stages: the items are restored and brought online in order, then
// the bus is rescanned until the devices of the restored LUNs are found. A failure in the first
// stage ends the loop and, depending on the step that failed, skips the second. The tests tell how
// far a call came from the LUN contents, the item states and the number of bus refreshes. The last
// test fails the array calls of LUN and volume reverts one by one.
const int kReverted = KDSO::SNAP_STATUS_REVERTED;
const int kFailed = KDSO::SNAP_STATUS_REVERT_FAILED;
const int kUntouched = KDSO::SNAP_STATUS_SNAPPED;

// The snapshot is taken before the LUNs are changed, so "A1" and "A2" mean restored data and
// "changed ..." means the array was left alone.
class LunRevert : public ::testing::Test {
  protected:
    void SetUp() override {
        BuildRevertWorld();
        snap = TakeSnapshot("svm1", "volA");
        SetLunContents("svm1", "/vol/volA/lun1", "changed 1");
        SetLunContents("svm1", "/vol/volA/lun2", "changed 2");
    }
    // An empty device stands for the one the host really has for the LUN; a test passes its own to
    // make the recorded name differ from the one found.
    hostsim::SnapItem &AddLun(RevertJob &job, const std::string &lun,
                              const std::string &device = std::string()) {
        const std::string path = "/vol/volA/" + lun;
        return job.Add(device.empty() ? DeviceOf("svm1", path) : device, "svm1", "volA", snap,
                       path);
    }
    // Belongs to the world it was taken in: a test that builds the world again must take a new
    // snapshot and store its name here.
    std::string snap;
};

TEST_F(LunRevert, LunComesBackAndIsReportedOnceTheHostSeesItsDevice) {
    RevertJob job;
    const std::string device = DeviceOf("svm1", "/vol/volA/lun1");
    AddLun(job, "lun1");
    AddLun(job, "lun2");
    // Refreshes are compared as a difference, so scans made before the revert do not count.
    const int refreshes = BusRefreshes();
    EXPECT_EQ(0, job.Revert());
    EXPECT_EQ((std::vector<int>{kReverted, kReverted}), job.States());
    EXPECT_EQ("A1", LunContents("svm1", "/vol/volA/lun1"));
    EXPECT_EQ("A2", LunContents("svm1", "/vol/volA/lun2"));
    EXPECT_EQ(device, job[0].Data().sourceDevice) << "the device kept its name";
    EXPECT_EQ(refreshes + 1, BusRefreshes()) << "both devices were found in the first pass";
    EXPECT_EQ(1, Calls("IsInitiatorLoggedIn")) << "the initiators are detected once per array";
    // Held to the end of the test because refresh refers to an entry inside the world's own list.
    sim::Lock lock(sim::WorldMutex());
    const sim::BusRefresh &refresh = sim::TheWorld().hostDevices.refreshes.back();
    EXPECT_EQ(std::vector<std::string>{"iqn.1994-05.com.redhat:reverthost"}, refresh.initiators);
    EXPECT_TRUE(sim::FindLun(*sim::FindSystem(sim::TheWorld(), "svm1"), "/vol/volA/lun1")->online);
}

TEST_F(LunRevert, LunsBeforeANasItemAreConfirmedToo) {
    const std::string nasSnap = TakeSnapshot("svm1", "volN");
    RevertJob job;
    AddLun(job, "lun1");
    job.Add(NfsIdentifier("/vol/volN/data", "svm1"), "svm1", "volN", nasSnap, "/vol/volN/data");
    // The NAS item is last and needs no device, yet the LUN ahead of it still reaches kReverted,
    // so the search for devices is not tied to the last item's kind.
    EXPECT_EQ(0, job.Revert());
    EXPECT_EQ((std::vector<int>{kReverted, kReverted}), job.States());
}

TEST_F(LunRevert, SerialNumberFailuresMapToTheHostsCodes) {
    const struct {
        int arrayError;
        int code;
    } cases[] = {{34, HOST_ERR_SOCKET_CONNECT},
                 {33, HOST_ERR_AUTHENTICATION},
                 {2, HOST_ERR_ARRAY_NOT_REACHABLE},
                 {7, HOST_ERR_REVERT_FAILED}};
    // The rounds can share one world, since each stops before anything is restored.
    for (const auto &c : cases) {
        RevertJob job;
        AddLun(job, "lun1");
        AddLun(job, "lun2");
        // The fault is used up by lun1, and lun2 stays untouched because the call ends there, not
        // because its own serial number failed.
        sim::FailNext("GetLunSerialNumber", c.arrayError, "no serial");
        EXPECT_EQ(1, job.Revert()) << c.arrayError;
        EXPECT_EQ((std::vector<int>{kFailed, kUntouched}), job.States());
        EXPECT_EQ(c.code, job[0].ErrorCode()) << c.arrayError;
        EXPECT_EQ("Error:Unable to get serial number for path:[/vol/volA/lun1].",
                  job[0].ErrorText());
    }
    // Still the changed text after all four rounds: the serial number is fetched before the
    // restore, so failing to get it leaves the data as it was.
    EXPECT_EQ("changed 1", LunContents("svm1", "/vol/volA/lun1"));
}

TEST_F(LunRevert, FailedRestoreEndsTheLoopButItsDeviceIsStillWaitedFor) {
    RevertJob job;
    AddLun(job, "lun1");
    AddLun(job, "lun2");
    sim::FailNext("InPlaceFileRestoreFromSnap", 16, "no such file");
    const int refreshes = BusRefreshes();
    EXPECT_EQ(1, job.Revert());
    EXPECT_EQ((std::vector<int>{kFailed, kUntouched}), job.States());
    EXPECT_EQ(HOST_ERR_REVERT_FAILED, job[0].ErrorCode());
    EXPECT_EQ("Error:Unable to restore LUN:[/vol/volA/lun1] from snap:[" + snap +
                  "] on file server:[svm1].Error:[no such file]",
              job[0].ErrorText());
    // The LUN whose restore failed is still mapped, so one pass finds its device. Finding it does
    // not lift the item's failed state.
    EXPECT_EQ(refreshes + 1, BusRefreshes());
    EXPECT_EQ("changed 2", LunContents("svm1", "/vol/volA/lun2"));
}

TEST_F(LunRevert, LunThatCannotComeOnlineEndsTheCall) {
    RevertJob job;
    AddLun(job, "lun1");
    AddLun(job, "lun2");
    // The fault has to hit every call, as a single one would be made good by the second try.
    sim::FailEvery("MarkLunOnline", 13, "refused");
    const int refreshes = BusRefreshes();
    EXPECT_EQ(1, job.Revert());
    EXPECT_EQ(HOST_ERR_AFTER_REVERT_FAILED, job[0].ErrorCode());
    EXPECT_EQ("Error:Unable to mark LUN online:[/vol/volA/lun1] on file server:[svm1] after "
              "successful revert. Error:[refused]",
              job[0].ErrorText());
    EXPECT_EQ(2, Calls("MarkLunOnline")) << "tried once more";
    // No rescan here, unlike after a failed restore: a LUN that stays offline ends the call before
    // the search for devices.
    EXPECT_EQ(refreshes, BusRefreshes());
    // An item that was never reached gets a code and a text but keeps its snapped status, so an
    // error code alone does not mean that its revert was tried.
    EXPECT_EQ(HOST_ERR_REVERT_FAILED, job[1].ErrorCode());
    EXPECT_EQ("Not reverted: the revert stopped at item [1], whose revert failed.",
              job[1].ErrorText());
    EXPECT_EQ(kUntouched, job[1].Status());
    EXPECT_EQ("changed 2", LunContents("svm1", "/vol/volA/lun2"));
}

TEST_F(LunRevert, LunOfflineOnceIsTriedOnceMore) {
    RevertJob job;
    AddLun(job, "lun1");
    sim::FailNext("MarkLunOnline", 13, "busy");
    EXPECT_EQ(0, job.Revert());
    EXPECT_EQ(kReverted, job[0].Status());
    EXPECT_EQ(2, Calls("MarkLunOnline"));
    sim::Lock lock(sim::WorldMutex());
    EXPECT_TRUE(sim::FindLun(*sim::FindSystem(sim::TheWorld(), "svm1"), "/vol/volA/lun1")->online);
}

// LUNs restored before a later item's failure ends the call say so: their data is back, their
// device was not found again.
TEST_F(LunRevert, RestoredLunsBeforeAFailureEndingTheCallSayWhatHappened) {
    const struct {
        // The array call that fails for lun2, after the same call has passed for lun1.
        const char *failing;
        int code; // of the failing second item
    } cases[] = {{"GetLunSerialNumber", HOST_ERR_REVERT_FAILED},
                 {"MarkLunOnline", HOST_ERR_AFTER_REVERT_FAILED}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.failing);
        // The new world knows nothing of the snapshot taken in SetUp or of the previous round's
        // faults, so both snapshot and change are made again.
        BuildRevertWorld();
        snap = TakeSnapshot("svm1", "volA");
        SetLunContents("svm1", "/vol/volA/lun1", "changed 1");
        RevertJob job;
        AddLun(job, "lun1");
        AddLun(job, "lun2");
        // The first item's calls pass; its device is never looked for.
        sim::FailNth(c.failing, 2, 13, "refused");
        // Call 2 is lun2's first try to come online and call 3 its repeat; both must fail. The
        // serial number is asked once for each LUN, so one fault is enough there.
        if (std::string(c.failing) == "MarkLunOnline")
            sim::FailNth(c.failing, 3, 13, "refused");
        EXPECT_EQ(1, job.Revert());
        // lun1 counts as failed although its data is back, because its device was never confirmed.
        // That also makes the result 1: no item was reverted.
        EXPECT_EQ((std::vector<int>{kFailed, kFailed}), job.States());
        EXPECT_EQ("A1", LunContents("svm1", "/vol/volA/lun1"));
        EXPECT_EQ(HOST_ERR_AFTER_REVERT_FAILED, job[0].ErrorCode());
        // The 2 is the position, counted from one, of the item that stopped the call.
        EXPECT_EQ(RestoredBeforeTheStopText("/vol/volA/lun1", 2), job[0].ErrorText());
        EXPECT_EQ(c.code, job[1].ErrorCode());
    }
}

TEST_F(LunRevert, ADeviceFoundUnderANewNameIsRecorded) {
    RevertJob job;
    // The first item carries a name the host does not use for this LUN, so the name found replaces
    // it. The second differs from the found name only by its prefix and must keep its text as it
    // is.
    AddLun(job, "lun1", "/dev/mapper/known-before");
    AddLun(job, "lun2", "\\\\.\\" + DeviceOf("svm1", "/vol/volA/lun2"));
    EXPECT_EQ(0, job.Revert());
    EXPECT_EQ(DeviceOf("svm1", "/vol/volA/lun1"), job[0].Data().sourceDevice);
    EXPECT_EQ("\\\\.\\" + DeviceOf("svm1", "/vol/volA/lun2"), job[1].Data().sourceDevice)
        << "a Windows device prefix is no change";
}

TEST_F(LunRevert, ALunNeverSeenIsWaitedForAtLeastThreeMinutesAndPassesAsConfigured) {
    const struct {
        int setting;     // nMountVdsRetry, -1 absent
        int arrayConfig; // the first item's array's retry count, -1 absent
        int passes;      // -1: as many as three minutes take
    } cases[] = {{-1, -1, -1}, {50, -1, 50}, {-1, 45, 45}, {2, 45, -1}};
    // Both limits must be met before the wait ends. With a setting of 50 or an array count of 45
    // the passes outlast three minutes and are counted exactly. In the last case the setting 2
    // wins over the array's 45, but two passes are too short, so the time decides; fewer than 40
    // passes shows that 45 was not used.
    for (const auto &c : cases) {
        BuildRevertWorld();
        snap = TakeSnapshot("svm1", "volA");
        if (c.setting >= 0)
            snaptest::SetRegInt("nMountVdsRetry", c.setting);
        if (c.arrayConfig >= 0) {
            sim::Lock lock(sim::WorldMutex());
            for (sim::RegisteredArray &entry : sim::TheWorld().product.arrays)
                if (entry.name == "svm1")
                    entry.filerConfig["SMCONFIG_NAME_MOUNT_RETRY_COUNT"] = c.arrayConfig;
        }
        // Without a mapping the host cannot see the LUN. This comes after the snapshot, and the
        // restore brings back the contents but not the mapping, so each pass fails.
        EditVolume("svm1", "volA", [](sim::Volume &v) { v.luns[0].mappings.clear(); });
        RevertJob job;
        AddLun(job, "lun1", "/dev/sdz");
        const std::int64_t start = kdclock::NowMs();
        const int refreshes = BusRefreshes();
        EXPECT_EQ(1, job.Revert());
        EXPECT_EQ(kFailed, job[0].Status());
        EXPECT_EQ(HOST_ERR_AFTER_REVERT_FAILED, job[0].ErrorCode());
        EXPECT_EQ("Error:The data of LUN:[/vol/volA/lun1] was restored from its snapshot, but the "
                  "host did not show its device again; rescan the host and check the LUN.",
                  job[0].ErrorText());
        EXPECT_EQ("A1", LunContents("svm1", "/vol/volA/lun1"));
        // Three minutes in milliseconds, required in every case, however many passes are
        // configured.
        EXPECT_GE(kdclock::NowMs() - start, 180000);
        if (c.passes > 0)
            EXPECT_EQ(c.passes, BusRefreshes() - refreshes) << c.setting << " " << c.arrayConfig;
        else
            EXPECT_LT(BusRefreshes() - refreshes, 40) << c.setting << " " << c.arrayConfig;
    }
}

} // namespace

namespace {

// Each array call of a LUN revert and a volume revert failed in turn: what the host is told
// and what the array holds afterwards.
TEST(RevertFaults, EachArrayCallOfTheRevertFailedInTurn) {
    const struct {
        const char *method;
        // True reverts lun1 of volA, false the NFS source on volN.
        bool lun;
        int result;
        // Whether the array holds the snapshot's data afterwards; in this table that goes together
        // with a result of 0.
        bool dataBack;
    } cases[] = {
        {"OpenConnection", true, 0, true},      // the next call connects on demand
        {"IsInitiatorLoggedIn", true, 0, true}, // all of the host's initiators are used
        {"GetLunSerialNumber", true, 1, false},
        {"InPlaceFileRestoreFromSnap", true, 1, false},
        {"MarkLunOnline", true, 0, true},    // tried once more
        {"GetSnapList", false, 0, true},     // the create time comes from the name
        {"GetSnapShotList", false, 0, true}, // no reconcile metadata, a warning
        {"InPlaceVolumeRestoreFromSnap", false, 1, false},
    };
    for (const auto &c : cases) {
        // Built again for each case so that neither restored data nor an unused fault reaches the
        // next.
        BuildRevertWorld();
        const std::string system = "svm1";
        const std::string volume = c.lun ? "volA" : "volN";
        const std::string snap = TakeSnapshot(system, volume);
        RevertJob job;
        if (c.lun) {
            SetLunContents(system, "/vol/volA/lun1", "changed");
            job.Add(DeviceOf(system, "/vol/volA/lun1"), system, volume, snap, "/vol/volA/lun1");
        } else {
            SetFile(system, volume, "/data/f1", "changed");
            job.Add(NfsIdentifier("/vol/volN/data", system), system, volume, snap,
                    "/vol/volN/data");
        }
        // Set only after the snapshot and the change are made, so that no call of the preparation
        // can use it up.
        sim::FailNext(c.method, 13, "injected");
        EXPECT_EQ(c.result, job.Revert()) << c.method;
        EXPECT_EQ(c.result == 0 ? kReverted : kFailed, job[0].Status()) << c.method;
        const std::string now =
            c.lun ? LunContents(system, "/vol/volA/lun1") : FileOf(system, volume, "/data/f1");
        EXPECT_EQ(c.dataBack ? (c.lun ? "A1" : "n1") : "changed", now) << c.method;
        if (c.result != 0) {
            // A failed item must carry a code; which one is left to the tests above.
            EXPECT_NE(0, job[0].ErrorCode()) << c.method;
        }
    }
}

} // namespace

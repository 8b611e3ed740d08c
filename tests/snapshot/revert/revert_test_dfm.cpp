// Reverts through the management server of a secondary copy: which server operation runs,
// what the setting allows, how the job is waited for on the clock, and a LUN revert of a
// secondary snapshot from end to end.
#include "host/HostVocabulary.h"
#include "revert_test_world.h"
#include "sim/Builder.h"
#include "sim/Faults.h"
#include "sim/Find.h"
#include "snapshot/revert/RevertViaDfm.h"

#include <gtest/gtest.h>

namespace {

using namespace reverttest;

// Fixture for calling RevertViaDFM directly. The primary LUN is changed after its snapshot, and a
// secondary copy holds "A1", so the LUN's content shows whether the server put it back. Both
// management servers know the same backup, which lets a case choose either one.
class ServerRevert : public ::testing::Test {
  protected:
    void SetUp() override {
        BuildRevertWorld();
        snap = TakeSnapshot("svm1", "volA");
        SetLunContents("svm1", "/vol/volA/lun1", "changed");
        // The secondary copy of volA on svm2 holds the backed-up LUN in snapshot c1.
        sim::Builder b;
        // The LUN is added before the snapshot, so that c1 contains it.
        b.Cluster("cl1")
            .Vserver("svm2")
            .Volume("volAcopy")
            .Lun("lun1", sim::kGiB, "A1")
            .Snapshot("c1");
        const sim::BackupLocation copy{true, "svm2", "volAcopy", "c1", "/vol/volAcopy"};
        b.Ocum("ocum1").Backup(5, "ds1", copy);
        b.Dfm("dfm1").Backup(5, "ds1", copy);
        {
            // The member entry ties the primary path and snapshot to the backup just added. back()
            // needs a backup on every server in the world, so this must come after the two Backup
            // calls.
            sim::Lock lock(sim::WorldMutex());
            for (sim::ManagementServer &s : sim::TheWorld().servers)
                s.backups.back().members.push_back({"svm1:/vol/volA/lun1", snap, ""});
        }
    }

    // Any name other than ocum1 gets the credentials and the 7-mode type of dfm1. A further server
    // would need its own branch here.
    static _NAArrayNameAndCreds Server(const std::string &name) {
        _NAArrayNameAndCreds creds;
        creds.sArrayName = name;
        creds.sUserName = name == "ocum1" ? "ocum" : "dfm";
        creds.sPassword = name == "ocum1" ? "Ocum-Rv-Pass-4" : "Dfm-Rv-Pass-4";
        creds.eDFMType = name == "ocum1" ? DFM_TYPE_CMODE : DFM_TYPE_7MODE;
        return creds;
    }

    // Keeps everything but server and type fixed. Backup 5 and dataset ds1 must match those
    // registered in SetUp; svm1 with snap is the side to restore, svm2 with c1 the side to read
    // from.
    bool Revert(const std::string &server, ocrvt_type type, std::string &error) {
        return RevertViaDFM(Server(server), 77, 5, "ds1", "ss1", "ssn1", {"/vol/volA/lun1"}, "svm1",
                            snap, type, &util, error, "/vol/volA", "svm2", "volAcopy", "c1");
    }

    // Looks up the sleeps by their length, so waits of another duration do not enter the count.
    static int SleepsOfAPoll() {
        sim::Lock lock(sim::WorldMutex());
        return sim::TheWorld().clock.sleepsByMs[kDfmJobPollMs];
    }

    std::string snap;
    hostsim::OSUtil util{77};
};

// Files on the cluster-mode server need no setting; the other combinations in the table are
// refused without it. "TRUE", "y" and "Yes" all allow the revert, while "no" acts like an absent
// setting. On ocum1, files and a native volume go through DFMRestore3 and a volume or LUN through
// DFMRevert, which is also what dfm1 uses.
TEST_F(ServerRevert, OperationAndPermissionByServerKindAndRevertType) {
    const struct {
        const char *server;
        ocrvt_type type;
        const char *setting; // null: absent
        bool ok;
        const char *operation;
    } cases[] = {
        {"ocum1", OCRVT_FILES, nullptr, true, "DFMRestore3"},
        {"ocum1", OCRVT_NATIVE_VOLUME, nullptr, false, nullptr},
        {"ocum1", OCRVT_NATIVE_VOLUME, "TRUE", true, "DFMRestore3"},
        {"ocum1", OCRVT_VOLUME_OR_LUN, "y", true, "DFMRevert"},
        {"dfm1", OCRVT_FILES, nullptr, false, nullptr},
        {"dfm1", OCRVT_FILES, "no", false, nullptr},
        {"dfm1", OCRVT_FILES, "Yes", true, "DFMRevert"},
    };
    for (const auto &c : cases) {
        // Starts each case from a new world. The counts below are per case, and a case without a
        // setting may follow one that had it, as dfm1's first does after "y".
        SetUp();
        if (c.setting)
            SetAdditionalSetting("sNetAppAllowSecondaryRevert", c.setting);
        std::string error;
        EXPECT_EQ(c.ok, Revert(c.server, c.type, error)) << c.server << c.type;
        // Adding both counters shows that a permitted revert starts exactly one operation and a
        // refused one starts none.
        EXPECT_EQ(c.ok ? 1 : 0, Calls("DFMRestore3") + Calls("DFMRevert")) << c.server << c.type;
        if (c.operation) {
            EXPECT_EQ(1, Calls(c.operation)) << c.server << c.type;
        }
        if (c.ok)
            EXPECT_EQ("A1", LunContents("svm1", "/vol/volA/lun1")) << c.server << c.type;
        else
            EXPECT_EQ(0u, error.find("NetApp revert from a secondary snapshot is only supported"));
        sim::Lock lock(sim::WorldMutex());
        // Checked after refusals as well as successes: the count of live server objects must be
        // back at 0 on either way out.
        EXPECT_EQ(0, sim::TheWorld().counters.liveServers);
    }
}

TEST_F(ServerRevert, WaitsOnTheClockUntilTheJobEndsAndReportsItsFailure) {
    {
        sim::Lock lock(sim::WorldMutex());
        // With a poll interval P the job ends at 3P - 1. It is still running after sleeps to P and
        // 2P and is found finished at 3P, hence three sleeps.
        sim::FindServer(sim::TheWorld(), "ocum1")->jobMs = 3 * kDfmJobPollMs - 1;
    }
    std::string error;
    EXPECT_TRUE(Revert("ocum1", OCRVT_FILES, error)) << error;
    EXPECT_EQ(3, SleepsOfAPoll());

    // A job that cannot put the path back ends failed, with the server's text.
    EditVolume("svm2", "volAcopy", [](sim::Volume &v) { v.snapshots[0].luns.clear(); });
    EXPECT_FALSE(Revert("ocum1", OCRVT_FILES, error));
    EXPECT_NE(std::string::npos, error.find("holds nothing at [/lun1]")) << error;

    // Here the start of the operation fails, so there is no job to wait for and the server's text
    // is handed on unchanged.
    sim::FailNext("DFMRestore3", 88, "dataset gone");
    EXPECT_FALSE(Revert("ocum1", OCRVT_FILES, error));
    EXPECT_EQ("dataset gone", error);
}

TEST_F(ServerRevert, UnreachableServerFailsWithoutAJob) {
    {
        sim::Lock lock(sim::WorldMutex());
        // The connection fails before any operation is requested, so the error is the revert's own
        // message and not a text from the server.
        sim::FindServer(sim::TheWorld(), "ocum1")->reachable = false;
    }
    std::string error;
    EXPECT_FALSE(Revert("ocum1", OCRVT_FILES, error));
    EXPECT_EQ("Unable to connect to the management server [ocum1].", error);
    EXPECT_EQ(0, Calls("DFMRestore3"));
}

TEST_F(ServerRevert, SecondaryLunSnapshotIsRevertedByTheServerAndItsDeviceFound) {
    RevertJob job;
    hostsim::SnapItem &item =
        job.Add(DeviceOf("svm1", "/vol/volA/lun1"), "svm2", "volA", snap, "/vol/volA/lun1");
    item.Update([&](hostsim::ItemData &d) {
        d.metadata[SM_MDT_DFM_CONTROL_HOST_ID] = {"70"};
        d.metadata[SM_MDT_DFM_DATASET_ID] = {"ds1"};
        d.metadata[SM_MDT_DFM_STORAGE_SERVICE_ID] = {"ss1"};
        d.metadata[SM_MDT_DFM_STORAGE_SERVICE_NODE_ID] = {"ssn1"};
        // The two identifiers have the same form, system|volume|snapshot|path. This one names the
        // secondary copy on svm2, and the next names the primary place that the data returns to.
        d.metadata[SM_MDT_COPY_UUID] = {"svm2|volAcopy|c1|/vol/volAcopy/lun1"};
        d.metadata[SM_MDT_SNAP_UUID] = {"svm1|volA|" + snap + "|/vol/volA/lun1"};
    });
    // A LUN may come back from a secondary copy only with the setting.
    EXPECT_EQ(1, job.Revert());
    EXPECT_EQ(HOST_ERR_REVERT_FAILED, item.ErrorCode());
    EXPECT_NE(std::string::npos, item.ErrorText().find("only supported for cluster-mode files"));
    EXPECT_EQ("changed", LunContents("svm1", "/vol/volA/lun1"));

    // The same job runs again: the item that failed above is taken up once more and ends as
    // reverted. The single DFMRevert counted below covers both runs, so the refused one never
    // reached the server.
    SetAdditionalSetting("sNetAppAllowSecondaryRevert", "yes");
    EXPECT_EQ(0, job.Revert());
    EXPECT_EQ(KDSO::SNAP_STATUS_REVERTED, item.Status());
    EXPECT_EQ("A1", LunContents("svm1", "/vol/volA/lun1"));
    EXPECT_EQ(1, Calls("DFMRevert"));
    EXPECT_EQ(0, Calls("InPlaceFileRestoreFromSnap"));
}

TEST_F(ServerRevert, SecondaryNfsSnapshotRevertsThePrimaryPathFromTheCopy) {
    const std::string nasSnap = TakeSnapshot("svm1", "volN");
    SetFile("svm1", "volN", "/data/f1", "changed");
    sim::Builder b;
    b.Cluster("cl1").Vserver("svm2").Volume("volNcopy").File("/data/f1", "n1").Snapshot("c2");
    // Becomes the last backup of ocum1, behind number 5 from SetUp. The back() below depends on
    // that order to attach the member to this one.
    b.Ocum("ocum1").Backup(6, "ds2", {true, "svm2", "volNcopy", "c2", "/vol/volNcopy"});
    {
        sim::Lock lock(sim::WorldMutex());
        sim::FindServer(sim::TheWorld(), "ocum1")
            ->backups.back()
            .members.push_back({"svm1:/vol/volN/data", nasSnap, ""});
    }
    SetAdditionalSetting("sNetAppAllowSecondaryRevert", "true");
    RevertJob job;
    hostsim::SnapItem &item =
        job.Add(NfsIdentifier("/vol/volN/data", "svm1"), "svm2", "volN", nasSnap, "/vol/volN/data");
    item.Update([&](hostsim::ItemData &d) {
        d.metadata[SM_MDT_DFM_CONTROL_HOST_ID] = {"70"};
        d.metadata[SM_MDT_DFM_DATASET_ID] = {"ds2"};
        d.metadata[SM_MDT_DFM_STORAGE_SERVICE_ID] = {"ss1"};
        d.metadata[SM_MDT_DFM_STORAGE_SERVICE_NODE_ID] = {"ssn1"};
        d.metadata[SM_MDT_COPY_UUID] = {"svm2|volNcopy|c2|/vol/volNcopy/data"};
        d.metadata[SM_MDT_SNAP_UUID] = {"svm1|volN|" + nasSnap + "|/vol/volN/data"};
    });
    EXPECT_EQ(0, job.Revert());
    EXPECT_EQ(KDSO::SNAP_STATUS_REVERTED, item.Status());
    // The primary's own snapshot holds "n1" too, so the content alone does not tell where it came
    // from. The two call counts do: one server revert and no volume restore on the array.
    EXPECT_EQ("n1", FileOf("svm1", "volN", "/data/f1"));
    EXPECT_EQ(1, Calls("DFMRevert"));
    EXPECT_EQ(0, Calls("InPlaceVolumeRestoreFromSnap"));
}

} // namespace

// Reverts and restores of the array library: a volume back to a snapshot, one file, LUN or
// directory in place, the relationship operations around a 7-mode volume revert, and the
// management server's revert and restore jobs. Every test proves the outcome by the data.
#include "ontap/ManageONTAPDFM.h"
#include "sim/Baselines.h"
#include "sim/Builder.h"
#include "sim/Find.h"
#include "sim/World.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

namespace {

// svm1 (cluster c1): volume v1 (junction /v1) with file /d/a "one" and LUN l1 "lun-one";
// snapshots s1 (that data), s2 (after /d/a became "two", /d/b was made and l1 "lun-two") and
// s3 (nothing changed). Filer f7: volume src with /x "x1", snapshots b1, b2, b3; volume dst7
// and volume vault7, the destinations of a mirror (base b3) and a vault (base b3) of src.
void BuildWorld() {
    sim::ResetWorld();
    sim::Builder b;
    b.Cluster("c1")
        .Address("10.1.0.1")
        .Login("admin", "c1-Pass-9")
        .Vserver("svm1")
        .Login("vsadmin", "svm1-Pass-9")
        .Volume("v1")
        .Junction("/v1")
        .File("/d/a", "one")
        .Lun("l1", sim::kGiB, "lun-one")
        .Snapshot("s1");
    sim::AdvanceClock(1000);
    {
        sim::Lock lock(sim::WorldMutex());
        sim::Volume &v = b.CurrentVolume();
        v.files["/d/a"] = "two";
        v.files["/d/b"] = "new";
        v.luns.front().contents = "lun-two";
    }
    b.Snapshot("s2");
    sim::AdvanceClock(1000);
    b.Snapshot("s3");
    b.Filer("f7").Address("10.2.0.1").Login("root", "f7-Pass-9").Volume("src").File("/x", "x1");
    for (const char *name : {"b1", "b2", "b3"}) {
        sim::AdvanceClock(1000);
        b.Snapshot(name);
    }
    b.Volume("dst7");
    b.Volume("vault7");
    b.Relationship(3, {"f7", "src", ""}, {"f7", "dst7", ""}, "b3");
    b.Relationship(1, {"f7", "src", ""}, {"f7", "vault7", ""}, "b3");
    sim::Lock lock(sim::WorldMutex());
    for (sim::Relationship &r : sim::TheWorld().relationships) {
        std::string error;
        ASSERT_TRUE(sim::TransferSnapshotNow(sim::TheWorld(), r, "b1", error)) << error;
        ASSERT_TRUE(sim::TransferSnapshotNow(sim::TheWorld(), r, "b3", error)) << error;
    }
}

void Aim(ManageONTAP &ontap, const std::string &server, const std::string &login,
         const std::string &password) {
    ontap.SetConnectType(MONTAP_CONNECT_HTTP);
    ontap.SetFileServerName(server);
    ontap.SetLogin(login);
    ontap.SetPassword(password, false);
}

template <typename Read>
auto OnVolume(const std::string &system, const std::string &volume, Read read) {
    sim::Lock lock(sim::WorldMutex());
    sim::Vserver *unit = sim::FindSystem(sim::TheWorld(), system);
    return read(*sim::FindVolume(*unit, volume));
}

std::vector<std::string> SnapshotNames(const std::string &system, const std::string &volume) {
    return OnVolume(system, volume, [](sim::Volume &v) {
        std::vector<std::string> names;
        for (const sim::Snapshot &s : v.snapshots)
            names.push_back(s.name);
        return names;
    });
}

sim::Relationship RelationshipTo(const std::string &volume) {
    sim::Lock lock(sim::WorldMutex());
    return *sim::FindRelationshipTo(sim::TheWorld(), "f7", "/vol/" + volume);
}

bool Usable(const std::string &volume) {
    sim::Lock lock(sim::WorldMutex());
    return sim::HasCommonBase(sim::TheWorld(), RelationshipTo(volume));
}

class OntapRevert : public ::testing::Test {
  protected:
    void SetUp() override {
        BuildWorld();
        Aim(svm, "svm1", "vsadmin", "svm1-Pass-9");
        Aim(filer, "f7", "root", "f7-Pass-9");
    }
    ManageONTAP svm{3};
    ManageONTAP filer{3};
};

TEST_F(OntapRevert, VolumeRevertBringsTheDataBackAndDeletesEveryLaterSnapshot) {
    svm.SetVolume("/vol/v1");
    std::vector<SnapInfo_t> listed;
    ASSERT_EQ(1, svm.GetSnapList(listed));
    ASSERT_EQ(3u, listed.size());
    EXPECT_EQ("s2", listed[1].sName);
    EXPECT_LT(listed[0].llCreateTime, listed[1].llCreateTime);

    ASSERT_EQ(1, svm.InPlaceVolumeRestoreFromSnap("/v1", "s1", false));
    EXPECT_EQ(std::vector<std::string>{"s1"}, SnapshotNames("svm1", "v1"));
    OnVolume("svm1", "v1", [](sim::Volume &v) {
        EXPECT_EQ((sim::FileTree{{"/d/a", "one"}}), v.files);
        EXPECT_EQ("lun-one", v.luns.at(0).contents);
        return 0;
    });
}

TEST_F(OntapRevert, VolumeRevertRefusals) {
    struct Case {
        const char *snapshot;
        std::function<void(sim::Volume &)> edit;
        int error;
    } cases[] = {
        {"nosuch", [](sim::Volume &) {}, MO_ERR_NOT_FOUND},
        {"s1",
         [](sim::Volume &v) {
             v.snapshots[2].owners.push_back({sim::SnapshotOwnerKind::LunClone, "c"});
         },
         MO_ERR_SNAPSHOT_BUSY},
        {"s1", [](sim::Volume &v) { v.root = true; }, MO_ERR_INVALID_ARGUMENT},
        {"s1", [](sim::Volume &v) { v.state = sim::VolumeState::Offline; }, MO_ERR_VOLUME_OFFLINE},
        // A newer relationship base: the array does not restore over it (no force).
        {"s1",
         [](sim::Volume &v) {
             v.snapshots[2].owners.push_back({sim::SnapshotOwnerKind::SnapMirror, "r"});
         },
         MO_ERR_SNAPSHOT_BUSY},
        {"s1",
         [](sim::Volume &v) {
             v.snapshots[1].owners.push_back({sim::SnapshotOwnerKind::SnapVault, "r"});
         },
         MO_ERR_SNAPSHOT_BUSY},
    };
    for (const Case &c : cases) {
        BuildWorld();
        OnVolume("svm1", "v1", [&](sim::Volume &v) {
            c.edit(v);
            return 0;
        });
        ManageONTAP ontap(3);
        Aim(ontap, "svm1", "vsadmin", "svm1-Pass-9");
        EXPECT_EQ(0, ontap.InPlaceVolumeRestoreFromSnap("/vol/v1", c.snapshot, false)) << c.error;
        EXPECT_EQ(c.error, ontap.GetLastError());
        EXPECT_EQ(3u, SnapshotNames("svm1", "v1").size()) << c.error;
        EXPECT_EQ("two", OnVolume("svm1", "v1", [](sim::Volume &v) { return v.files["/d/a"]; }));
    }
    // A relationship base older than the snapshot reverted to does not hold the revert.
    BuildWorld();
    OnVolume("svm1", "v1", [](sim::Volume &v) {
        v.root = true;
        v.snapshots[0].owners.push_back({sim::SnapshotOwnerKind::SnapMirror, "r"});
        return 0;
    });
    EXPECT_EQ(1, svm.InPlaceVolumeRestoreFromSnap("/vol/v1", "s2", true));
}

TEST_F(OntapRevert, SingleFileAndLunRestoresRefuseADirectory) {
    ASSERT_EQ(1, svm.InPlaceFileRestoreFromSnap("/v1/d/a", "s1", false, ""));
    EXPECT_EQ("one", OnVolume("svm1", "v1", [](sim::Volume &v) { return v.files["/d/a"]; }));
    EXPECT_EQ("new", OnVolume("svm1", "v1", [](sim::Volume &v) { return v.files["/d/b"]; }));

    std::string serial;
    ASSERT_EQ(1, svm.GetLunSerialNumber("/vol/v1/l1", serial));
    EXPECT_EQ(12u, serial.size());
    ASSERT_EQ(1, svm.InPlaceFileRestoreFromSnap("/vol/v1/l1", "s1", true, ""));
    OnVolume("svm1", "v1", [&](sim::Volume &v) {
        EXPECT_EQ("lun-one", v.luns[0].contents);
        EXPECT_EQ(serial, v.luns[0].serial);
        EXPECT_FALSE(v.luns[0].online);
        return 0;
    });
    bool wasOnline = true;
    ASSERT_EQ(1, svm.MarkLunOnline("/vol/v1/l1", wasOnline));
    EXPECT_FALSE(wasOnline);
    EXPECT_TRUE(OnVolume("svm1", "v1", [](sim::Volume &v) { return v.luns[0].online; }));

    // A directory is refused, as ONTAP restores single files and LUNs only: nothing changes.
    EXPECT_EQ(0, svm.InPlaceFileRestoreFromSnap("/vol/v1/d", "s1", false, ""));
    EXPECT_EQ(MO_ERR_INVALID_ARGUMENT, svm.GetLastError());
    EXPECT_EQ(1u, OnVolume("svm1", "v1", [](sim::Volume &v) { return v.files.count("/d/b"); }));

    EXPECT_EQ(0, svm.InPlaceFileRestoreFromSnap("/vol/v1/none", "s1", false, ""));
    EXPECT_EQ(MO_ERR_NOT_FOUND, svm.GetLastError());
    EXPECT_EQ(0, svm.InPlaceFileRestoreFromSnap("/vol/v1/d/a", "nosuch", false, ""));
    EXPECT_EQ(0, svm.GetLunSerialNumber("/vol/v1/none", serial));
    EXPECT_EQ(MO_ERR_NOT_FOUND, svm.GetLastError());
}

TEST_F(OntapRevert, ARefusedSingleFileRestoreLeavesTheVolumeAlone) {
    // s4 holds directory /lq with LUN lq/l2 ("lq-lun") only; made after it: /lq/note,
    // /newdir/a.txt and the LUN's contents "lq-lun-later".
    sim::Builder()
        .Cluster("c1")
        .Vserver("svm1")
        .Volume("v1")
        .Lun("lq/l2", sim::kGiB, "lq-lun")
        .Snapshot("s4")
        .File("/lq/note", "kept")
        .File("/newdir/a.txt", "live");
    OnVolume("svm1", "v1", [](sim::Volume &v) {
        for (sim::Lun &lun : v.luns)
            if (lun.path == "/vol/v1/lq/l2")
                lun.contents = "lq-lun-later";
        return 0;
    });
    const auto files = [] {
        return OnVolume("svm1", "v1", [](sim::Volume &v) { return v.files; });
    };
    const auto luns = [] {
        return OnVolume("svm1", "v1", [](sim::Volume &v) {
            std::vector<std::string> listed;
            for (const sim::Lun &lun : v.luns)
                listed.push_back(lun.path + "=" + lun.contents + (lun.online ? "+" : "-"));
            return listed;
        });
    };
    const sim::FileTree filesBefore = files();
    const std::vector<std::string> lunsBefore = luns();
    struct Case {
        const char *path;
        const char *snapshot;
        int error;
    } cases[] = {
        {"/vol/v1/newdir", "s1", MO_ERR_NOT_FOUND},       // not in the snapshot at all
        {"/vol/v1/newdir", "s4", MO_ERR_NOT_FOUND},       //
        {"/vol/v1/lq", "s4", MO_ERR_INVALID_ARGUMENT},    // a directory holding only a LUN
        {"/v1/lq", "s4", MO_ERR_INVALID_ARGUMENT},        // the same by its junction path
        {"/vol/v1/d", "s2", MO_ERR_INVALID_ARGUMENT},     // a directory holding files
        {"/vol/v1/lq/none", "s4", MO_ERR_NOT_FOUND},      //
        {"/vol/v1/newdir/a.txt", "s4", MO_ERR_NOT_FOUND}, // a file made after the snapshot
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.path) + "@" + c.snapshot);
        EXPECT_EQ(0, svm.InPlaceFileRestoreFromSnap(c.path, c.snapshot, false, ""));
        EXPECT_EQ(c.error, svm.GetLastError());
        EXPECT_EQ(filesBefore, files());
        EXPECT_EQ(lunsBefore, luns());
    }
    // The LUN below the directory is restored by its own path: its contents come back from s4
    // and it is left offline; no file and no other LUN changes.
    std::vector<std::string> lunsRestored = lunsBefore;
    const auto l2 =
        std::find(lunsRestored.begin(), lunsRestored.end(), "/vol/v1/lq/l2=lq-lun-later+");
    ASSERT_NE(lunsRestored.end(), l2);
    *l2 = "/vol/v1/lq/l2=lq-lun-";
    ASSERT_EQ(1, svm.InPlaceFileRestoreFromSnap("/vol/v1/lq/l2", "s4", false, ""));
    EXPECT_EQ(filesBefore, files());
    EXPECT_EQ(lunsRestored, luns());
}

TEST_F(OntapRevert, RevertOverNewerRelationshipBasesIsRefused) {
    std::vector<SVSMRelationshipInfo> relationships;
    ASSERT_EQ(1, filer.GetVaultMirrorRelationsInfo(relationships, "src"));
    ASSERT_EQ(2u, relationships.size());
    EXPECT_EQ("/vol/src", relationships[0].sSrcPath);
    EXPECT_EQ("/vol/dst7", relationships[0].sDstPath);
    EXPECT_EQ(RELATIONSHIP_TYPE_MIRROR, relationships[0].eRelationshipType);
    EXPECT_EQ("b3", relationships[0].sBaseSnapshot);
    EXPECT_EQ(0, relationships[0].iFlags);
    EXPECT_EQ(RELATIONSHIP_TYPE_VAULT, relationships[1].eRelationshipType);
    ASSERT_TRUE(Usable("dst7") && Usable("vault7"));

    EXPECT_EQ(0, filer.InPlaceVolumeRestoreFromSnap("src", "b1", false));
    EXPECT_EQ(MO_ERR_SNAPSHOT_BUSY, filer.GetLastError());
    EXPECT_EQ((std::vector<std::string>{"b1", "b2", "b3"}), SnapshotNames("f7", "src"));
    EXPECT_TRUE(Usable("dst7") && Usable("vault7"));
    // The mirror broken off no longer holds it; the vault, whose base is still b3, does.
    ASSERT_EQ(1, filer.SMBreakRelationship("f7", "/vol/dst7"));
    EXPECT_EQ(0, filer.InPlaceVolumeRestoreFromSnap("src", "b1", false));
    std::string text;
    filer.GetLastError(text);
    EXPECT_NE(std::string::npos, text.find(RelationshipTo("vault7").id)) << text;
    EXPECT_EQ((std::vector<std::string>{"b1", "b2", "b3"}), SnapshotNames("f7", "src"));

    EXPECT_EQ(0, svm.GetVaultMirrorRelationsInfo(relationships, "v1"));
    EXPECT_EQ(MO_ERR_NOT_SUPPORTED, svm.GetLastError());
}

TEST_F(OntapRevert, ShiftedBaselinesSurviveTheRevert) {
    ASSERT_EQ(1, filer.SVSecondarySnapTransfer("/vol/vault7", "b2"));
    EXPECT_EQ("b2", RelationshipTo("vault7").baseSnapshot);
    ASSERT_EQ(1, filer.SMBreakRelationship("f7", "/vol/dst7"));
    EXPECT_EQ("broken-off", RelationshipTo("dst7").mirrorState);
    EXPECT_EQ(0, filer.SMBreakRelationship("f7", "/vol/dst7"));

    ASSERT_EQ(1, filer.InPlaceVolumeRestoreFromSnap("src", "b2", false));
    EXPECT_TRUE(Usable("vault7"));

    EXPECT_EQ(0, filer.SMResyncRelationship("f7", "/vol/dst7", "f7", "/vol/other"));
    EXPECT_EQ(MO_ERR_INVALID_ARGUMENT, filer.GetLastError());
    // dst7 holds b1 and b3; b1 is the newest snapshot it shares with the reverted source.
    ASSERT_EQ(1, filer.SMResyncRelationship("f7", "/vol/dst7", "f7", "/vol/src"));
    const sim::Relationship mirror = RelationshipTo("dst7");
    EXPECT_EQ("snapmirrored", mirror.mirrorState);
    EXPECT_EQ("b1", mirror.baseSnapshot);
    EXPECT_TRUE(Usable("dst7"));
    EXPECT_EQ(std::vector<std::string>{"b1"}, SnapshotNames("f7", "dst7"));

    EXPECT_EQ(0, filer.SVSecondarySnapTransfer("/vol/dst7", "b1"));
    EXPECT_EQ(MO_ERR_NOT_FOUND, filer.GetLastError());
}

TEST(OntapServerRevert, JobsPutPathsBackFromTheSecondaryCopyWhenTheyEnd) {
    BuildWorld();
    sim::Builder b;
    // The secondary copy of v1 on svm2 holds /d/a "one" in snapshot c1.
    b.Cluster("c1")
        .Vserver("svm2")
        .Volume("v1copy")
        .File("/d/a", "one")
        .Lun("l1", sim::kGiB, "lun-one")
        .Snapshot("c1");
    b.Ocum("ocum1")
        .Address("10.4.0.1")
        .Login("ocum", "ocum-Pass-9")
        .HostName("svm1", "svm1.dom")
        .Backup(5, "ds1", {true, "svm2", "v1copy", "c1", "/v1copy"});
    eDFMType kind = DFM_TYPE_NONE;
    std::unique_ptr<ManageONTAPDFMBase> server(
        ManageONTAPDFMBase::getInstance("ocum1", "ocum", "ocum-Pass-9", 3, kind));
    ASSERT_TRUE(server);
    auto *cmode = dynamic_cast<ManageONTAPDFMCMode *>(server.get());
    ASSERT_TRUE(cmode);

    RestorePathInfoDfm restore;
    restore.stPath.sHostName = "svm1.dom";
    restore.stPath.sPath = "/v1/d/a";
    restore.stPath.sDstHostName = "svm2";
    restore.stPath.sDstVolume = "v1copy";
    restore.stPath.sDstSnapName = "c1";
    std::string job;
    ASSERT_EQ(1, cmode->DFMRestore3(job, -1, "ds1", {restore}, "", "", false, false, true, false));
    int status = 0;
    std::string text;
    ASSERT_EQ(1, server->DFMGetJobStatus(job, status, text));
    EXPECT_EQ(3, status);
    EXPECT_EQ("two", OnVolume("svm1", "v1", [](sim::Volume &v) { return v.files["/d/a"]; }));
    sim::AdvanceClock(60000);
    ASSERT_EQ(1, server->DFMGetJobStatus(job, status, text));
    EXPECT_EQ(7, status);
    EXPECT_EQ("one", OnVolume("svm1", "v1", [](sim::Volume &v) { return v.files["/d/a"]; }));

    // The revert of a LUN from backup 5's location; a path the copy lacks fails the job.
    PathInfoDfm lun;
    lun.sHostName = "svm1.dom";
    lun.sPath = "/vol/v1/l1";
    PathInfoDfm missing = lun;
    missing.sPath = "/vol/v1/none";
    ASSERT_EQ(1, server->DFMRevert(job, 5, "ds1", {lun, missing}, "", "", 0, 0));
    sim::AdvanceClock(60000);
    ASSERT_EQ(1, server->DFMGetJobStatus(job, status, text));
    EXPECT_EQ(2, status);
    EXPECT_NE(std::string::npos, text.find("/none"));
    EXPECT_EQ("lun-one", OnVolume("svm1", "v1", [](sim::Volume &v) { return v.luns[0].contents; }));

    EXPECT_EQ(0, server->DFMRevert(job, 6, "ds1", {lun}, "", "", 0, 0));
    EXPECT_EQ(MO_ERR_NOT_FOUND_ON_SERVER, server->GetOntap().GetLastError());
    EXPECT_EQ(0, server->DFMRevert(job, 5, "ds1", {}, "", "", 0, 0));
    EXPECT_EQ(MO_ERR_INVALID_ARGUMENT, server->GetOntap().GetLastError());
}

} // namespace

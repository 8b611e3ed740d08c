// NFS mounts of snapshots on a 7-mode DFM secondary copy: the management server restores the
// qtree holding the primary's non-qtree data into the root of the clone before it is exported.
#include "mount_test_world.h"

#include "host/HostVocabulary.h"
#include "hostsim/OSUtil.h"
#include "hostsim/SnapItem.h"
#include "kd/KdSleep.h"
#include "sim/Builder.h"
#include "sim/Counters.h"
#include "sim/Faults.h"
#include "sim/Find.h"
#include "sim/World.h"
#include "snapshot/mount/MapSnaps.h"
#include "snapshot/mount/MountCall.h"
#include "snapshot/mount/MountSecondaryLayout.h"

#include <gtest/gtest.h>

namespace {

//   pri   7-mode filer, registered 13: the primary, volume privol
//   sec   7-mode filer, registered 14: the mirror of the vault, volume secvol with snapA; its
//         qtree pri_root holds privol's non-qtree data
//   dfm1  DFM server, registered 50: dataset 77 (nodes 1 "Primary data", 2 "Backup",
//         3 "Mirror"), backup 12 on node 3 at sec:secvol:snapA
void BuildDfmSecondaryWorld(int status = 7) {
    sim::Builder builder;
    // Each Filer call starts a new system, and the calls after it apply to that one. The snapshot
    // is taken last so that it holds both files.
    builder.Filer("pri")
        .Login("root", "Pri-Pass-1")
        .Register(13)
        .Volume("privol")
        .Filer("sec")
        .Login("root", "Sec-Pass-2")
        .Register(14)
        .Volume("secvol")
        .File("/pri_root/top.txt", "non-qtree data")
        .File("/q1/data", "backed up")
        .Snapshot("snapA");
    // The server is added with a single backup. The block below then edits that entry, the last in
    // the list, to place it on the mirror node.
    mounttest::AddDfmServer(
        builder, sim::BackupLocation{true, "sec", "secvol", "snapA", "/vol/secvol/q1"}, 50);
    sim::Lock lock(sim::WorldMutex());
    sim::BackupInstance &backup = builder.CurrentServer().backups.back();
    backup.nodeId = 3;
    backup.nodeName = "Mirror";
    // Each member pairs a primary path, its snapshot and the secondary path. The "-" in the first
    // stands for privol's data outside any qtree, kept in pri_root; the second is an ordinary
    // qtree. The restore step depends on the first one.
    backup.members = {{"pri:/privol/-", "snapA", "sec:/vol/secvol/pri_root"},
                      {"pri:/vol/privol/q1", "snapA", "sec:/vol/secvol/q1"}};
    // Any status but 7 makes the job last an hour, 3,600,000 ms, which is longer than the longest
    // wait tested, 10 minutes.
    if (status != 7)
        builder.CurrentServer().jobMs = 60LL * 60 * 1000;
}

// The item as recorded at backup. Its metadata has to agree with the world built above: backup 12
// of dataset 77 on server 50, the copy on sec and the source on pri. Changing one of these names
// or numbers on one side only breaks the look-up.
hostsim::ItemData DfmItem() {
    hostsim::ItemData data;
    data.sourceDevice = "{lunuuid:\\/vol\\/privol\\/q1,type:nfs,targethostname:pri}";
    data.arrayName = "sec";
    data.values[KDSO::GET_VALUE_VOLSNAP_OP_SOURCE] = 0;
    data.metadata = {{SM_MDT_EXT_BACKUP_INSTANCE, {"12"}},
                     {SM_MDT_DFM_DATASET_ID, {"77"}},
                     {SM_MDT_DFM_CONTROL_HOST_ID, {"50"}},
                     {SM_MDT_COPY_UUID, {"sec|secvol|snapA|/vol/secvol/q1"}},
                     {SM_MDT_SNAP_UUID, {"pri|privol|snapA|/vol/privol/q1"}}};
    return data;
}

// Writes straight into the simulated world's settings, so the loops below call it after ResetWorld
// and before the mount.
void SetSetting(const std::string &name, const std::string &value) {
    sim::Lock lock(sim::WorldMutex());
    sim::TheWorld().settings.values[{"~Quillmark", name}] = value;
}

// A copy of the files of a volume on sec, taken under the lock. An unknown volume gives an empty
// tree, so a count of 0 does not prove that the volume exists.
sim::FileTree FilesOf(const std::string &volume) {
    sim::Lock lock(sim::WorldMutex());
    const sim::Volume *found = sim::FindVolume(*sim::FindSystem(sim::TheWorld(), "sec"), volume);
    return found ? found->files : sim::FileTree();
}

// Calls the mount's entry point with a job of one item, so the result is 0 when it is mounted and
// 1 when it is not.
int Mount(hostsim::SnapItem &item) {
    hostsim::OSUtil util(77);
    KDSO::SnapInfo *items[] = {&item};
    return kdso_mapSnaps(items, 1, &util);
}

// The file top.txt lies in the qtree pri_root on the secondary. Finding it at the clone's root
// shows that the restore moved it up one level, to where the primary has it.
TEST(MountDfmSecondary, RestoresTheNonQtreeDataIntoTheCloneRootThenExportsIt) {
    BuildDfmSecondaryWorld();
    hostsim::SnapItem item(DfmItem());
    const std::int64_t start = kdclock::NowMs();
    ASSERT_EQ(0, Mount(item)) << item.ErrorText();
    EXPECT_EQ(KDSO::SNAP_STATUS_MAPPED, item.Status());
    const std::vector<std::string> clones = mounttest::CloneVolumesOf("sec");
    ASSERT_EQ(1u, clones.size());
    const sim::FileTree files = FilesOf(clones.front());
    ASSERT_EQ(1u, files.count("/top.txt"));
    EXPECT_EQ("non-qtree data", files.at("/top.txt"));
    EXPECT_EQ(0u, FilesOf("secvol").count("/top.txt")) << "the secondary itself is untouched";
    EXPECT_EQ(1, sim::CallCount("DFMRestore"));
    // One query while the job runs, one a minute later when it has ended.
    EXPECT_EQ(2, sim::CallCount("DFMGetJobStatus"));
    // Time is the simulated clock's, so the minute between the two status queries is exact and
    // costs no real time.
    EXPECT_EQ(60000, kdclock::NowMs() - start);
}

// The comparison is exact about case: "yes" in lower case does not restore, while "y", "Yes" and
// "YES" do. An empty value counts as yes. The item is mounted either way; the setting decides only
// about the restore.
TEST(MountDfmSecondary, OnlyTheYesFormsOfTheRestoreSettingRestore) {
    const std::pair<const char *, int> cases[] = {{"Y", 1}, {"y", 1},   {"Yes", 1}, {"YES", 1},
                                                  {"", 1},  {"yes", 0}, {"N", 0}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.first);
        // A new world for each value starts the call counts at zero, so the expected count is that
        // of one mount.
        sim::ResetWorld();
        BuildDfmSecondaryWorld();
        SetSetting("sRestoreNonQtreeDataToRootOfSecondaryVolume", c.first);
        hostsim::SnapItem item(DfmItem());
        ASSERT_EQ(0, Mount(item)) << item.ErrorText();
        EXPECT_EQ(KDSO::SNAP_STATUS_MAPPED, item.Status());
        EXPECT_EQ(c.second, sim::CallCount("DFMRestore"));
    }
}

TEST(MountDfmSecondary, RestoreJobOutlastingTheWaitFailsTheItem) {
    struct Case {
        const char *minutes; // nSecondaryCopyMountWaitTimeMinutes, or null
        std::int64_t waitedMs;
    };
    // Five minutes is both the default and the least wait: a setting of 2 still waits 300,000 ms,
    // while 10 raises it to 600,000 ms.
    const Case cases[] = {{nullptr, 5 * 60000}, {"2", 5 * 60000}, {"10", 10 * 60000}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.minutes ? c.minutes : "default");
        sim::ResetWorld();
        // Status 3 gives the hour-long job, so every one of these waits runs out first.
        BuildDfmSecondaryWorld(3);
        if (c.minutes)
            SetSetting("nSecondaryCopyMountWaitTimeMinutes", c.minutes);
        hostsim::SnapItem item(DfmItem());
        const std::int64_t start = kdclock::NowMs();
        EXPECT_EQ(1, Mount(item));
        EXPECT_EQ(HOST_ERR_DFM_JOB_FAILED, item.ErrorCode()) << item.ErrorText();
        EXPECT_NE(std::string::npos, item.ErrorText().find(":Timed out while waiting"))
            << item.ErrorText();
        EXPECT_EQ(c.waitedMs, kdclock::NowMs() - start);
        // The item fails before the export is made, so the host is never offered a clone whose
        // root lacks the restored data.
        EXPECT_EQ(0, sim::CallCount("CreateNfsExport"));
    }
}

// The calls of the mount's server walk that fail the item; "last" fails the method's last
// call of a successful mount (the earlier ones locate the snapshot).
TEST(MountDfmSecondary, EachFailingServerStepFailsTheItemBeforeTheExport) {
    struct Case {
        const char *method;
        bool last;
        const char *text;
    };
    // The first two methods are also called while the snapshot is located, so failing their first
    // call would test another step. The row without a method lets every call succeed and has the
    // job itself end badly.
    const Case cases[] = {
        {"DFMBackupInstanceList", true,
         "Error:Unable to get the backup instance information for "
         "dataset [77] Backup instance [12]"},
        {"DFMDatasetList", true, "Unable to get dataset information for dataset [77]"},
        {"DFMRestore", false, "Error:Unable to restore qtree [sec:/vol/secvol/pri_root]"},
        {"DFMGetJobStatus", false, "Failed to Check DFM Job status for JobID ["},
        {nullptr, false,
         "Restore of secondary qtree [sec:/vol/secvol/pri_root] to secondary "
         "volume ["},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.method ? c.method : "job ends with status 2");
        int nth = 1;
        if (c.last) {
            // A clean mount in a world of its own counts the calls. If it makes three, nth becomes
            // 3 and the third call is refused in the real run. The world is reset afterwards so
            // that counting starts again from zero.
            sim::ResetWorld();
            BuildDfmSecondaryWorld();
            hostsim::SnapItem probe(DfmItem());
            ASSERT_EQ(0, Mount(probe));
            nth = sim::CallCount(c.method);
        }
        sim::ResetWorld();
        BuildDfmSecondaryWorld();
        if (c.method) {
            sim::FailNth(c.method, nth, MO_ERR_NOT_FOUND_ON_SERVER, "refused by the server");
        } else {
            sim::Lock lock(sim::WorldMutex());
            // The server answers each query normally and reports a job that ended with status 2,
            // so the mount has to judge the status and not just the call's result.
            sim::FindServer(sim::TheWorld(), "dfm1")->jobFinalStatus = 2;
        }
        hostsim::SnapItem item(DfmItem());
        EXPECT_EQ(1, Mount(item));
        EXPECT_EQ(HOST_ERR_DFM_JOB_FAILED, item.ErrorCode()) << item.ErrorText();
        EXPECT_NE(std::string::npos, item.ErrorText().find(c.text)) << item.ErrorText();
        EXPECT_EQ(0, sim::CallCount("CreateNfsExport"));
    }
}

// ---- the step itself, called as the volume-clone step calls it

_NAArrayNameAndCreds Creds(const std::string &name, const std::string &login,
                           const std::string &password) {
    _NAArrayNameAndCreds creds;
    creds.sArrayName = name;
    creds.sUserName = login;
    creds.sPassword = password;
    return creds;
}

// The step for a mount of privol's path (default /vol/privol/q1) on the clone "clone1".
struct LayoutCall {
    // The volume is both input and output: the step may rewrite it to point at the qtree, and the
    // tests read it back after Run. The other fields are only inputs a case may change.
    std::string volume = "clone1";
    std::string primaryPath = "/vol/privol/q1";
    std::string qmkType;
    std::string server = "dfm1";

    bool Run(hostsim::SnapItem &item) {
        // The call is built without any items, because the step gets its one item as a separate
        // argument.
        MountCall mountCall(nullptr, 0, nullptr, 7);
        // The credentials go in as server, secondary, primary. The secondary's snapshot and path
        // come before the primary's volume, snapshot and path; several of these are plain strings,
        // so a swap would still compile.
        return MakeSecondaryVolumeLookLikePrimaryVolume(
            mountCall, &item, 12, "77", Creds(server, "dfmadmin", "Dfm-Pass-5"),
            Creds("sec", "root", "Sec-Pass-2"), Creds("pri", "root", "Pri-Pass-1"), volume, "snapA",
            "/vol/secvol/q1", "privol", "snapA", primaryPath, qmkType);
    }
};

// For this type nothing is restored; the volume name gets the qtree appended instead, giving
// clone1/pri_root. That holds for a path in privol or for privol itself. /vol/vol2 is another
// volume, so its name stays clone1.
TEST(SecondaryLayout, VmwareMountIsPointedAtTheQtreeOfItsOwnVolumeOnly) {
    const std::pair<const char *, const char *> cases[] = {{"/vol/privol/q1", "clone1/pri_root"},
                                                           {"/vol/privol", "clone1/pri_root"},
                                                           {"/vol/vol2", "clone1"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.first);
        sim::ResetWorld();
        BuildDfmSecondaryWorld();
        hostsim::SnapItem item(DfmItem());
        LayoutCall call;
        call.qmkType = "vmware";
        call.primaryPath = c.first;
        EXPECT_TRUE(call.Run(item));
        EXPECT_EQ(c.second, call.volume);
        EXPECT_EQ(0, sim::CallCount("DFMRestore"));
        EXPECT_EQ(0, item.ErrorCode());
    }
}

TEST(SecondaryLayout, SeveralMatchingVersionMembersAppendTheQtreeOnce) {
    BuildDfmSecondaryWorld();
    {
        sim::Lock lock(sim::WorldMutex());
        sim::BackupInstance &backup = sim::FindServer(sim::TheWorld(), "dfm1")->backups.back();
        // With the two later versions the same matching member is present three times. Appending
        // at each match would give clone1/pri_root/pri_root/pri_root.
        backup.laterVersions = {backup.members, backup.members};
    }
    hostsim::SnapItem item(DfmItem());
    LayoutCall call;
    call.qmkType = "vmware";
    EXPECT_TRUE(call.Run(item));
    EXPECT_EQ("clone1/pri_root", call.volume);
}

// In both cases the step succeeds without a restore and leaves the volume name as it was given.
TEST(SecondaryLayout, VersionMembersOfASingleDatasetMemberNeedNothing) {
    struct Case {
        const char *name;
        int nodeId;
        const char *nodeName;
        bool oneMember;
    };
    // Node 3 follows "Backup"; node 2 "Mirror" here follows "Primary data".
    const Case cases[] = {{"mirror of the primary", 2, "Mirror", false},
                          {"one snapshot member", 3, "Mirror", true}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        sim::ResetWorld();
        BuildDfmSecondaryWorld();
        {
            sim::Lock lock(sim::WorldMutex());
            sim::BackupInstance &backup = sim::FindServer(sim::TheWorld(), "dfm1")->backups.back();
            backup.nodeId = c.nodeId;
            backup.nodeName = c.nodeName;
            // Drops the q1 member, leaving the non-qtree data as the backup's only one.
            if (c.oneMember)
                backup.members.pop_back();
        }
        hostsim::SnapItem item(DfmItem());
        LayoutCall call;
        call.volume = "secvol";
        EXPECT_TRUE(call.Run(item));
        EXPECT_EQ(0, sim::CallCount("DFMRestore"));
        EXPECT_EQ("secvol", call.volume);
    }
}

TEST(SecondaryLayout, ClusterServerNeedsNothingAndAMissingServerFailsAndSaysSo) {
    // Adds a cluster management server beside the DFM one, with the same login, so that only the
    // kind of server differs.
    sim::Builder().Ocum("ocum1").Login("dfmadmin", "Dfm-Pass-5");
    BuildDfmSecondaryWorld();
    hostsim::SnapItem item(DfmItem());
    LayoutCall cluster;
    cluster.server = "ocum1";
    // The step succeeds before it asks for any backup, since the qtree layout it repairs belongs
    // to 7-mode copies.
    EXPECT_TRUE(cluster.Run(item));
    EXPECT_EQ(0, sim::CallCount("DFMBackupInstanceList"));
    LayoutCall missing;
    // No server of this name is in the world. The step must return false and name the server in
    // the item's error, and must not go on to the backup list.
    missing.server = "nowhere";
    EXPECT_FALSE(missing.Run(item));
    EXPECT_EQ(HOST_ERR_DFM_JOB_FAILED, item.ErrorCode());
    EXPECT_NE(std::string::npos, item.ErrorText().find("oncommand server:[nowhere]"))
        << item.ErrorText();
    EXPECT_EQ(0, sim::CallCount("DFMBackupInstanceList"));
    // The lock is taken last, after the calls above that use the world themselves, and guards only
    // the read of the counter.
    sim::Lock lock(sim::WorldMutex());
    EXPECT_EQ(0, sim::TheWorld().counters.liveServers) << "every server object is released";
}

} // namespace

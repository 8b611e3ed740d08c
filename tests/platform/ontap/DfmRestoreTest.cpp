// The management server's restore job: a backup member's secondary qtree copied into the root
// of a volume once the job ends, and the requests it refuses.
#include "ontap/ManageONTAPDFM.h"
#include "sim/Builder.h"
#include "sim/Find.h"
#include "sim/World.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

// 7-mode filer "sec", volume "secvol" whose qtree "pri_root" holds the primary's non-qtree
// data; DFM server "dfm1" with dataset 77 and backup 12 of it.
void BuildRestoreWorld() {
    // The builder is kept in a variable because its current server is needed again after the
    // chain, to add the backup's members.
    sim::Builder builder;
    builder.Filer("sec")
        .Login("root", "Sec-Pass-2")
        .Volume("secvol")
        .File("/pri_root/a.txt", "root data")
        .File("/q1/b.txt", "qtree data")
        .File("/a.txt", "old")
        .Dfm("dfm1")
        .Login("dfmadmin", "Dfm-Pass-5")
        .Dataset("77", "ds1")
        .DatasetNode(1, "Primary data")
        .DatasetNode(2, "Backup")
        .Backup(12, "77", sim::BackupLocation{true, "sec", "secvol", "snapA", ""});
    sim::Lock lock(sim::WorldMutex());
    // Each member gives the primary path, the snapshot and the secondary path that holds its data.
    // The path ending in "/-" stands for the non-qtree data, which is kept in the qtree
    // "pri_root".
    builder.CurrentServer().backups.back().members = {
        {"pri:/privol/-", "snapA", "sec:/vol/secvol/pri_root"},
        {"pri:/vol/privol/q1", "snapA", "sec:/vol/secvol/q1"}};
}

std::unique_ptr<ManageONTAPDFMBase> Connect() {
    eDFMType kind = DFM_TYPE_NONE;
    return std::unique_ptr<ManageONTAPDFMBase>(
        ManageONTAPDFMBase::getInstance("dfm1", "dfmadmin", "Dfm-Pass-5", 7, kind));
}

// Describes a valid restore, which the refusal cases then change one field at a time. The path
// must equal a member's primary path in the backup, and the restore host and volume say where the
// data goes.
RestorePathInfoDfm NonQtreePath() {
    RestorePathInfoDfm path;
    path.stPath.sPath = "pri:/privol/-";
    path.stPath.sHostName = "pri";
    path.stPath.sUserName = "root";
    path.stPath.sPassword = "Pri-Pass-1";
    path.stPath.sSnapName = "snapA";
    path.sRestoreHostName = "sec";
    path.sRestoreVolume = "secvol";
    return path;
}

// Returns a copy of the files, so a tree fetched earlier does not change when a job ends. The
// system and the volume must exist, because both lookups are dereferenced unchecked.
sim::FileTree FilesOfSecvol() {
    sim::Lock lock(sim::WorldMutex());
    return sim::FindVolume(*sim::FindSystem(sim::TheWorld(), "sec"), "secvol")->files;
}

TEST(DfmRestore, CopiesTheMembersQtreeIntoTheVolumeRootWhenTheJobEnds) {
    BuildRestoreWorld();
    std::unique_ptr<ManageONTAPDFMBase> server = Connect();
    ASSERT_TRUE(server);
    std::string job;
    // The target is the volume that also holds the backup, so "/pri_root/a.txt" should land on
    // "/a.txt" and replace the old text there.
    ASSERT_EQ(1, server->DFMRestore(job, 12, "77", {NonQtreePath()}, "", "", 0, 0));
    int status = 0;
    std::string text;
    ASSERT_EQ(1, server->DFMGetJobStatus(job, status, text));
    EXPECT_EQ(3, status);
    // Starting the job changes no files; the old text stays until the clock passes the job's end.
    EXPECT_EQ("old", FilesOfSecvol()["/a.txt"]);
    sim::AdvanceClock(60000);
    ASSERT_EQ(1, server->DFMGetJobStatus(job, status, text));
    EXPECT_EQ(7, status);
    const sim::FileTree files = FilesOfSecvol();
    EXPECT_EQ("root data", files.at("/a.txt"));
    // The data is copied, not moved, so the qtree keeps its own file.
    EXPECT_EQ("root data", files.at("/pri_root/a.txt"));
    EXPECT_EQ(0u, files.count("/b.txt")) << "only the named member's qtree is restored";
}

TEST(DfmRestore, RefusedRequestsStartNoJob) {
    // One refused request: edit changes a valid path list in place, and error is the last error
    // expected afterwards.
    struct Case {
        const char *name;
        int backup;
        std::string dataset;
        std::function<void(std::vector<RestorePathInfoDfm> &)> edit;
        int error;
    };
    // Each case departs from the valid request in one point only, so the expected error can come
    // from nothing else.
    const Case cases[] = {
        {"unknown dataset", 12, "78", [](std::vector<RestorePathInfoDfm> &) {}, MO_ERR_NO_DATASET},
        {"no paths", 12, "77", [](std::vector<RestorePathInfoDfm> &p) { p.clear(); },
         MO_ERR_INVALID_ARGUMENT},
        {"unknown backup", 13, "77", [](std::vector<RestorePathInfoDfm> &) {},
         MO_ERR_NOT_FOUND_ON_SERVER},
        {"path not in the backup", 12, "77",
         [](std::vector<RestorePathInfoDfm> &p) { p[0].stPath.sPath = "pri:/other/-"; },
         MO_ERR_NOT_FOUND_ON_SERVER},
        {"unknown restore host", 12, "77",
         [](std::vector<RestorePathInfoDfm> &p) { p[0].sRestoreHostName = "nowhere"; },
         MO_ERR_NOT_FOUND_ON_SERVER},
        {"unknown restore volume", 12, "77",
         [](std::vector<RestorePathInfoDfm> &p) { p[0].sRestoreVolume = "novol"; },
         MO_ERR_NO_VOLUME},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The builder adds to the world that is there, so the previous case's systems and servers
        // are cleared first.
        sim::ResetWorld();
        BuildRestoreWorld();
        std::unique_ptr<ManageONTAPDFMBase> server = Connect();
        ASSERT_TRUE(server);
        std::vector<RestorePathInfoDfm> paths = {NonQtreePath()};
        c.edit(paths);
        std::string job;
        EXPECT_EQ(0, server->DFMRestore(job, c.backup, c.dataset, paths, "", "", 0, 0));
        EXPECT_EQ(c.error, server->GetOntap().GetLastError());
        // A refused request must leave the job id empty, so a caller cannot go on to poll a job
        // that was never started.
        EXPECT_TRUE(job.empty());
        // Taken only after the calls to the server. Being declared last in the loop body, it is
        // also released before the server object is destroyed.
        sim::Lock lock(sim::WorldMutex());
        EXPECT_TRUE(sim::FindServer(sim::TheWorld(), "dfm1")->jobs.empty());
    }
}

} // namespace

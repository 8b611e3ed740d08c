// Reverts against what the array refuses: a volume revert over a newer SnapMirror or
// SnapVault base (no baseline shift on cluster mode), and a single-file revert of a
// directory. The item fails with the array's text and the data stays as it was.
#include "host/HostVocabulary.h"
#include "revert_test_world.h"
#include "sim/Builder.h"
#include "snapshot/revert/FileRevert.h"

#include <gtest/gtest.h>

namespace {

using namespace reverttest;

bool Contains(const std::string &text, const std::string &part) {
    return text.find(part) != std::string::npos;
}

TEST(RevertArrayRules, AClusterVolumeRevertOverANewerRelationshipBaseFailsAndChangesNothing) {
    // Type 3 relationships carry a mirror state, type 1 is the vault kind. The world is built anew
    // in each pass, because the snapshot names RJ_1 and RJ_2, the changed file and the
    // relationship are set up again from scratch.
    for (int type : {3, 1}) {
        SCOPED_TRACE(type);
        BuildRevertWorld();
        const std::string target = TakeSnapshot("svm1", "volN", "RJ_1");
        SetFile("svm1", "volN", "/data/f1", "changed");
        const std::string newer = TakeSnapshot("svm1", "volN", "RJ_2");
        // Its base is the newer snapshot, which a volume revert to the target would have to
        // discard. With the target as base there would be nothing for the array to refuse.
        sim::Builder().Relationship(type, {"svm1", "volN", ""}, {"svm2", "volNcopy", ""}, newer);
        RevertJob job;
        job.Add(NfsIdentifier("/vol/volN/data", "svm1"), "svm1", "volN", target, "/vol/volN/data");
        EXPECT_EQ(1, job.Revert());
        EXPECT_EQ(KDSO::SNAP_STATUS_REVERT_FAILED, job[0].Status());
        EXPECT_EQ(HOST_ERR_REVERT_FAILED, job[0].ErrorCode());
        EXPECT_TRUE(Contains(job[0].ErrorText(), "Error:[Snapshot [" + newer +
                                                     "] of volume [volN] is the base of "
                                                     "relationship ["))
            << job[0].ErrorText();
        EXPECT_EQ("changed", FileOf("svm1", "volN", "/data/f1"));
        EXPECT_EQ((std::vector<std::string>{target, newer}), SnapshotsOf("svm1", "volN"));
        EXPECT_FALSE(job[0].Metadata(SM_MDT_RECONCILE_SNAPS)) << "no snapshot was lost";
    }
}

TEST(RevertArrayRules, ASingleFileRevertOfADirectoryFailsWithTheArraysText) {
    BuildRevertWorld();
    const std::string snap = TakeSnapshot("svm1", "volN");
    // The directory is already in the snapshot, as the expected refusal says. Writing to it
    // afterwards gives the test a content that a restore would have replaced.
    SetFile("svm1", "volN", "/data/sub/f2", "changed 2");
    RevertJob job;
    hostsim::SnapItem &item =
        job.Add(NfsIdentifier("/vol/volN/data", "svm1"), "svm1", "volN", snap, "/vol/volN/data");
    std::string sub = "sub";
    std::string f1 = "f1";
    // The entry point takes writable char pointers, so both strings must outlive the call. The
    // directory comes first on purpose: with f1 in front, f1 could be restored before the refusal,
    // and the last check would not hold.
    std::vector<char *> names{&sub[0], &f1[0]};
    std::vector<std::int32_t> status(2, -7);
    SetFile("svm1", "volN", "/data/f1", "changed 1");
    // The names are relative to the item's path: "sub" under /vol/volN/data becomes
    // /vol/volN/data/sub in the error text. The -7 put in beforehand shows that the 2 in status[0]
    // was written by this call.
    EXPECT_NE(0, kdso_fileRevert(&item, names.data(), status.data(), 2, &job.util));
    EXPECT_EQ(2, status[0]);
    EXPECT_EQ(HOST_ERR_REVERT_FAILED, item.ErrorCode());
    EXPECT_TRUE(Contains(item.ErrorText(), "Error:Unable to restore file:[/vol/volN/data/sub]") &&
                Contains(item.ErrorText(), "is a directory in snapshot [" + snap +
                                               "]; only files and LUNs can be restored"))
        << item.ErrorText();
    EXPECT_EQ("changed 2", FileOf("svm1", "volN", "/data/sub/f2"));
    EXPECT_EQ("changed 1", FileOf("svm1", "volN", "/data/f1")) << "the call ended at the refusal";
}

} // namespace

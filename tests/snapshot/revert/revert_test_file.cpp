// Single-file reverts: files back in place from a snapshot on the primary, in batches through
// the management server from a secondary copy, and names that would lead outside the source.
#include "host/HostVocabulary.h"
#include "revert_test_world.h"
#include "sim/Builder.h"
#include "sim/Faults.h"
#include "snapshot/revert/FileRevert.h"
#include "snapshot/revert/FileRevertPaths.h"

#include <gtest/gtest.h>

namespace {

using namespace reverttest;

// Reverts single files from a snapshot and checks each file's contents, its entry in the status
// array and the number of array or server calls. The fixture snapshots volN before changing two
// files, so old text in them proves a revert. Primary() and Secondary() each add one item for the
// two ways a file can come back, and Revert() passes it to kdso_fileRevert after filling status
// with kUntouched. An entry still at -7 afterwards belongs to a file the call never reported on.
// The FileRevertPaths tests check the joining and refusing of names on their own, without the
// simulated world.
const std::int32_t kUntouched = -7;

class FileRevert : public ::testing::Test {
  protected:
    void SetUp() override {
        BuildRevertWorld();
        snap = TakeSnapshot("svm1", "volN");
        SetFile("svm1", "volN", "/data/f1", "changed 1");
        SetFile("svm1", "volN", "/data/sub/f2", "changed 2");
    }

    hostsim::SnapItem &Primary(const std::string &qmk = std::string()) {
        std::string device = NfsIdentifier("/vol/volN/data", "svm1");
        // The text goes in before the identifier's last character, so qmktype becomes a further
        // field inside the identifier instead of trailing it.
        if (!qmk.empty())
            device.insert(device.size() - 1, ",qmktype:" + qmk);
        return job.Add(device, "svm1", "volN", snap, "/vol/volN/data");
    }

    // A snapshot of volN kept by ocum1 on the copy svm2:volNcopy (snapshot c1), which holds
    // /data/f0 ... /data/f19 as "copy <n>".
    hostsim::SnapItem &Secondary() {
        sim::Builder b;
        b.Cluster("cl1").Vserver("svm2").Volume("volNcopy");
        for (int i = 0; i < 20; ++i)
            b.File("/data/f" + std::to_string(i), "copy " + std::to_string(i));
        b.Snapshot("c1");
        // The live volume's path stays in the device identifier although the item is added for
        // svm2; the copy's own location comes only from the metadata below.
        hostsim::SnapItem &item = job.Add(NfsIdentifier("/vol/volN/data", "svm1"), "svm2", "volN",
                                          snap, "/vol/volN/data");
        item.Update([&](hostsim::ItemData &d) {
            d.metadata[SM_MDT_DFM_CONTROL_HOST_ID] = {"70"};
            d.metadata[SM_MDT_DFM_DATASET_ID] = {"ds1"};
            d.metadata[SM_MDT_DFM_STORAGE_SERVICE_ID] = {"ss1"};
            d.metadata[SM_MDT_DFM_STORAGE_SERVICE_NODE_ID] = {"ssn1"};
            // Both values read system|volume|snapshot|path. The copy UUID says where the files are
            // read from, and the snapshot UUID names the primary, which is why a failed batch
            // reports svm1 and snap, not svm2 and c1.
            d.metadata[SM_MDT_COPY_UUID] = {"svm2|volNcopy|c1|/vol/volNcopy/data"};
            d.metadata[SM_MDT_SNAP_UUID] = {"svm1|volN|" + snap + "|/vol/volN/data"};
        });
        return item;
    }

    // The pointers in files point into names, so they hold only while the caller's vector lives,
    // which covers the call. The count is narrowed to 16 bits, so a test may pass 32767 names at
    // most.
    int Revert(hostsim::SnapItem &item, const std::vector<std::string> &names) {
        std::vector<char *> files;
        for (const std::string &name : names)
            files.push_back(const_cast<char *>(name.c_str()));
        status.assign(names.size(), kUntouched);
        return kdso_fileRevert(&item, files.data(), status.data(),
                               static_cast<std::int16_t>(names.size()), &job.util);
    }

    // Numbered(3) gives f0, f1, f2. Secondary() holds f0 to f19, so 20 is the largest count whose
    // files all exist on the copy.
    static std::vector<std::string> Numbered(int count) {
        std::vector<std::string> names;
        for (int i = 0; i < count; ++i)
            names.push_back("f" + std::to_string(i));
        return names;
    }

    std::string snap;
    RevertJob job;
    std::vector<std::int32_t> status;
};

TEST_F(FileRevert, PrimaryFilesComeBackInPlace) {
    hostsim::SnapItem &item = Primary();
    // One name comes without a leading slash and one with it; both are taken as relative to the
    // item's source path.
    EXPECT_EQ(0, Revert(item, {"f1", "/sub/f2"}));
    EXPECT_EQ((std::vector<std::int32_t>{0, 0}), status);
    EXPECT_EQ("n1", FileOf("svm1", "volN", "/data/f1"));
    EXPECT_EQ("n2", FileOf("svm1", "volN", "/data/sub/f2"));
    EXPECT_EQ(KDSO::SNAP_STATUS_SNAPPED, item.Status()) << "the item's own state is not changed";
}

TEST_F(FileRevert, FirstFailingFileEndsTheCall) {
    hostsim::SnapItem &item = Primary();
    // A failed call returns one more than what was reverted before it stopped: f1 came back, so
    // the result is 2. The 2 in the status array is a separate value, the mark of the failing
    // file.
    EXPECT_EQ(2, Revert(item, {"f1", "missing", "/sub/f2"}));
    EXPECT_EQ((std::vector<std::int32_t>{0, 2, kUntouched}), status);
    EXPECT_EQ(HOST_ERR_REVERT_FAILED, item.ErrorCode());
    EXPECT_EQ(0u, item.ErrorText().find("Error:Unable to restore file:[/vol/volN/data/missing] "
                                        "from snap:[" +
                                        snap + "] on file server:[svm1].Error:["));
    EXPECT_EQ("changed 2", FileOf("svm1", "volN", "/data/sub/f2"));
}

TEST_F(FileRevert, NamesLeadingOutsideTheBaseAreRefusedAndNothingOutsideIsTouched) {
    hostsim::SnapItem &item = Primary();
    SetFile("svm1", "volN", "/other", "live data");
    // Joined to the base, ../other would reach the live /other. Names on the primary are checked
    // one at a time as their turn comes, so f1 is already restored when the second is refused, and
    // the single restore call counted below is f1's.
    EXPECT_EQ(2, Revert(item, {"f1", "../other", "/sub/f2"}));
    EXPECT_EQ((std::vector<std::int32_t>{0, 2, kUntouched}), status);
    EXPECT_EQ(HOST_ERR_REVERT_FAILED, item.ErrorCode());
    EXPECT_NE(std::string::npos, item.ErrorText().find("[../other]"));
    EXPECT_EQ("live data", FileOf("svm1", "volN", "/other"));
    EXPECT_EQ(1, Calls("InPlaceFileRestoreFromSnap"));
}

TEST(FileRevertPaths, OneSlashAtTheJoint) {
    const struct {
        const char *base, *name, *joined;
    } cases[] = {{"/vol/v/d", "f", "/vol/v/d/f"},
                 {"/vol/v/d/", "f", "/vol/v/d/f"},
                 {"/vol/v/d", "/f", "/vol/v/d/f"},
                 {"/vol/v/d/", "/f", "/vol/v/d/f"}};
    for (const auto &c : cases)
        EXPECT_EQ(c.joined, JoinRevertPath(c.base, c.name)) << c.base << " + " << c.name;
}

TEST(FileRevertPaths, OnlyNamesBelowTheBaseAreSafe) {
    const char *refused[] = {"../x",  "a/../../b", "a/./b",      "",       "/",    "a\\..\\b", "..",
                             "C:\\x", "//srv/x",   "\\\\srv\\x", "a\x01b", "a//b", "a\nb"};
    for (const char *name : refused) {
        std::string reason;
        EXPECT_FALSE(IsRevertFileNameSafe("/vol/v/d", name, reason)) << name;
        EXPECT_FALSE(reason.empty()) << name;
    }
    // A leading or trailing slash and dots within a name are accepted; only whole components of
    // one or two dots, as in the refused list, lead elsewhere.
    for (const char *name : {"f", "/f", "d/f", "d/", "f..g", ".hidden"}) {
        std::string reason;
        EXPECT_TRUE(IsRevertFileNameSafe("/vol/v/d", name, reason)) << name << ": " << reason;
    }
    std::string reason;
    // Without a base there is nothing to stay below, so even a plain name is refused.
    EXPECT_FALSE(IsRevertFileNameSafe("", "f", reason));
}

TEST_F(FileRevert, VmwareSourceRevertsARepeatedFileOnce) {
    hostsim::SnapItem &item = Primary("vmware");
    EXPECT_EQ(0, Revert(item, {"f1", "f1"}));
    // Both entries are set to 0 although only one restore was sent: the repeat takes over the
    // result of the first.
    EXPECT_EQ((std::vector<std::int32_t>{0, 0}), status);
    EXPECT_EQ(1, Calls("InPlaceFileRestoreFromSnap"));
}

TEST_F(FileRevert, NoFilesRevertsNothing) {
    EXPECT_EQ(1, Revert(Primary(), {}));
    EXPECT_EQ(1, Revert(Secondary(), {}));
    EXPECT_EQ(0, Calls("InPlaceFileRestoreFromSnap") + Calls("DFMRestore3"));
}

TEST_F(FileRevert, SecondaryFilesGoInBatchesOfAtMostEight) {
    const struct {
        int files;
        // The count is files divided by eight, rounded up, and the files are then spread evenly: 9
        // files go as 5 and 4, 17 as 6, 6 and 5.
        int batches;
    } cases[] = {{8, 1}, {9, 2}, {16, 2}, {17, 3}};
    for (const auto &c : cases) {
        // A fresh world starts the DFMRestore3 count again for each case. The job keeps the items
        // of earlier rounds, but Revert() passes only the new one.
        SetUp();
        hostsim::SnapItem &item = Secondary();
        EXPECT_EQ(0, Revert(item, Numbered(c.files))) << c.files;
        EXPECT_EQ(std::vector<std::int32_t>(c.files, 0), status);
        EXPECT_EQ(c.batches, Calls("DFMRestore3")) << c.files;
        // The last file travels in the last batch, so its contents show that the final batch was
        // restored too.
        EXPECT_EQ("copy " + std::to_string(c.files - 1),
                  FileOf("svm1", "volN", "/data/f" + std::to_string(c.files - 1)));
    }
}

TEST_F(FileRevert, SecondaryDuplicatesGetTheirBatchesStatus) {
    hostsim::SnapItem &item = Secondary();
    EXPECT_EQ(0, Revert(item, {"f1", "f2", "f1"}));
    EXPECT_EQ((std::vector<std::int32_t>{0, 0, 0}), status);
    EXPECT_EQ(1, Calls("DFMRestore3"));
    // Nine files make batches of five; the last four repeat files of the first batch, which
    // was just sent full.
    EXPECT_EQ(0, Revert(item, {"f0", "f1", "f2", "f3", "f4", "f0", "f1", "f2", "f3"}));
    EXPECT_EQ(std::vector<std::int32_t>(9, 0), status);
    // One call is left from the first revert and one is new: the second batch held nothing but
    // repeats and was not sent.
    EXPECT_EQ(2, Calls("DFMRestore3"));
}

TEST_F(FileRevert, FailedSecondaryBatchEndsTheCall) {
    hostsim::SnapItem &item = Secondary();
    sim::FailNth("DFMRestore3", 2, 88, "dataset gone");
    EXPECT_EQ(2, Revert(item, Numbered(17)));
    // Seventeen files go as 6, 6 and 5. The first batch succeeds, each file of the second gets 2
    // rather than the server's 88, and the last five are never sent. The result 2 counts batches
    // here: one done, plus one.
    std::vector<std::int32_t> expected(6, 0);
    expected.resize(12, 2);
    expected.resize(17, kUntouched);
    EXPECT_EQ(expected, status);
    EXPECT_EQ(HOST_ERR_REVERT_FAILED, item.ErrorCode());
    EXPECT_EQ("Error:Unable to revert from snap:[" + snap +
                  "] on file server:[svm1].Error:[dataset gone]",
              item.ErrorText());
    EXPECT_EQ(2, Calls("DFMRestore3"));
}

TEST_F(FileRevert, SecondaryNameOutsideTheBaseIsRefusedBeforeItsBatchIsSent) {
    hostsim::SnapItem &item = Secondary();
    EXPECT_EQ(1, Revert(item, {"f1", "sub/../../x"}));
    // f1 is a good name but shares its batch with the refused one, so it is not sent and keeps its
    // mark.
    EXPECT_EQ((std::vector<std::int32_t>{kUntouched, 2}), status);
    EXPECT_EQ(0, Calls("DFMRestore3"));
}

} // namespace

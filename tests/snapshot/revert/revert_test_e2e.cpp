// A backup and its revert from end to end: the data written, backed up (kdso_prepareDevices,
// kdso_snapDevices), changed, then a LUN, a volume and single files reverted
// (kdso_revertSnaps, kdso_fileRevert), and compared byte for byte.
#include "host/HostVocabulary.h"
#include "prepare_test_world.h"
#include "sim/Find.h"
#include "snapshot/revert/FileRevert.h"
#include "snapshot/revert/RevertSnaps.h"
#include "snapshot/backup/SnapDevices.h"

#include <gtest/gtest.h>

namespace {

using preparetest::DeviceOf;
using preparetest::NfsIdentifier;

// The LUN's or file's contents (edit: replaced by the new text first).
std::string Data(const std::string &volume, const std::string &what, const char *edit = nullptr) {
    sim::Lock lock(sim::WorldMutex());
    sim::Vserver *svm = sim::FindSystem(sim::TheWorld(), "svm1");
    if (sim::Lun *lun = sim::FindLun(*svm, what)) {
        if (edit)
            lun->contents = edit;
        return lun->contents;
    }
    std::string &file = sim::FindVolume(*svm, volume)->files[what];
    if (edit)
        file = edit;
    return file;
}

TEST(RevertEndToEnd, DataBackedUpIsDataRevertedByteForByte) {
    preparetest::BuildPrepareWorld();
    const std::string lunBytes("disk\0blocks\xff\x01", 13);
    {
        sim::Lock lock(sim::WorldMutex());
        sim::FindLun(*sim::FindSystem(sim::TheWorld(), "svm1"), "/vol/volA/lun1")->contents =
            lunBytes;
    }
    Data("volN", "/data/a.txt", "alpha");
    Data("volN", "/data/b.txt", "beta");

    preparetest::Job job;
    job.Add(DeviceOf("svm1", "/vol/volA/lun1"), "SC_1001_7_1");
    job.Add(NfsIdentifier("/volN/data", "svm1"), "SC_1001_7_2");
    preparetest::Job files;
    files.Add(NfsIdentifier("/volN/data", "svm1"), "SC_2002_7_1");
    // The backup the files come from is the older one: the volume revert deletes the newer.
    ASSERT_EQ(0, files.Prepare());
    ASSERT_EQ(0, kdso_snapDevices(files.Items(), files.Count(), &files.util));
    sim::AdvanceClock(60000);
    ASSERT_EQ(0, job.Prepare());
    ASSERT_EQ(0, kdso_snapDevices(job.Items(), job.Count(), &job.util));

    Data("volA", "/vol/volA/lun1", "overwritten");
    Data("volN", "/data/a.txt", "ALPHA");
    Data("volN", "/data/b.txt", "BETA");
    EXPECT_EQ(0, kdso_revertSnaps(job.Items(), job.Count(), &job.util));
    EXPECT_EQ(KDSO::SNAP_STATUS_REVERTED, job[0].Status());
    EXPECT_EQ(KDSO::SNAP_STATUS_REVERTED, job[1].Status());
    EXPECT_EQ(lunBytes, Data("volA", "/vol/volA/lun1"));
    EXPECT_EQ("alpha", Data("volN", "/data/a.txt"));

    Data("volN", "/data/b.txt", "BETA again");
    char name[] = "b.txt";
    char *names[] = {name};
    std::int32_t status[] = {-1};
    EXPECT_EQ(0, kdso_fileRevert(files.Items()[0], names, status, 1, &files.util));
    EXPECT_EQ(0, status[0]);
    EXPECT_EQ("beta", Data("volN", "/data/b.txt"));
}

} // namespace

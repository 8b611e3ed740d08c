// kdso_prepareDevices over NAS sources: NFS exports (their rules and storage path), CIFS
// shares (the share behind the UNC path, its ACL and properties) and native paths (volume
// sizes), on both modes; and what a device the phase skips leaves behind.
#include "prepare_test_world.h"

#include "host/HostVocabulary.h"
#include "sim/Builder.h"
#include "sim/Counters.h"
#include "sim/Faults.h"
#include "sim/Find.h"
#include "sim/World.h"

#include <gtest/gtest.h>

namespace {

using namespace preparetest;

const std::string T = "1767225600";
const std::string kTag = "KDSnapEngineNetApp::kdso_prepareDevices";
// One ACL entry, including the bar that closes it. Where share properties follow, their separator
// adds a second bar right after this one.
const std::string kEveryoneAcl = "\"full_control\",\"Everyone\",\"\"|";

// Gives each test a new world and an empty job, so the exact metadata checked below comes from
// that test's own call.
class PrepareNasTest : public ::testing::Test {
  protected:
    void SetUp() override { BuildPrepareWorld(); }

    // Prepares one device alone; the item's result.
    int PrepareOne(const std::string &device, const std::string &uuid = "N_7_1") {
        // Adds to the fixture's job and then prepares the whole job, so a second call in the same
        // test would prepare the first device again. With a single device the result is 0 or 1.
        job.Add(device, uuid);
        return job.Prepare();
    }

    Job job;
};

// ---- NFS

TEST_F(PrepareNasTest, SevenModeExportStoresItsRuleAndTurnsNoI2POff) {
    // The metadata checks below mean little if preparation failed, so the test stops here in that
    // case.
    ASSERT_EQ(PrepareOne(NfsIdentifier("/vol/vol9/exp", "filer7")), 0);

    EXPECT_EQ(job[0].Metadata(SM_MDT_FS_INFO), "true||false||adminhost||sys");
    // In 7-mode the export path is already the storage path and is stored unchanged.
    EXPECT_EQ(job[0].Metadata(SM_MDT_SNAP_UUID), "filer7|vol9|N_7_1_" + T + "|/vol/vol9/exp");
    EXPECT_EQ(job[0].Metadata(SM_MDT_SNAP_PRI_FILER_SCSI_INQ_NAME), "filer7");
    EXPECT_TRUE(Reported(job[0], "Setting Metadata [true||false||adminhost||sys] for metadata "
                                 "type[SM_MDT_FS_INFO] for share [/vol/vol9/exp]"));
    // 7-mode names the volume by its name.
    EXPECT_EQ(VolumeOption("filer7", "vol9", "no_i2p"), "off");
    EXPECT_TRUE(Logged(job[0], "Set no_i2p option off for volume [vol9]."));
}

TEST_F(PrepareNasTest, ClusterExportStoresPolicyRulesAndTheStoragePath) {
    // "/volN/data" is a path in the vserver's namespace; the expected location shows it replaced
    // by "/vol/volN/data".
    ASSERT_EQ(PrepareOne(NfsIdentifier("/volN/data", "svm1")), 0);

    // Cluster-mode rules begin with a "##cmode##" marker, which the 7-mode value lacks, so the two
    // forms can be told apart.
    EXPECT_EQ(job[0].Metadata(SM_MDT_FS_INFO),
              "##cmode##|1|65534|false|10.0.0.0/24|sys|sys|sys|nfs");
    // The path becomes the storage path, and its volume the device's volume.
    EXPECT_EQ(job[0].Metadata(SM_MDT_SNAP_UUID), "svm1|volN|N_7_1_" + T + "|/vol/volN/data");
    // Cluster mode names the volume by the storage path.
    EXPECT_EQ(VolumeOption("svm1", "volN", "no_i2p"), "off");
    EXPECT_TRUE(Logged(job[0], "Set no_i2p option off for volume [/vol/volN/data]."));
}

TEST_F(PrepareNasTest, ExportWithoutRulesStoresTheEmptyValue) {
    // volA keeps the vserver's default policy, which has no rules.
    ASSERT_EQ(PrepareOne(NfsIdentifier("/volA", "svm1")), 0);
    // Looks at the list of writes and not only at the final value: one entry means the item was
    // written once, whereas an export whose rules were skipped would leave the list empty.
    EXPECT_EQ(Writes(job[0], SM_MDT_FS_INFO), std::vector<std::string>{""});
}

// ---- CIFS

TEST_F(PrepareNasTest, ClusterShareStoresAclAndProperties) {
    ASSERT_EQ(PrepareOne(UncIdentifier("svm1", "share1")), 0);

    // The value joins the ACL and the properties with a fixed separator. The ACL's own closing bar
    // comes first, which is why two bars stand next to each other.
    EXPECT_EQ(job[0].Metadata(SM_MDT_FS_INFO),
              kEveryoneAcl + "|::SharePropKDMetadata::|browsable,oplocks,changenotify");
    // Unlike an NFS export, the share keeps its namespace path "/volC/dir" and is not changed to
    // the "/vol" form.
    EXPECT_EQ(job[0].Metadata(SM_MDT_SNAP_UUID), "svm1|volC|N_7_1_" + T + "|/volC/dir");
    EXPECT_EQ(job[0].Metadata(SM_MDT_SNAP_PRI_FILER_SCSI_INQ_NAME), "svm1");
    EXPECT_TRUE(Reported(job[0], "Got UNC[\\UNC-NT_svm1\\share1], file server[svm1], "
                                 "Volume[volC] Share path[/volC/dir]"));
}

TEST_F(PrepareNasTest, SevenModeShareStoresItsAclOnly) {
    ASSERT_EQ(PrepareOne(UncIdentifier("filer7", "share7")), 0);

    EXPECT_EQ(job[0].Metadata(SM_MDT_FS_INFO), kEveryoneAcl);
    EXPECT_EQ(job[0].Metadata(SM_MDT_SNAP_UUID), "filer7|vol9|N_7_1_" + T + "|/vol/vol9/cifs");
    // The call that lists share properties is not made for a 7-mode filer, so the stored value
    // ends after the ACL.
    EXPECT_EQ(sim::CallCount("GetCIFSSharesList1"), 0);
    EXPECT_EQ(VolumeOption("filer7", "vol9", "no_i2p"), "off");
}

// A failed ACL read does not fail the device. The ACL part is left out but the separator stays, so
// the value starts with the bar and the properties can still be found.
TEST_F(PrepareNasTest, UnreadableAclLeavesThePropertiesAlone) {
    sim::FailNext("GetShareACL", 16, "no ACL");
    ASSERT_EQ(PrepareOne(UncIdentifier("svm1", "share1")), 0);

    EXPECT_TRUE(Reported(job[0],
                         "Could not get share information for path [\\UNC-NT_svm1\\share1]. "
                         "Do not store share ACL metadata"));
    EXPECT_EQ(job[0].Metadata(SM_MDT_FS_INFO),
              "|::SharePropKDMetadata::|browsable,oplocks,changenotify");
}

// One share path and whether it must be refused. The junction matters in cluster mode only; the
// 7-mode row leaves it blank and the test does not read it.
struct SnapshotShareCase {
    const char *name;
    bool cluster;
    const char *junction; // cluster mode: the junction of the share's volume
    const char *path;
    bool refused;
};

// Prints the share's path instead of the row's name, since the path is what decides the result.
void PrintTo(const SnapshotShareCase &c, std::ostream *os) {
    *os << c.path;
}

class SnapshotShareTable : public PrepareNasTest,
                           public ::testing::WithParamInterface<SnapshotShareCase> {};

TEST_P(SnapshotShareTable, ShareOfAVolumesOwnSnapshotIsRefused) {
    const SnapshotShareCase &c = GetParam();
    // Adds to the world that SetUp built. The same builder is used for the share afterwards, so
    // the share lands on the system selected in the branch.
    sim::Builder builder;
    if (c.cluster)
        builder.Cluster("cluster1").Vserver("svm1").Volume("volS").Junction(c.junction);
    else
        builder.Filer("filer7").Volume("vol9");
    builder.Share("snapshare", c.path);

    const int result = PrepareOne(UncIdentifier(c.cluster ? "svm1" : "filer7", "snapshare"));

    if (c.refused) {
        // A refused share is the job's only device, so the call returns 1.
        EXPECT_EQ(result, 1);
        EXPECT_EQ(job[0].ErrorCode(), 62008);
        EXPECT_EQ(job[0].ErrorText(),
                  std::string("Cannot run snap backup on CIFS share derived from snapshot. Mount "
                              "point is[") +
                      c.path + "]");
    } else {
        EXPECT_EQ(result, 0) << job[0].ErrorText();
        EXPECT_EQ(job[0].Status(), KDSO::SNAP_STATUS_PREPARED);
    }
}

// The rows differ in how many names stand before ".snapshot". Two names, as in
// "/vol/vol9/.snapshot" and "/vol/volS/.snapshot", are refused in both modes. One name ("/vol1")
// or three ("/a/b/c") are let through.
INSTANTIATE_TEST_SUITE_P(
    Cases, SnapshotShareTable,
    ::testing::Values(
        SnapshotShareCase{"SevenModeVolumeSnapshot", false, "", "/vol/vol9/.snapshot/hourly.0/dir",
                          true},
        SnapshotShareCase{"OneNameBeforeSnapshot", true, "/vol1", "/vol1/.snapshot/x", false},
        SnapshotShareCase{"ThreeNamesBeforeSnapshot", true, "/a", "/a/b/c/.snapshot/x", false},
        SnapshotShareCase{"ClusterVolumeSnapshot", true, "/vol/volS", "/vol/volS/.snapshot/h/d",
                          true}),
    [](const ::testing::TestParamInfo<SnapshotShareCase> &info) {
        return std::string(info.param.name);
    });

// ---- native paths

TEST_F(PrepareNasTest, NativePathStoresTheVolumeSizes) {
    {
        // The block ends the lock before PrepareOne, whose simulated calls work on the same world.
        sim::Lock lock(sim::WorldMutex());
        sim::Volume *volume = sim::FindVolume(*sim::FindSystem(sim::TheWorld(), "svm1"), "volA");
        volume->usedBytes = 12345;
    }
    ASSERT_EQ(PrepareOne(NativeIdentifier("svm1", "/vol/volA", "/svm1/volA")), 0);

    // The total size comes first and the used size second: 107374182400 bytes are 100 GiB, and
    // 12345 is the value set above.
    EXPECT_EQ(job[0].Metadata(SM_MDT_VOLUME_SIZE), "107374182400|12345");
    EXPECT_TRUE(Reported(job[0], "Set Metadata[107374182400|12345] for metadata type "
                                 "[SM_MDT_VOLUME_SIZE] for volume[volA], file server[svm1]."));
    EXPECT_EQ(job[0].Metadata(SM_MDT_SNAP_UUID), "svm1|volA|N_7_1_" + T + "|/svm1/volA");
}

// The volume's name comes from the path, so "/vol/nosuch" gives "nosuch". Failing to read its size
// is reported and leaves the size out, but does not fail the device.
TEST_F(PrepareNasTest, SevenModeNativeVolumeUnknownIsStillPrepared) {
    ASSERT_EQ(PrepareOne(NativeIdentifier("filer7", "/vol/nosuch", "/vol/nosuch/dir")), 0);

    EXPECT_FALSE(job[0].Metadata(SM_MDT_VOLUME_SIZE).has_value());
    EXPECT_TRUE(Reported(job[0], "Failed to get volume information for volume[nosuch], file "
                                 "server[filer7]."));
    EXPECT_EQ(job[0].Status(), KDSO::SNAP_STATUS_PREPARED);
}

TEST_F(PrepareNasTest, SkippedNativePathNeitherFailsTheJobNorIsSnappedFromAnEarlierJob) {
    // A cluster-mode native path in the 7-mode form is skipped. Its item still holds the
    // location an earlier job stored.
    job.Add(NativeIdentifier("svm1", "/vol/volA", "/vol/volA"), "N_7_1");
    // Plants the old location directly in the item's data, so it does not count as a write made by
    // the call under test.
    job[0].Update([](hostsim::ItemData &d) {
        d.metadata[SM_MDT_SNAP_UUID] = {"svm1|volA|old_snap|/vol/volA"};
    });
    job.Add(DeviceOf("svm1", "/vol/volB/lun2"), "N_7_2");

    // One device failed and one was prepared, hence 2. Unlike the failures that end the call, a
    // skipped path lets the devices after it go on.
    EXPECT_EQ(job.Prepare(), 2);

    EXPECT_EQ(job[0].Status(), KDSO::SNAP_STATUS_PREPARE_FAILED);
    EXPECT_EQ(job[0].ErrorCode(), 62008);
    EXPECT_EQ(job[0].ErrorText(), "Invalid path:[/vol/volA]. For NetApp cluster mode, subclient "
                                  "path should be of the form \"/vserver-name/volume-name\"");
    // The volume phase left the skipped device out: no group name, no busy marker.
    EXPECT_EQ(job[0].Metadata(SM_MDT_SNAP_UUID), "svm1|volA|old_snap|/vol/volA");
    EXPECT_TRUE(Writes(job[0], SM_MDT_BUSY_SNAPS).empty());
    EXPECT_EQ(job[1].Status(), KDSO::SNAP_STATUS_PREPARED);
    // Both items name svm1, yet this one keeps its full "N_7_2" name, as a device alone on its
    // file server does: the skipped item does not count towards a group.
    EXPECT_EQ(job[1].Metadata(SM_MDT_SNAP_UUID), "svm1|volB|N_7_2_" + T + "|/vol/volB/lun2");
    // The marker shows that the volume phase did run for the prepared device, which gives meaning
    // to its absence on the skipped one.
    EXPECT_EQ(Writes(job[1], SM_MDT_BUSY_SNAPS),
              std::vector<std::string>{"BUSY_SNAPS_NOT_PRESENT"});
}

} // namespace

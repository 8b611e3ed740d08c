// Grouping a job's devices by file server and volume.
#include "snapshot/backup/VolumeList.h"

#include "host/HostVocabulary.h"
#include "snap_test_support.h"

#include <functional>
#include <gtest/gtest.h>

namespace {

using snaptest::Device;

// GoogleTest makes a new fixture object for each test, so the job, the cache and the result list
// start fresh. Within one test they persist, and a second Build() works on the list that the first
// one filled.
class VolumeList : public ::testing::Test {
  protected:
    void SetUp() override { snaptest::BuildSnapWorld(); }

    // The id 505 matches the one the array cache is built with. The result is false as soon as a
    // device cannot be placed, and fileServers then still holds what was grouped before it.
    bool Build() {
        return BuildVolumeList(&job.Util(), job.Items(), job.Count(), 505, fileServers, &arrays);
    }

    snaptest::Job job;
    NAArrayInfoCache arrays{505};
    std::vector<FsToSnapMap> fileServers;
};

TEST_F(VolumeList, GroupsByFileServerThenVolumeInFirstSeenOrder) {
    job.Add(Device{"svm1", "alpha", "SNAP_A", "/vol/alpha/lun1"});
    job.Add(Device{"fas7", "vol9", "SNAP_B", "/vol/vol9/lun1"});
    job.Add(Device{"svm1", "beta", "SNAP_C", "/vol/beta/lun2"});
    job.Add(Device{"svm1", "alpha", "SNAP_D", "/vol/alpha/lun3"});
    // Only device 0 gets this group id. Device 3 is on the same volume without it, so the 77
    // expected below shows that the volume entry takes the id of its first device.
    job.Edit(0, [](hostsim::ItemData &d) { d.groupId = 77; });
    ASSERT_TRUE(Build());
    ASSERT_EQ(2u, fileServers.size());

    const FsToSnapMap &svm1 = fileServers[0];
    EXPECT_EQ("svm1", svm1.stArrayCreds.sArrayName);
    EXPECT_EQ(3, svm1.nDeviceCount);
    // The file server entry carries the identity of its first device in the job. svm1 is first
    // seen at index 0 and gets the suffix 1; fas7 is first seen at index 1 and gets the suffix 2.
    EXPECT_EQ("SC_1001_7_1", svm1.sSnapUUID);
    EXPECT_EQ("SNAP_A", svm1.sSnapName);
    EXPECT_TRUE(svm1.bConsistent);
    ASSERT_EQ(2u, svm1.vVolumes.size());
    EXPECT_EQ("alpha", svm1.vVolumes[0].sVolumeName);
    EXPECT_EQ("/vol/alpha/lun1", svm1.vVolumes[0].sFSPath);
    EXPECT_EQ(77u, svm1.vVolumes[0].iGroupId);
    EXPECT_EQ(2, svm1.vVolumes[0].nDeviceCount);
    // This compares pointers, so the list has to refer to the job's own items in job order. Copies
    // with equal contents would fail here.
    EXPECT_EQ((std::vector<KDSO::SnapInfo *>{&job.Item(0), &job.Item(3)}),
              svm1.vVolumes[0].vSnapInfos);
    EXPECT_EQ("beta", svm1.vVolumes[1].sVolumeName);
    EXPECT_EQ(1, svm1.vVolumes[1].nDeviceCount);

    const FsToSnapMap &fas7 = fileServers[1];
    EXPECT_EQ("fas7", fas7.stArrayCreds.sArrayName);
    EXPECT_EQ("SC_1001_7_2", fas7.sSnapUUID);
    EXPECT_EQ("SNAP_B", fas7.sSnapName);
    EXPECT_EQ(1u, fas7.vVolumes.size());
}

TEST_F(VolumeList, FileServerIsTheArrayEntryNotTheMetadataName) {
    job.Add(Device{"svm1", "alpha", "S", "/vol/alpha/lun1"});
    job.Add(Device{"svm1", "alpha", "S", "/vol/alpha/lun2"});
    // Only the name inside the metadata changes; the device's array entry is still svm1. Grouping
    // by the metadata name would give a second file server here, whereas the volume and path are
    // still taken from this text.
    job.SetMetadata(1, SM_MDT_SNAP_UUID, "other-name|alpha|S|/vol/alpha/lun2");
    ASSERT_TRUE(Build());
    ASSERT_EQ(1u, fileServers.size());
    EXPECT_EQ(2, fileServers[0].vVolumes[0].nDeviceCount);
}

TEST_F(VolumeList, OnlyTheFirstDeviceDecidesConsistency) {
    job.Add(Device{"svm1", "alpha", "S", "/vol/alpha/lun1"});
    job.Add(Device{"fas7", "vol9", "S", "/vol/vol9/lun1"});
    // The bit is on the second device, which is the first one of fas7. It has no effect even on
    // fas7, because the job's first device settles the flag for the whole list.
    job.Edit(1, [](hostsim::ItemData &d) { d.optionBits = SNAP_OPT_NO_CONSISTENT_GROUP; });
    ASSERT_TRUE(Build());
    EXPECT_TRUE(fileServers[0].bConsistent);
    EXPECT_TRUE(fileServers[1].bConsistent);

    job.Edit(0, [](hostsim::ItemData &d) { d.optionBits = SNAP_OPT_NO_CONSISTENT_GROUP; });
    // The bits are swapped for the second run: now device 0 carries the option and device 1 has
    // none, and both file servers turn inconsistent.
    job.Edit(1, [](hostsim::ItemData &d) { d.optionBits = 0; });
    ASSERT_TRUE(Build());
    EXPECT_FALSE(fileServers[0].bConsistent);
    EXPECT_FALSE(fileServers[1].bConsistent);
}

TEST_F(VolumeList, EmptyJobGivesAnEmptyList) {
    // Two leftover entries stand for an earlier result. The builder has to empty the list even
    // when there is no device to put in it.
    fileServers.resize(2);
    EXPECT_TRUE(Build());
    EXPECT_TRUE(fileServers.empty());
}

// One way to spoil the second of three devices. The name becomes the test's suffix, so it must be
// unique and made of letters, digits or underscores.
struct Unplaceable {
    const char *name;
    std::function<void(snaptest::Job &)> spoil;
    const char *logged; // log line on the second device
};

class VolumeListFailure : public VolumeList, public ::testing::WithParamInterface<Unplaceable> {};

TEST_P(VolumeListFailure, StopsAtTheFirstDeviceItCannotPlace) {
    job.Add(Device{"svm1", "alpha", "S", "/vol/alpha/lun1"});
    job.Add(Device{"svm1", "alpha", "S", "/vol/alpha/lun2"});
    job.Add(Device{"fas7", "vol9", "S", "/vol/vol9/lun1"});
    GetParam().spoil(job);
    EXPECT_FALSE(Build());
    // The failing device is on svm1 like device 0, so the single entry comes from device 0. A
    // failed build keeps this partial list, and callers have to go by the return value.
    ASSERT_EQ(1u, fileServers.size()) << "only what came before the failing device";
    EXPECT_EQ("svm1", fileServers[0].stArrayCreds.sArrayName);
    bool logged = false;
    for (const hostsim::LogLine &line : job.Item(1).Logs())
        logged = logged || line.text == GetParam().logged;
    EXPECT_TRUE(logged) << GetParam().logged;
    // Device 2 is valid and on another file server. No entry for fas7 and no log line on the item
    // together show that the loop ended at device 1.
    EXPECT_TRUE(job.Item(2).Logs().empty()) << "the device after it is not read";
}

INSTANTIATE_TEST_SUITE_P(
    Devices, VolumeListFailure,
    ::testing::Values(Unplaceable{"NoVolumePath",
                                  [](snaptest::Job &j) {
                                      // All four fields are there, but the path stops at /vol and
                                      // names no volume, so no volume path can be derived from it.
                                      j.SetMetadata(1, SM_MDT_SNAP_UUID, "svm1|alpha|S|/vol");
                                  },
                                  "Volume path[/vol] is Invalid"},
                      Unplaceable{"Unparsable",
                                  [](snaptest::Job &j) {
                                      // The path field is missing: three parts instead of four, so
                                      // the text fails to parse before any path is looked at.
                                      j.SetMetadata(1, SM_MDT_SNAP_UUID, "svm1|alpha|S");
                                  },
                                  "Error:Unable to parse the snapMetaData."},
                      Unplaceable{"Unreadable",
                                  [](snaptest::Job &j) {
                                      // The scripted failure holds for each read of this item's
                                      // metadata, so a repeated read would not get past it either.
                                      j.Item(1).Script().Always(hostsim::Op::GetSnapMetadata,
                                                                hostsim::Answer::Fail(5));
                                  },
                                  "Error:Unable to get the snapMetaData."}),
    [](const ::testing::TestParamInfo<Unplaceable> &info) { return info.param.name; });

TEST_F(VolumeList, MissingArrayEntrySets62005UnlessTheDeviceHasACode) {
    job.Add(Device{"nosuch", "alpha", "S", "/vol/alpha/lun1"});
    EXPECT_FALSE(Build());
    EXPECT_EQ(HOST_ERR_ARRAY_CREDENTIALS, job.Item(0).ErrorCode());
    EXPECT_EQ("KDSnapEngineNetApp::BuildVolumeListUnable to get the login credentials for filer "
              "[nosuch].",
              job.Item(0).ErrorText());

    // The same item now enters the build with an error of its own. The build still fails, but
    // neither the code nor the text is replaced, so the first cause stays visible.
    job.Edit(0, [](hostsim::ItemData &d) {
        d.errorCode = 60514;
        d.errorText = "earlier";
    });
    EXPECT_FALSE(Build());
    EXPECT_EQ(60514, job.Item(0).ErrorCode());
    EXPECT_EQ("earlier", job.Item(0).ErrorText());
}

// A device that preparation passed over (state 2) carries no location of this job: it is
// neither grouped nor counted, whatever an earlier job left in its metadata.
TEST_F(VolumeList, PassesOverDevicesThatWereNotPrepared) {
    job.Add(Device{"svm1", "alpha", "S", "/vol/alpha/lun1"});
    job.Add(Device{"svm1", "stale", "OLD_SNAP", "/vol/stale/lun9"});
    job.Add(Device{"svm1", "alpha", "S", "/vol/alpha/lun2"});
    // A path of /vol makes the build fail when the device is read, as the NoVolumePath case shows.
    // Success here therefore means that the status is checked before the path is parsed.
    job.Add(Device{"fas7", "vol9", "S", "/vol"});
    job.Edit(1, [](hostsim::ItemData &d) { d.status = KDSO::SNAP_STATUS_PREPARE_FAILED; });
    job.Edit(3, [](hostsim::ItemData &d) { d.status = KDSO::SNAP_STATUS_PREPARE_FAILED; });
    ASSERT_TRUE(Build());
    ASSERT_EQ(1u, fileServers.size());
    EXPECT_EQ(2, fileServers[0].nDeviceCount);
    ASSERT_EQ(1u, fileServers[0].vVolumes.size());
    // Items 0 and 2 become neighbours in the volume's list: the skipped item between them leaves
    // no gap and no null pointer.
    EXPECT_EQ((std::vector<KDSO::SnapInfo *>{&job.Item(0), &job.Item(2)}),
              fileServers[0].vVolumes[0].vSnapInfos);
}

struct VolumePath {
    const char *path;
    const char *volumePath; // null: none
};

class VolumePathOf : public ::testing::TestWithParam<VolumePath> {};

TEST_P(VolumePathOf, IsTheFirstTwoComponentsOrAJunctionOfOneName) {
    // The preset value shows whether a failed call touches its output: for a path without a volume
    // the string must come back as it was.
    std::string volumePath = "unchanged";
    const bool found = getVolumePathFromsFSPath(GetParam().path, volumePath);
    EXPECT_EQ(GetParam().volumePath != nullptr, found);
    EXPECT_EQ(GetParam().volumePath ? GetParam().volumePath : "unchanged", volumePath);
}

// A junction of one name such as /vol_cifs is a volume path in itself, while exactly /vol is only
// a prefix and gives none. Longer paths are cut after the second component, so
// /svm1/alpha/qtree1/file becomes /svm1/alpha.
INSTANTIATE_TEST_SUITE_P(Paths, VolumePathOf,
                         ::testing::Values(VolumePath{"/vol/alpha/lun1", "/vol/alpha"},
                                           VolumePath{"/vol/alpha", "/vol/alpha"},
                                           VolumePath{"/svm1/alpha/qtree1/file", "/svm1/alpha"},
                                           VolumePath{"/vol_cifs", "/vol_cifs"},
                                           VolumePath{"/vol", nullptr}, VolumePath{"/", nullptr},
                                           VolumePath{"", nullptr}));

} // namespace

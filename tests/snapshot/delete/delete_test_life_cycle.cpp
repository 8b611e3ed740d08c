// A backup's snapshots from creation to deletion through the entry points: prepare and snap,
// an administrator removes one snapshot on the array, the reconcile reports it gone, and the
// deletion removes the rest (the preparation tests' world).
#include "host/HostVocabulary.h"
#include "prepare_test_world.h"
#include "snap_test_support.h"
#include "snapshot/delete/DeleteSnaps.h"
#include "snapshot/delete/ReconcileSnaps.h"
#include "snapshot/backup/SnapDevices.h"

#include <gtest/gtest.h>

namespace {

using preparetest::DeviceOf;
using preparetest::NfsIdentifier;
using snaptest::EditVolume;
using snaptest::SnapshotsOf;

const std::string kGroupName = "SC_1001_" + std::to_string(preparetest::kStartTime);

std::vector<int> States(preparetest::Job &job) {
    std::vector<int> states;
    for (std::size_t i = 0; i < static_cast<std::size_t>(job.Count()); ++i)
        states.push_back(job[i].Status());
    return states;
}

TEST(DeleteLifeCycle, ReconcileSeesTheSnapshotRemovedBehindItsBackAndDeletionTheRest) {
    preparetest::BuildPrepareWorld();
    preparetest::Job job;
    job.Add(DeviceOf("svm1", "/vol/volA/lun1"), "SC_1001_7_1");
    job.Add(DeviceOf("svm1", "/vol/volA/lun3"), "SC_1001_7_2");
    job.Add(DeviceOf("filer7", "/vol/vol7/lun7"), "SC_1001_7_3");
    job.Add(NfsIdentifier("/vol/vol9/exp", "filer7"), "SC_1001_7_4");
    ASSERT_EQ(0, job.Prepare());
    ASSERT_EQ(0, kdso_snapDevices(job.Items(), job.Count(), &job.util));
    ASSERT_EQ(std::vector<std::string>{kGroupName}, SnapshotsOf("filer7", "vol9"));

    EditVolume("filer7", "vol9", [](sim::Volume &volume) { volume.snapshots.clear(); });
    EXPECT_EQ(0, kdso_reconcileSnaps(job.Items(), job.Count(), &job.util));
    const int snapped = KDSO::SNAP_STATUS_SNAPPED;
    EXPECT_EQ((std::vector<int>{snapped, snapped, snapped, KDSO::SNAP_STATUS_NOT_ON_ARRAY}),
              States(job));

    // The host deletes what it still records.
    std::vector<KDSO::SnapInfo *> recorded(job.Items(), job.Items() + 3);
    EXPECT_EQ(0, kdso_deleteSnaps(recorded.data(), 3, &job.util));
    const int deleted = KDSO::SNAP_STATUS_DELETED;
    EXPECT_EQ((std::vector<int>{deleted, deleted, deleted, KDSO::SNAP_STATUS_NOT_ON_ARRAY}),
              States(job));
    for (const auto &place : {std::make_pair("svm1", "volA"), std::make_pair("filer7", "vol7")})
        EXPECT_TRUE(SnapshotsOf(place.first, place.second).empty()) << place.second;
}

} // namespace

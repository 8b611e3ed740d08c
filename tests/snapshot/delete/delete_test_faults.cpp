// Each array and server call of a mixed deletion failed in turn: the item that needed the call
// is reported not deleted and keeps its snapshot; every item reported deleted lost it.
#include "delete_test_world.h"
#include "host/HostVocabulary.h"
#include "ontap/OntapErrors.h"
#include "sim/Faults.h"

#include <algorithm>
#include <gtest/gtest.h>

namespace {

using deletetest::Job;

const int kDeleted = KDSO::SNAP_STATUS_DELETED;
const int kFailed = KDSO::SNAP_STATUS_DELETE_FAILED;

struct FaultCase {
    const char *method; // "" for no fault
    std::vector<int> states;
};

bool Holds(const std::string &system, const std::string &volume, const std::string &snapshot) {
    const std::vector<std::string> names = deletetest::SnapshotsOf(system, volume);
    return std::find(names.begin(), names.end(), snapshot) != names.end();
}

class DeleteFaults : public deletetest::WorldTest,
                     public ::testing::WithParamInterface<FaultCase> {};

TEST_P(DeleteFaults, ReportsDeletedExactlyWhatIsGone) {
    const FaultCase &c = GetParam();
    if (*c.method)
        sim::FailNext(c.method, MO_ERR_CONNECTION, "injected failure");
    Job job;
    job.Add("svm1", "volA", "bk1", "/vol/volA/lun1");
    job.Add("fas7", "vol9", "bk1", "/vol/vol9/lun1");
    job.AddDfm("bk2", {101});
    job.AddOcumSecondary("bk1");
    const int result = job.Delete();
    const std::vector<int> states = job.States();
    EXPECT_EQ(c.states, states);
    const bool allDeleted = std::count(states.begin(), states.end(), kDeleted) == 4;
    EXPECT_EQ(allDeleted ? 0 : 2, result);
    EXPECT_EQ(states[0] == kDeleted, !Holds("svm1", "volA", "bk1"));
    EXPECT_EQ(states[1] == kDeleted, !Holds("fas7", "vol9", "bk1"));
    EXPECT_EQ(states[2] == kDeleted, !Holds("fas7", "vol9", "bk2"));
    EXPECT_EQ(states[3] == kDeleted, deletetest::MarkedOn("ocum1").count("svm2:volS:bk1") == 1);
}

INSTANTIATE_TEST_SUITE_P(
    Calls, DeleteFaults,
    ::testing::Values(
        FaultCase{"", {kDeleted, kDeleted, kDeleted, kDeleted}},
        FaultCase{"DeleteOntapSnap", {kDeleted, kDeleted, kFailed, kDeleted}},
        FaultCase{"DFMDeleteBackupInstance", {kDeleted, kDeleted, kFailed, kDeleted}},
        FaultCase{"DFMMarkSnapshotForDeletion", {kDeleted, kDeleted, kDeleted, kFailed}},
        FaultCase{"getInstance", {kDeleted, kDeleted, kFailed, kDeleted}},
        // An unanswered base question keeps the DFM item's snapshot and its backup instances.
        FaultCase{"IsSnapshotSnapVaultBaseSnap", {kDeleted, kDeleted, kFailed, kDeleted}}),
    [](const ::testing::TestParamInfo<FaultCase> &info) {
        return *info.param.method ? std::string(info.param.method) : std::string("None");
    });

} // namespace

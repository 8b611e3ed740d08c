// The provisioning objects: the factory, the base's actions, the LUN's details and its
// initiator groups.
#include "provisioning_test_support.h"

#include "LogCapture.h"
#include "provisioning/KDProvNetAppLUN.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>

namespace {

using hostsim::Answer;
using hostsim::Op;

class ProvisionObjects : public ::testing::Test {
  protected:
    void SetUp() override { provtest::BuildWorld(); }
};

TEST_F(ProvisionObjects, TheFactoryMakesLunObjectsWhateverTheType) {
    for (int type : {0, 1, 99}) {
        // The caller owns the returned object, so the unique_ptr deletes it. The type value has no
        // influence: even 99 gives a LUN object.
        std::unique_ptr<KDSprovNetApp> object(
            KDSprovNetApp::GetInstance(static_cast<KDProvNetAppObjectType>(type)));
        EXPECT_NE(nullptr, dynamic_cast<KDSprovNetAppLUN *>(object.get())) << type;
    }
}

// Success from the base means only that nothing was tried: the simulator's call log stays empty. A
// derived class that leaves out one of these actions would report success in the same way.
TEST_F(ProvisionObjects, TheBaseActionsDoNothing) {
    KDSprovNetApp base;
    ManageONTAP ontap;
    EXPECT_FALSE(base.Create(ontap).IsError());
    EXPECT_FALSE(base.Delete(ontap).IsError());
    EXPECT_FALSE(base.DeleteVolume(ontap).IsError());
    sim::Lock lock(sim::WorldMutex());
    EXPECT_TRUE(sim::TheWorld().counters.log.empty());
}

// One row of the details test. A read can fail through the script, or it can succeed and deliver
// an empty name; the two lead to different messages.
struct DetailsCase {
    const char *name;
    std::optional<Op> failing; // the read that fails, if any
    const char *lun;
    const char *volume;
    const char *aggregate;
    const char *error; // empty: success
};

class ProvisionObjectDetails : public ProvisionObjects,
                               public ::testing::WithParamInterface<DetailsCase> {};

TEST_P(ProvisionObjectDetails, ReadsTheThreeNamesOrSaysWhichFailed) {
    const DetailsCase &c = GetParam();
    hostsim::LunRequest request(provtest::Request("svm1", c.lun, c.volume, "x"));
    request.Update([&](hostsim::LunRequestData &d) { d.aggregateName = c.aggregate; });
    // Queues one failing answer for the chosen read, so the other names stay readable and the
    // message must point at this one.
    if (c.failing)
        request.Script().Push(*c.failing, Answer::Fail(1));
    KDSprovNetAppLUN object;
    const CUxError result = object.GetAndSetDetails(&request, 77);
    EXPECT_EQ(std::string(c.error), result.AsString());
    // The first character is zero only for an empty text, so an error is expected exactly in the
    // rows that name one.
    EXPECT_EQ(*c.error != 0, result.IsError());
}

// Shared by all three names: once the reads have succeeded, the message does not say which name
// was empty.
const char *const kNameEmpty =
    "One or more of the required parameters lunname, volname or aggregate name is empty.";

// The rows with an Op keep all names filled, so only the failed read can cause the error. The rows
// with an empty name let every read succeed, so only the check for emptiness can.
INSTANTIATE_TEST_SUITE_P(
    Cases, ProvisionObjectDetails,
    ::testing::Values(DetailsCase{"AllThere", std::nullopt, "lun1", "vol1", "aggr1", ""},
                      DetailsCase{"LunUnreadable", Op::GetLunName, "lun1", "vol1", "aggr1",
                                  "Unable to get the lun name."},
                      DetailsCase{"VolumeUnreadable", Op::GetVolumeName, "lun1", "vol1", "aggr1",
                                  "Unable to get the volume name."},
                      DetailsCase{"AggregateUnreadable", Op::GetAggregateName, "lun1", "vol1",
                                  "aggr1", "Unable to get the aggregate name."},
                      DetailsCase{"VolumeEmpty", std::nullopt, "lun1", "", "aggr1", kNameEmpty},
                      DetailsCase{"AggregateEmpty", std::nullopt, "lun1", "vol1", "", kNameEmpty},
                      DetailsCase{"LunEmpty", std::nullopt, "", "vol1", "aggr1", kNameEmpty}),
    [](const ::testing::TestParamInfo<DetailsCase> &info) { return info.param.name; });

TEST_F(ProvisionObjects, ASizeOfZeroIsAcceptedInTheDetails) {
    hostsim::LunRequestData data = provtest::Request("svm1", "lun1");
    // Unlike the three names, the size is not a required value: zero passes and is logged as it
    // is.
    data.lunSize = 0;
    hostsim::LunRequest request(data);
    KDSprovNetAppLUN object;
    EXPECT_FALSE(object.GetAndSetDetails(&request, 77).IsError());
    EXPECT_EQ(1, kdtest::CountLogged("Got lunname[lun1], volname[vol1] aggregate name[aggr1] "
                                     "lunsize :[0]."));
}

// The empty path is refused locally. The call count of zero shows that the filer is not asked,
// although the message has the same form as one for a failed query.
TEST_F(ProvisionObjects, InitiatorsOfAnEmptyPathAreNotAsked) {
    KDSprovNetAppLUN object;
    ManageONTAP ontap;
    std::vector<LunIgroupAssign_t> groups;
    const CUxError result = object.GetLUNInitiators(ontap, "", groups);
    EXPECT_EQ("Unable to get the Initiators. Error:[Invalid arguements. Empty Lun Path]",
              result.AsString());
    EXPECT_EQ(0, sim::CallCount("GetInitiatorsMappedToLUN"));
}

} // namespace

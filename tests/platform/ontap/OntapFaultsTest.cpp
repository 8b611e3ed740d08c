// Fault rules applied to ManageONTAP calls.
#include "OntapTestWorld.h"

#include "sim/World.h"

#include <gtest/gtest.h>

namespace {

using ontaptest::Aim;
using ontaptest::AimAt;

// svm1 is aimed through its interface name, so the configured name differs from the vserver name
// and the target tests can tell the two apart.
const Aim kSvm1 = {"svm1-nfs", "", "", "vsadmin", "svm1-pass-1"};
const Aim kSvm2 = {"svm2", "", "", "vsadmin", "svm2-pass-1"};

// Reads the number of successful connects under the world lock. Faulted opens must leave it
// unchanged.
int Connects() {
    sim::Lock lock(sim::WorldMutex());
    return sim::TheWorld().counters.connects;
}

class OntapFaults : public ::testing::Test {
  protected:
    void SetUp() override { ontaptest::BuildTestWorld(); }

    // Results of count calls of GetAliasList on svm1 (1 ok, otherwise the error).
    std::vector<int> AliasResults(int count) {
        // One object makes all the calls, so rules that count calls see them in sequence on the
        // same system.
        ManageONTAP ontap(7);
        AimAt(ontap, kSvm1);
        std::vector<int> results;
        for (int i = 0; i < count; ++i) {
            std::vector<MOCModeAlias> aliases;
            // The error is read right after the failed call, before the next call can replace it.
            // A success is stored as 1, so the expected lists mix 1 with error codes.
            results.push_back(ontap.GetAliasList(aliases) == 1 ? 1 : ontap.GetLastError());
        }
        return results;
    }
};

// The rule is used up by the first call: 13 once, then two successes.
TEST_F(OntapFaults, NextFailsOnlyTheNextMatchingCall) {
    sim::FailNext("GetAliasList", 13, "injected");
    EXPECT_EQ((std::vector<int>{13, 1, 1}), AliasResults(3));
}

TEST_F(OntapFaults, NthFailsOnlyThatCall) {
    // The position counts from 1, so 2 hits the second call and spares the first and third.
    sim::FailNth("GetAliasList", 2, 78, "injected");
    EXPECT_EQ((std::vector<int>{1, 78, 1}), AliasResults(3));
}

TEST_F(OntapFaults, EveryFailsEachCall) {
    sim::FailEvery("GetAliasList", 52, "injected");
    EXPECT_EQ((std::vector<int>{52, 52, 52}), AliasResults(3));
}

TEST_F(OntapFaults, RulesOfOtherMethodsDoNotApply) {
    sim::FailEvery("GetVserverList", 52, "injected");
    EXPECT_EQ((std::vector<int>{1, 1}), AliasResults(2));
}

// One row of the target test: name becomes the test's suffix, target goes into the rule, and
// failsSvm1 says whether svm1's call must fail.
struct Targeted {
    const char *name;
    const char *target;
    bool failsSvm1;
};

class OntapFaultTargets : public OntapFaults, public ::testing::WithParamInterface<Targeted> {};

TEST_P(OntapFaultTargets, RuleWithATargetFailsOnlyCallsThatConcernIt) {
    sim::FailEvery("GetVserverList", 52, "injected", GetParam().target);
    ManageONTAP svm1(7), svm2(7);
    AimAt(svm1, kSvm1);
    AimAt(svm2, kSvm2);
    std::vector<MOVserverInfo_t> vservers;
    EXPECT_EQ(GetParam().failsSvm1 ? 0 : 1, svm1.GetVserverList(vservers, "svm1", true, 2));
    // svm2 must succeed for every row, which shows that a target limits the rule to svm1 even
    // though both objects call the same method.
    EXPECT_EQ(1, svm2.GetVserverList(vservers, "", true, 2));
}

// A target matches by vserver name, by that name in another case, or by the name the object was
// aimed with. svm3 matches none of these, so the call goes through.
INSTANTIATE_TEST_SUITE_P(Targets, OntapFaultTargets,
                         ::testing::Values(Targeted{"Vserver", "svm1", true},
                                           Targeted{"VserverOtherCase", "SVM1", true},
                                           Targeted{"ConfiguredName", "svm1-nfs", true},
                                           Targeted{"Other", "svm3", false}),
                         [](const ::testing::TestParamInfo<Targeted> &info) {
                             // GoogleTest accepts only letters, digits and underscores here, and
                             // the names must be unique within the suite.
                             return info.param.name;
                         });

// Both calls use the same cluster login, so only the vserver argument differs. The rule for svm2
// fails the first and lets the second pass.
TEST_F(OntapFaults, TargetMatchesWhatTheOperationConcerns) {
    sim::FailEvery("GetVserverList", 52, "injected", "svm2");
    ManageONTAP cluster(7);
    AimAt(cluster, {"c1", "", "", "admin", "c1-pass-1"});
    std::vector<MOVserverInfo_t> vservers;
    EXPECT_EQ(0, cluster.GetVserverList(vservers, "svm2", true, 2));
    EXPECT_EQ(1, cluster.GetVserverList(vservers, "svm1", true, 2));
}

// svm2 belongs to cluster c1, so a rule on the array reaches it. The filer f7 is a system of its
// own and is untouched.
TEST_F(OntapFaults, ArrayTargetMatchesEveryVserverOfTheCluster) {
    sim::FailEvery("GetAliasList", 52, "injected", "c1");
    ManageONTAP svm2(7), filer(7);
    AimAt(svm2, kSvm2);
    AimAt(filer, {"f7", "", "", "root", "f7-pass-1"});
    std::vector<MOCModeAlias> aliases;
    EXPECT_EQ(0, svm2.GetAliasList(aliases));
    EXPECT_EQ(1, filer.GetAliasList(aliases));
}

TEST_F(OntapFaults, FaultedCallGivesTheRulesErrorAndChangesNothing) {
    sim::FailNext("OpenConnection", 2, "injected connect failure");
    ManageONTAP ontap(7);
    AimAt(ontap, kSvm1);
    EXPECT_EQ(0, ontap.OpenConnection());
    std::string text;
    EXPECT_EQ(2, ontap.GetLastError(text));
    EXPECT_EQ("injected connect failure", text);
    EXPECT_FALSE(ontap.IsConnected());
    // The fault comes before any connecting, so not even the connect counter moves.
    EXPECT_EQ(0, Connects());

    sim::FailNext("GetAliasList", 13, "injected");
    // Two elements are put in beforehand: a size still at 2 afterwards shows that a faulted call
    // leaves the output list as it was.
    std::vector<MOCModeAlias> aliases(2);
    EXPECT_EQ(0, ontap.GetAliasList(aliases));
    EXPECT_EQ(2u, aliases.size());
    EXPECT_FALSE(ontap.IsConnected()); // not even connected on demand
    EXPECT_EQ(0, Connects());
}

// A faulted open reports failure but does not drop the existing connection. The open after it
// succeeds on that connection, so the connect count stays at 1.
TEST_F(OntapFaults, FaultedOpenOnAnOpenConnectionKeepsIt) {
    ManageONTAP ontap(7);
    AimAt(ontap, kSvm1);
    ASSERT_EQ(1, ontap.OpenConnection());
    sim::FailNext("OpenConnection", 34, "injected");
    EXPECT_EQ(0, ontap.OpenConnection());
    EXPECT_TRUE(ontap.IsConnected());
    EXPECT_EQ(1, ontap.OpenConnection());
    EXPECT_EQ(1, Connects());
}

// The log keeps one record per call with its error, 0 for the first and 78 for the second, and
// CallCount includes the failed one.
TEST_F(OntapFaults, FaultedCallsAreCountedWithTheirError) {
    sim::FailNth("GetAliasList", 2, 78, "injected");
    AliasResults(2);
    sim::Lock lock(sim::WorldMutex());
    const std::vector<sim::CallRecord> &log = sim::TheWorld().counters.log;
    ASSERT_EQ(2u, log.size());
    EXPECT_EQ(0, log[0].error);
    EXPECT_EQ(78, log[1].error);
    EXPECT_EQ(2, sim::CallCount("GetAliasList", "svm1"));
}

} // namespace

// What the world counts of ManageONTAP: calls, connects and live objects.
#include "OntapTestWorld.h"

#include "sim/World.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

using ontaptest::AimAt;

// Copies the counters while holding the world lock, so a test can check the copy with no lock held
// and later library calls cannot change the numbers it compares.
sim::Counters CountersNow() {
    sim::Lock lock(sim::WorldMutex());
    return sim::TheWorld().counters;
}

// The tests compare exact totals, so each one needs a freshly built world whose counters start at
// zero.
class OntapCounters : public ::testing::Test {
  protected:
    void SetUp() override { ontaptest::BuildTestWorld(); }
};

TEST_F(OntapCounters, CallsAreCountedPerMethodAndPerSystem) {
    ManageONTAP svm1(7), filer(7);
    AimAt(svm1, {"10.1.1.1", "", "", "vsadmin", "svm1-pass-1"});
    AimAt(filer, {"f7.example.com", "", "", "root", "f7-pass-1"});
    std::vector<MOCModeAlias> aliases;
    svm1.OpenConnection();
    svm1.GetAliasList(aliases);
    filer.GetAliasList(aliases);
    filer.GetAliasList(aliases);

    const sim::Counters counters = CountersNow();
    EXPECT_EQ(1, counters.calls.at("OpenConnection"));
    EXPECT_EQ(3, counters.calls.at("GetAliasList"));
    // svm1 is aimed by address and the filer by a full host name, yet both are counted under the
    // system's own name. Each made two calls, which gives the four log entries below.
    EXPECT_EQ(2, counters.callsPerSystem.at("svm1"));
    EXPECT_EQ(2, counters.callsPerSystem.at("f7"));
    EXPECT_EQ(2, sim::CallCount("GetAliasList", "F7"));
    EXPECT_EQ(1, sim::CallCount("GetAliasList", "svm1"));
    EXPECT_EQ(1, sim::CallCount("GetAliasList", "c1")); // the cluster counts its vservers' calls
    // Only svm1 opens explicitly. The filer connects on demand in its first GetAliasList and
    // reuses that connection in the second, so the total is 2, not 3.
    EXPECT_EQ(2, counters.connects);
    ASSERT_EQ(4u, counters.log.size());
    EXPECT_EQ("OpenConnection", counters.log[0].method);
    EXPECT_EQ("c1", counters.log[0].array);
    EXPECT_EQ("svm1", counters.log[0].vserver);
    EXPECT_EQ("f7", counters.log[3].system);
}

TEST_F(OntapCounters, CallOnAnUnknownHostIsCountedUnderTheConfiguredName) {
    ManageONTAP ontap(7);
    AimAt(ontap, {"nosuch", "", "", "root", "f7-pass-1"});
    ontap.OpenConnection();
    const sim::Counters counters = CountersNow();
    // No system answers to this name, so the aim's own text becomes the key. The attempt goes to
    // failedConnects and leaves connects at 0.
    EXPECT_EQ(1, counters.callsPerSystem.at("nosuch"));
    EXPECT_EQ(1, counters.failedConnects);
    EXPECT_EQ(0, counters.connects);
}

TEST_F(OntapCounters, LiveObjectsAreCountedUntilDestroyed) {
    {
        // This object is never aimed or opened but still counts as live: the count follows the
        // object's lifetime, not its connection.
        ManageONTAP first(7);
        std::unique_ptr<ManageONTAP> second(new ManageONTAP(7));
        AimAt(*second, {"f7", "", "", "root", "f7-pass-1"});
        ASSERT_EQ(1, second->OpenConnection());
        EXPECT_EQ(2, CountersNow().liveOntap);
        second.reset();
        EXPECT_EQ(1, CountersNow().liveOntap);
    }
    // The live count falls 2, 1, 0 as the objects are destroyed, while createdOntap stays at 2
    // because destruction does not lower it.
    const sim::Counters counters = CountersNow();
    EXPECT_EQ(0, counters.liveOntap);
    EXPECT_EQ(2, counters.createdOntap);
}

} // namespace

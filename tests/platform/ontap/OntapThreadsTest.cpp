// Two ManageONTAP objects used from two threads at once.
#include "OntapTestWorld.h"

#include "sim/World.h"

#include <gtest/gtest.h>

#include <thread>

namespace {

using ontaptest::Aim;
using ontaptest::AimAt;

const int kRounds = 300;

// Re-aims the object between two names of one system each round, so that every round makes
// a real connect, and counts the rounds that did not work.
int RunRounds(const Aim &first, const Aim &second, std::size_t roles) {
    ManageONTAP ontap(7);
    int failures = 0;
    for (int round = 0; round < kRounds; ++round) {
        AimAt(ontap, round % 2 ? second : first);
        std::vector<MOCModeAlias> aliases;
        if (ontap.OpenConnection() != 1 || ontap.GetAliasList(aliases) != 1 ||
            aliases.size() != roles)
            ++failures;
    }
    return failures;
}

TEST(OntapThreads, TwoObjectsInTwoThreadsDoNotDisturbEachOther) {
    ontaptest::BuildTestWorld();
    int vserverFailures = -1, filerFailures = -1;
    std::thread vserver([&] {
        vserverFailures = RunRounds({"svm1", "", "", "vsadmin", "svm1-pass-1"},
                                    {"svm1-nfs", "", "", "vsadmin", "svm1-pass-1"}, 2);
    });
    std::thread filer([&] {
        filerFailures =
            RunRounds({"f7", "", "", "root", "f7-pass-1"}, {"e0a", "", "", "root", "f7-pass-1"}, 1);
    });
    vserver.join();
    filer.join();

    EXPECT_EQ(0, vserverFailures);
    EXPECT_EQ(0, filerFailures);
    sim::Lock lock(sim::WorldMutex());
    const sim::Counters &counters = sim::TheWorld().counters;
    EXPECT_EQ(2 * kRounds, counters.connects);
    EXPECT_EQ(kRounds, counters.connectsPerSystem.at("svm1"));
    EXPECT_EQ(kRounds, counters.connectsPerSystem.at("f7"));
    EXPECT_EQ(4u * kRounds, counters.log.size());
}

} // namespace

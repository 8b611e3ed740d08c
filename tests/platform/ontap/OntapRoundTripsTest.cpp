// The counters tell round trips from calls the library answers from what it holds.
#include "OntapTestWorld.h"

#include "sim/Counters.h"
#include "sim/World.h"

#include <gtest/gtest.h>

namespace {

using ontaptest::Aim;

TEST(OntapRoundTrips, OpensOnAnOpenConnectionAndTheHeldVersionAreLocal) {
    ontaptest::BuildTestWorld();
    ManageONTAP ontap;
    ontaptest::AimAt(ontap, Aim{"svm1", "", "", "vsadmin", "svm1-pass-1"});
    int major = 0, minor = 0, micro = 0;
    // Nothing has opened the connection yet, so this call has to reach the array; the repeat after
    // OpenConnection is answered from the version held.
    ASSERT_EQ(1, ontap.GetFileServerVersion(major, minor, micro, false)) << "connects on demand";
    ASSERT_EQ(1, ontap.OpenConnection());
    ASSERT_EQ(1, ontap.GetFileServerVersion(major, minor, micro, false));
    std::string address = "FD00:0:0::5";
    ontap.NormalizeIPv6Address(address);
    std::vector<VolumeInfo_t> volumes;
    ontap.GetVolumeList(volumes, "", {});

    EXPECT_EQ(1, sim::RoundTripCount("GetFileServerVersion"));
    EXPECT_EQ(1, sim::LocalAnswerCount("GetFileServerVersion"));
    EXPECT_EQ(0, sim::RoundTripCount("OpenConnection"));
    EXPECT_EQ(1, sim::LocalAnswerCount("OpenConnection"));
    EXPECT_EQ(1, sim::LocalAnswerCount("NormalizeIPv6Address"));
    // The two round trips are the first version call and the volume list; the three local answers
    // are OpenConnection, the second version call and the address normalisation.
    EXPECT_EQ(2, sim::RoundTripCount());
    EXPECT_EQ(3, sim::LocalAnswerCount());
    EXPECT_EQ(3, sim::TheWorld().counters.localAnswers);
    // GetVolumeList ran last, so counting from the final log entry leaves out the earlier version
    // round trip.
    const std::size_t from = sim::TheWorld().counters.log.size() - 1;
    EXPECT_EQ(1, sim::RoundTripCount("", from)) << "only the volume list";
}

} // namespace

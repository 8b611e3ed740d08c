// The report of the demo over the embedded world lists each system's LUNs at its own paths:
// the LUN the simulated transfer brought to the mirror destination lies in the destination's
// volume, not in the source's.
#include "RunProcess.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>
#include <string>

namespace {

using ::testing::HasSubstr;
using ::testing::Not;

TEST(DemoReplica, TheMirrorDestinationsLunIsListedAtItsOwnPath) {
    const std::string log = TempPath("replica.log");
    const Outcome run = Start("demo --log '" + log + "'");
    std::remove(log.c_str());
    ASSERT_EQ(0, run.exitCode) << run.err;
    std::istringstream report(Block(run.out, "report"));
    std::string destinationLuns;
    for (std::string line; std::getline(report, line);)
        if (line.compare(0, 10, "   svm_dr ") == 0 && line.find("/vol/") != std::string::npos)
            destinationLuns += line + "\n";
    EXPECT_THAT(destinationLuns, HasSubstr("/vol/vol_lun_dst/lun_db"));
    EXPECT_THAT(destinationLuns, Not(HasSubstr("/vol/vol_lun/"))) << destinationLuns;
}

} // namespace

// GetArrayInfoFromUNCPath and getArrayDetailsForMagPaths.
#include "reporting/PathLookups.h"

#include "ReportTestWorld.h"
#include "hostsim/OSUtil.h"
#include "hostsim/VolSnapArrayInfoRecorder.h"

#include <gtest/gtest.h>

namespace {

using namespace reporttest;

// A server name counts only when it is non-empty, follows exactly two backslashes and is closed by
// a third. Thus \\filer7\share gives "filer7", while \\filer7 is refused for want of a share and
// forward slashes are not accepted in place of backslashes.
TEST(UncPath, FileServerIsTheTextAfterTheTwoBackslashes) {
    struct Case {
        const char *unc;
        bool parsed;
        const char *fileServer;
    };
    const Case cases[] = {
        {"\\\\filer7\\share\\dir", true, "filer7"},
        {"\\\\filer7\\share", true, "filer7"},
        {"\\\\f\\s", true, "f"},
        {"\\\\filer7", false, ""},  // no share
        {"\\\\", false, ""},        // too short
        {"\\", false, ""},          // too short
        {"", false, ""},            // empty
        {"\\\\\\share", false, ""}, // empty server name
        {"//filer7/share", false, ""},
        {"x\\filer7\\share", false, ""},
    };
    for (const Case &c : cases) {
        std::string fileServer;
        EXPECT_EQ(c.parsed, ParseUncFileServer(c.unc, fileServer)) << c.unc;
        EXPECT_EQ(c.fileServer, fileServer) << c.unc;
    }
}

class PathLookups : public ::testing::Test {
  protected:
    void SetUp() override { BuildReportWorld(); }

    hostsim::VolSnapArrayInfoRecorder report;
    hostsim::OSUtil util{78};
};

TEST_F(PathLookups, ShareResolvesToRegisteredArrayAndVolume) {
    std::string array, volume;
    ASSERT_TRUE(GetArrayInfoFromUNCPath(&report, &util, "\\\\svm1\\share1\\dir", array, volume));
    EXPECT_EQ("svm1", array);
    EXPECT_EQ("vol1", volume);
}

// "svm1-cifs" is not the name the array is registered under, so the lookup has to go through the
// array's aliases. The host is handed one alias list on the way, and the caller gets back "svm1".
TEST_F(PathLookups, ShareByAnInterfaceNameGivesTheRegisteredName) {
    std::string array, volume;
    ASSERT_TRUE(GetArrayInfoFromUNCPath(&report, &util, "\\\\svm1-cifs\\share1", array, volume));
    EXPECT_EQ("svm1", array);
    EXPECT_EQ("vol1", volume);
    EXPECT_EQ(1, report.AliasLists().size());
}

// The volume starts as "untouched" to show that a refused path leaves the output alone. The rows
// fail at successive stages: parsing, credentials, then the search for the share on the array.
TEST_F(PathLookups, RefusedPaths) {
    struct Case {
        const char *unc;
        const char *line;
    };
    const Case cases[] = {
        {"\\\\filer7", "Invalid UNC path [\\\\filer7]"},
        {"ab", "Invalid UNC path [ab]"},
        {"\\\\nowhere\\share", "Failed to get credentials for array:[nowhere]!!!"},
        {"\\\\svm1\\noshare", "Failed to get array details for UNC path[\\\\svm1\\noshare]!!!"},
    };
    for (const Case &c : cases) {
        std::string array, volume = "untouched";
        EXPECT_FALSE(GetArrayInfoFromUNCPath(&report, &util, c.unc, array, volume)) << c.unc;
        EXPECT_EQ("untouched", volume) << c.unc;
        EXPECT_EQ(1, CountLogged(c.line)) << c.unc;
    }
    // An empty path and a missing report object are refused as well, without a log line being
    // required.
    std::string array, volume;
    EXPECT_FALSE(GetArrayInfoFromUNCPath(&report, &util, "", array, volume));
    EXPECT_FALSE(GetArrayInfoFromUNCPath(nullptr, &util, "\\\\svm1\\share1", array, volume));
}

// Both mount paths list the local disk, which accounts for the two "not a NetApp" lines. For the
// second path the search must go on to the next device, which names svm1.
TEST_F(PathLookups, MountPathDevicesOnArraysSetLunAndVolumeIds) {
    const int local = report.AddMountPath({"/dev/local-disk"});
    const int nas = report.AddMountPath(
        {"/dev/local-disk", "{type:nfs,lunuuid:10.0.1.1:/vol1,targethostname:svm1}"});
    ASSERT_EQ(0, getArrayDetailsForMagPaths(&report, &util));
    EXPECT_FALSE(report.MountPath(local).lunId.has_value());
    const hostsim::MountPathRow row = report.MountPath(nas);
    ASSERT_TRUE(row.lunId.has_value());
    ASSERT_TRUE(row.volumeId.has_value());
    EXPECT_EQ(2, CountLoggedContaining("Is not a NetApp mount point"));
    ASSERT_EQ(2u, report.RegisteredPaths().size());
    // Only the first six characters are compared: the array name and the two separators after it.
    EXPECT_EQ("svm1||", report.RegisteredPaths().at(1).substr(0, 6));
}

// The scripted failure is used up by the first device list asked for, that of /dev/a. /dev/b is
// still examined and fails for a different reason, and neither failure changes the result 0.
TEST_F(PathLookups, AMountPathWithoutDevicesIsSkipped) {
    report.AddMountPath({"/dev/a"});
    report.AddMountPath({"/dev/b"});
    report.Script().Push(hostsim::Op::MountPathGetDeviceList, hostsim::Answer::Fail(3));
    EXPECT_EQ(0, getArrayDetailsForMagPaths(&report, &util));
    EXPECT_EQ(1, CountLogged("Failed to get device list"));
    EXPECT_EQ(1, CountLoggedContaining("DetermineFileServer Failed for mount point:[/dev/b]"));
}

// Without the list there is nothing to go through, so unlike a single bad mount path this fails
// the whole call.
TEST_F(PathLookups, NoMountPathListIsAFailure) {
    report.Script().Push(hostsim::Op::GetMagneticMountPathList, hostsim::Answer::Fail(1));
    EXPECT_EQ(1, getArrayDetailsForMagPaths(&report, &util));
}

} // namespace

// kdso_getDFMDataSetInfo: datasets, nodes and members handed to the host's records.
#include "reporting/DataSetReport.h"

#include "PruneTestWorld.h"
#include "hostsim/DataSetReports.h"
#include "hostsim/OSUtil.h"
#include "ontap/OntapErrors.h"
#include "sim/Faults.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

using namespace prunetest;

// The separator is the first ":/", and the volume ends at the next slash, so "filerA:/vol1/qt1"
// gives "filerA" and "vol1". A lone ":" does not split, while ":/vol1" does and yields an empty
// file server.
TEST(MemberName, SplitsAtTheFirstColonSlash) {
    struct Case {
        const char *member;
        bool split;
        const char *fileServer;
        const char *volume;
    };
    const Case cases[] = {
        {"filerA:/vol1/qt1", true, "filerA", "vol1"},
        {"filerA:/vol1", true, "filerA", "vol1"},
        {"filerA:vol1", false, "", ""},
        {"", false, "", ""},
        {":/vol1", true, "", "vol1"},
    };
    for (const Case &c : cases) {
        // The outputs start non-empty, so the rows that do not split prove that both strings are
        // cleared and not just left alone.
        std::string fileServer = "x", volume = "y";
        EXPECT_EQ(c.split, SplitMemberName(c.member, fileServer, volume)) << c.member;
        EXPECT_EQ(c.fileServer, fileServer) << c.member;
        EXPECT_EQ(c.volume, volume) << c.member;
    }
}

class DataSetReport : public ::testing::Test {
  protected:
    void SetUp() override {
        BuildPruneWorld();
        Edit([](sim::World &w) {
            sim::ManagementServer &server = Server(w);
            // Conformance numbers reach the host as words: the 2 set here is expected as
            // "conformant", and the 3 given to ds3 below as "conforming".
            server.datasets.at(0).conformance = 2;
            server.datasets.at(0).nodes.at(1).resourcePool = "pool-b";
            // A member whose name has no ":/" and one on an array nobody registered.
            server.datasets.at(0).nodes.at(1).members.push_back({"b4", "svm2-s4", {"ds1"}, ""});
            server.datasets.at(0).nodes.at(1).members.push_back(
                {"b5", "nowhere:/vol5", {"ds1"}, ""});
            sim::Dataset second;
            second.id = "ds2";
            second.name = "Silver";
            second.conformance = 4;
            second.nodes.push_back(sim::DatasetNode());
            server.datasets.push_back(second);
            // The copy brings along the single empty node of ds2; only id, name and conformance
            // differ.
            sim::Dataset third = second;
            third.id = "ds3";
            third.name = "Bronze";
            third.conformance = 3;
            server.datasets.push_back(third);
        });
    }
    hostsim::OSUtil util{3};
};

TEST_F(DataSetReport, DatasetsNodesAndMembersReachTheHost) {
    hostsim::DataSetReportRecorder report("ocum1", 77);
    report.SetDatasets({"ds1", "ds2", "ds3"}, {"ss1", "", ""});
    // Datasets are listed one call each in the order given, so failing the second call hits ds2.
    // The call still returns 0 and goes on to ds3.
    sim::FailNth("DFMDatasetList", 2, MO_ERR_SOCKET_CONNECT, "busy");
    ASSERT_EQ(0, kdso_getDFMDataSetInfo(&report, &util));
    ASSERT_EQ(2u, report.Reported().size()); // the second could not be read
    const hostsim::ReportedDataset &gold = report.Reported().at(0);
    EXPECT_EQ("ds1", gold.id.value());
    EXPECT_EQ(77, gold.serverId.value());
    EXPECT_EQ("conformant", gold.conformance.value());
    // Index 1 is ds3, because ds2 was left out and not reported as an empty record.
    EXPECT_EQ("conforming", report.Reported().at(1).conformance.value());
    EXPECT_EQ(0, gold.statusCode.value());
    ASSERT_EQ(2u, gold.nodes.size());
    EXPECT_FALSE(gold.nodes.at(0).resourcePool.has_value());
    EXPECT_EQ("pool-b", gold.nodes.at(1).resourcePool.value());
    // An id of 0 stands for no id, so the optional field stays unset and is not reported as 0.
    EXPECT_FALSE(gold.nodes.at(0).itemId.has_value()); // item id 0
    const std::vector<hostsim::ReportedMember> &backups = gold.nodes.at(1).members;
    // The two members appended in SetUp come last, at indexes 3 and 4, behind the three of the
    // prune world.
    ASSERT_EQ(5u, backups.size());
    EXPECT_EQ("svm2", backups.at(0).arrayName.value());
    EXPECT_EQ("s1", backups.at(0).volumeName.value());
    // The source comes from the relationship that ends at this member, here m1 to svm2:/s1. A
    // primary member is no relationship's destination, so its source stays unset, as checked
    // further down.
    EXPECT_EQ("m1", backups.at(0).sourceId.value()); // its relationship
    EXPECT_EQ("svm1:/p1", backups.at(0).sourceName.value());
    EXPECT_EQ("", backups.at(3).arrayName.value()); // no ":/"
    EXPECT_EQ("", backups.at(3).volumeName.value());
    EXPECT_EQ("", backups.at(4).arrayName.value()); // no registered array
    // The volume is cut from the member name alone and survives even though "nowhere" matches no
    // registered array.
    EXPECT_EQ("vol5", backups.at(4).volumeName.value());
    EXPECT_FALSE(gold.nodes.at(0).members.at(0).sourceId.has_value());
    EXPECT_EQ(0, report.LiveRecords());
}

// The two lists are matched by index. ds2 at index 1 has no partner in a list of one, so it is
// logged and still reported.
TEST_F(DataSetReport, AShortStorageServiceListIsNotReadPastItsEnd) {
    hostsim::DataSetReportRecorder report("ocum1", 77);
    report.SetDatasets({"ds1", "ds2"}, {"ss1"});
    ASSERT_EQ(0, kdso_getDFMDataSetInfo(&report, &util));
    EXPECT_EQ(2u, report.Reported().size());
    EXPECT_EQ(1, kdtest::CountLoggedContaining("No storage service id for Dataset[ds2]"));
}

// A host that fills the whole 1024-byte name buffer and leaves no NUL in it.
class FullNameBufferRecorder : public hostsim::DataSetReportRecorder {
  public:
    using hostsim::DataSetReportRecorder::DataSetReportRecorder;
    // Returning 0 claims success, so the caller has nothing but its own buffer size to stop the
    // read.
    int GetServerName(char *name) override {
        std::memset(name, 'x', 1024);
        return 0;
    }
};

// The expected name has 1023 characters, not 1024, because the last byte of the buffer is given up
// for the terminator. No credentials exist for such a name, hence the result 1.
TEST_F(DataSetReport, AServerNameFillingItsBufferIsReadNoFurtherThanItsEnd) {
    FullNameBufferRecorder full("ocum1", 1);
    EXPECT_EQ(1, kdso_getDFMDataSetInfo(&full, &util));
    EXPECT_EQ(1, kdtest::CountLogged("Could not get Credentials for oncommand server:[" +
                                     std::string(1023, 'x') + "]."));
}

// The call can end at two stages. An empty name, logged as EMPTY, fails at the credentials;
// "ocum1" has credentials but fails at the connection once the server is unreachable.
TEST_F(DataSetReport, NoCredentialsOrNoServerEndTheCall) {
    hostsim::DataSetReportRecorder unnamed("", 1);
    EXPECT_EQ(1, kdso_getDFMDataSetInfo(&unnamed, &util));
    EXPECT_EQ(1, kdtest::CountLogged("Could not get Credentials for oncommand server:[EMPTY]."));
    Edit([](sim::World &w) { Server(w).reachable = false; });
    hostsim::DataSetReportRecorder down("ocum1", 1);
    EXPECT_EQ(1, kdso_getDFMDataSetInfo(&down, &util));
    EXPECT_EQ(1,
              kdtest::CountLogged("Could not create ontap object for oncommand server:[ocum1]."));
}

} // namespace

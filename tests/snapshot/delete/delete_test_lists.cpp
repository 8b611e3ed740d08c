// The delete lists: entries by exact array name in first-met order, nodes in the order added,
// and the items the list functions refuse.
#include "snapshot/delete/DeleteLists.h"

#include "LogCapture.h"
#include "hostsim/SnapItem.h"
#include "kd/EvDebug.h"

#include <gtest/gtest.h>

namespace {

// Builds the credentials for tests that call the two list functions directly and inspect the
// resulting vectors, with no simulated world and nothing deleted. The lists carry all the state:
// each call either finds the entry for its array or appends one, then adds a node to it. The
// regular list has two levels, file server and snapshot, and the server list puts a DFM or OCUM
// server above them. The defaults fill in the login, so a refusal case can blank one field and
// leave the rest valid.
_NAArrayNameAndCreds Creds(const std::string &name, const std::string &user = "root",
                           const std::string &password = "List-Pass-1") {
    _NAArrayNameAndCreds creds;
    creds.sArrayName = name;
    creds.sUserName = user;
    creds.sPassword = password;
    return creds;
}

TEST(DeleteLists, GroupsByExactArrayNameInFirstMetOrder) {
    hostsim::SnapItem a, b, c, d;
    std::vector<DeleteSnapFilerInfo> list;
    AddSnapToRegSnapDeleteList(list, Creds("fas7"), "vol1", "/vol/vol1/l", "s1", &a);
    // Differs from the first name only in case and must still get an entry of its own.
    AddSnapToRegSnapDeleteList(list, Creds("FAS7"), "vol1", "/vol/vol1/l", "s1", &b);
    AddSnapToRegSnapDeleteList(list, Creds("fas7"), "vol2", "/vol/vol2/l", "s2", &c);
    AddSnapToRegSnapDeleteList(list, Creds("svm1"), "vol3", "/vol/vol3/l", "s3", &d);
    // Four calls give three entries: fas7 with a and c, FAS7 with b, and svm1 with d.
    ASSERT_EQ(3u, list.size());
    EXPECT_EQ("fas7", list[0].stFilerCreds.sArrayName);
    EXPECT_EQ("FAS7", list[1].stFilerCreds.sArrayName);
    ASSERT_EQ(2u, list[0].vSnaps.size());
    // The node holds the address of the caller's item, so the items must outlive the list.
    EXPECT_EQ(&a, list[0].vSnaps[0].pSnapInfo);
    EXPECT_EQ(&c, list[0].vSnaps[1].pSnapInfo);
    EXPECT_EQ("vol2", list[0].vSnaps[1].sVolumeName);
    EXPECT_EQ("/vol/vol2/l", list[0].vSnaps[1].sPath);
    EXPECT_FALSE(list[0].vSnaps[1].bIsDFMSnap);
}

// Each case spoils exactly one input, so a refusal can be put down to that input.
struct Refused {
    const char *name;
    _NAArrayNameAndCreds creds;
    const char *volume;
    const char *path;
    const char *snapshot;
    bool nullItem;
    bool refusedOnDfmList; // the OCUM/DFM list accepts an empty path
};

class DeleteListRefusal : public ::testing::TestWithParam<Refused> {};

TEST_P(DeleteListRefusal, AddsNothing) {
    const Refused &c = GetParam();
    hostsim::SnapItem item;
    KDSO::SnapInfo *pointer = c.nullItem ? nullptr : &item;
    std::vector<DeleteSnapFilerInfo> regular;
    AddSnapToRegSnapDeleteList(regular, c.creds, c.volume, c.path, c.snapshot, pointer);
    EXPECT_TRUE(regular.empty());
    // Counted before the second list is tried, so the line can only come from the regular list.
    EXPECT_EQ(1, kdtest::CountLogged("Invalid Parameters."));

    std::vector<DeleteSnapDFMServerInfo> dfm;
    // The server, the primary place and the instance ids are valid here, so only the input spoiled
    // by the case can cause a refusal.
    AddSnapToDFMSnapDeleteList(dfm, Creds("ocum1"), c.creds, c.volume, c.path, c.snapshot, {7},
                               "ds", "", "", pointer, nullptr, Creds("pri"), "pv", "/vol/pv/l",
                               "ps");
    EXPECT_EQ(c.refusedOnDfmList, dfm.empty());
}

// NoPath is the one case where the lists differ: the regular list stays empty, while the server
// list gets an entry.
INSTANTIATE_TEST_SUITE_P(
    Cases, DeleteListRefusal,
    ::testing::Values(Refused{"NoName", Creds(""), "v", "/vol/v/l", "s", false, true},
                      Refused{"NoLogin", Creds("fas7", ""), "v", "/vol/v/l", "s", false, true},
                      Refused{"NoPassword", Creds("fas7", "root", ""), "v", "/vol/v/l", "s", false,
                              true},
                      Refused{"NoVolume", Creds("fas7"), "", "/vol/v/l", "s", false, true},
                      Refused{"NoSnapshot", Creds("fas7"), "v", "/vol/v/l", "", false, true},
                      Refused{"NoPath", Creds("fas7"), "v", "", "s", false, false},
                      Refused{"NoItem", Creds("fas7"), "v", "/vol/v/l", "s", true, true}),
    [](const ::testing::TestParamInfo<Refused> &info) { return std::string(info.param.name); });

TEST(DeleteLists, TheServerListKeepsEveryServerField) {
    hostsim::SnapItem a, b;
    std::vector<DeleteSnapDFMServerInfo> list;
    AddSnapToDFMSnapDeleteList(list, Creds("dfm1"), Creds("sec"), "sv", "/vol/sv/l", "s1", {5, 6},
                               "ds1", "ss1", "ssn1", &a, nullptr, Creds("pri"), "pv", "/vol/pv/l",
                               "ps1");
    // Same server but another file server, so it adds a second file server under dfm1. An empty
    // path and no instance ids are accepted.
    AddSnapToDFMSnapDeleteList(list, Creds("dfm1"), Creds("sec2"), "sv", "", "s2", {}, "ds1", "ss1",
                               "", &b, nullptr, Creds("pri"), "pv", "/vol/pv/l", "ps2");
    // The file server sec already stands under dfm1, but under ocum1 it gets a separate entry: the
    // server is compared first.
    AddSnapToDFMSnapDeleteList(list, Creds("ocum1"), Creds("sec"), "sv", "", "s3", {}, "", "ss2",
                               "", &b, nullptr, Creds("pri"), "pv", "/vol/pv/l", "ps3");
    ASSERT_EQ(2u, list.size());
    ASSERT_EQ(2u, list[0].vFilers.size());
    // at() throws on an empty list, so a missing node ends the test instead of reading past the
    // end.
    const DeleteSnapNode &node = list[0].vFilers[0].vSnaps.at(0);
    EXPECT_TRUE(node.bIsDFMSnap);
    EXPECT_EQ((std::vector<std::int32_t>{5, 6}), node.vBackupInstanceIds);
    EXPECT_EQ("ds1", node.sDataSetId);
    EXPECT_EQ("ss1", node.sStorageServiceId);
    EXPECT_EQ("ssn1", node.sStorageServiceNodeId);
    EXPECT_EQ("pri", node.stPrimaryCreds.sArrayName);
    EXPECT_EQ("pv", node.sPrimaryVolumeName);
    EXPECT_EQ("/vol/pv/l", node.sPrimaryPath);
    EXPECT_EQ("ps1", node.sPrimarySnapName);
    EXPECT_EQ("sec2", list[0].vFilers[1].stFilerCreds.sArrayName);
    EXPECT_EQ("ocum1", list[1].stDFMServerCreds.sArrayName);
}

} // namespace

/*
 * Matches a file server name or address to a registered array and checks the alias list that comes
 * back, then how that list reaches a snap item or the reporting recorder. The tests shape the
 * outcome through the registered entries, the simulated name table and the agent settings. Lists
 * are compared as whole strings, so the order of names, the separators and repeated names are all
 * part of what is checked.
 */
#include "array/FilerAliases.h"
#include "array/ArrayNaming.h"
#include "array/HostAddresses.h"

#include "ArrayTestWorld.h"
#include "hostsim/OSUtil.h"
#include "hostsim/SnapItem.h"
#include "hostsim/VolSnapArrayInfoRecorder.h"
#include "kd/KDPlatformInfo.h"
#include "kd/KdNet.h"
#include "sim/Builder.h"
#include "sim/Faults.h"

#include <gtest/gtest.h>

namespace {

using arraytest::CountLogged;

class FilerAliases : public ::testing::Test {
  protected:
    void SetUp() override { arraytest::BuildStandardWorld(); }

    // GetFilerAliases' outputs; arrayName starts as "untouched".
    struct Answer {
        bool result = false;
        std::string list;
        std::string arrayName = "untouched";
    };
    // Two outcomes must be kept apart. A search without a match returns true with an empty list
    // and leaves arrayName alone, while false means that the search could not be made, as with an
    // empty array list.
    Answer Aliases(const std::string &fileServer) {
        Answer answer;
        answer.result = GetFilerAliases(&util, fileServer, answer.list, answer.arrayName, nullptr);
        return answer;
    }

    hostsim::OSUtil util{42};
};

TEST_F(FilerAliases, SevenModeNameInAnotherCase) {
    const Answer answer = Aliases("FILER7");
    EXPECT_TRUE(answer.result);
    EXPECT_EQ(answer.arrayName, "filer7");
    // The list keeps the spelling that was asked for and is not cleared of duplicates: filer7
    // stands both first and last.
    EXPECT_EQ(answer.list, "filer7|10.0.2.1|FILER7|filer7");
}

TEST_F(FilerAliases, ClusterMatchedByAddressWithMultiTenancy) {
    // The name is no interface of svm1, but it resolves to the address of svm1-nfs, so the match
    // can come about through the address alone.
    kdnet::AddName("nfs.example", {"10.0.1.1"});
    // Interfaces are numbered and end with a bar, each as number, dollar sign, name and address.
    // The name asked for is added to the interface it matched, here the first. Asking for
    // svm1-cifs below adds nothing, as that name is already listed.
    const std::string cluster = "##cmode##1$svm1-nfs,10.0.1.1,nfs.example|2$svm1-cifs,10.0.1.2|";
    Answer answer = Aliases("nfs.example");
    EXPECT_EQ(answer.arrayName, "svm1");
    EXPECT_EQ(answer.list, cluster);

    // Of the values tried, 1 alone adds the prefix; 2 gives the same list as leaving the setting
    // untouched.
    kdsettings::SetAgentInt("nEnableMultiTenancy", 2);
    EXPECT_EQ(Aliases("nfs.example").list, cluster);
    kdsettings::SetAgentInt("nEnableMultiTenancy", 1);
    EXPECT_EQ(Aliases("nfs.example").list, "##arrayNum##12##10.0.1.1##" + cluster);
    EXPECT_EQ(Aliases("svm1-cifs").list,
              "##arrayNum##12##svm1-cifs####cmode##1$svm1-nfs,10.0.1.1|2$svm1-cifs,10.0.1.2|");
}

TEST_F(FilerAliases, ClusterNamesMatchOnlyExactly) {
    {
        // Not resolvable, so only the name itself can match.
        sim::Lock lock(sim::WorldMutex());
        sim::TheWorld().machine.names.erase("svm1-nfs");
    }
    const Answer answer = Aliases("SVM1-NFS");
    EXPECT_TRUE(answer.result);
    EXPECT_EQ(answer.list, "");
    EXPECT_EQ(answer.arrayName, "untouched");
}

TEST_F(FilerAliases, EmptyArrayListFails) {
    {
        // The lock ends with this block, so the call below does not run while this thread still
        // holds the world's mutex.
        sim::Lock lock(sim::WorldMutex());
        sim::TheWorld().product.arrays.clear();
    }
    EXPECT_FALSE(Aliases("svm1-nfs").result);
    EXPECT_EQ(CountLogged("Error:Filer list returned by the DB seems to be empty  cannot go ahead"),
              1);
}

// An entry that cannot be configured must not be credited with the names of the array the
// shared connection object was aimed at before.
TEST_F(FilerAliases, EntryWithoutPasswordIsPassedOver) {
    sim::Builder().Filer("filer8").Address("10.0.4.1").Login("root", "Filer-Pass-8").Register(14);
    arraytest::EditEntry("filer8", [](sim::RegisteredArray &e) { e.password.clear(); });
    // The alias call for filer7 fails, so the array that was asked for yields no match, and the
    // search moves on to filer8 straight after it.
    sim::FailNext("GetAliasList", 5, "busy", "filer7");
    {
        // The list order: cluster1, svm1, filer7, filer8.
        const Answer answer = Aliases("filer7");
        EXPECT_TRUE(answer.result);
        EXPECT_EQ(answer.list, "");
        EXPECT_EQ(answer.arrayName, "untouched");
    }
    EXPECT_EQ(CountLogged("Error:Unable to get login credentials for filer [filer8] .. continuing "
                          "with the next filer"),
              1);
    EXPECT_EQ(CountLogged("Error:Unable to get the aliases for file server:[filer7] : error : "
                          "[busy]..continuing with the next filer"),
              1);
}

TEST_F(FilerAliases, SetArrayInfoHandsTheHostTheNameAndItsAddresses) {
    // The addresses are given in descending order, and the list handed to the host has them sorted
    // after the name.
    kdnet::AddName("fs-multi", {"10.9.0.2", "10.9.0.1"});
    arraytest::EditEntry("filer7", [](sim::RegisteredArray &e) { e.aliases = {"10.9.0.2"}; });
    hostsim::SnapItem item;
    EXPECT_TRUE(SetArrayInfo(&item, "fs-multi", &util, 42));
    ASSERT_EQ(item.Data().arrayNamesSet.size(), 1u);
    EXPECT_EQ(item.Data().arrayNamesSet[0], "fs-multi|10.9.0.1|10.9.0.2");
    EXPECT_EQ(item.Data().arrayName, "10.9.0.2");
}

TEST_F(FilerAliases, SetArrayInfoFallsBackToTheAliasList) {
    sim::Builder().Filer("filer7").Alias("filer7-e0a");
    hostsim::SnapItem item;
    // A successful SetArrayInfo has to clear an error left from before, so the code goes from
    // 60520 to 0.
    item.SetErrorCode(60520, "left by the host");
    EXPECT_TRUE(SetArrayInfo(&item, "filer7-e0a", &util, 42));
    EXPECT_EQ(item.ErrorCode(), 0);
    ASSERT_EQ(item.Data().arrayNamesSet.size(), 2u);
    EXPECT_EQ(item.Data().arrayNamesSet[0], "filer7-e0a|10.0.2.1");
    // The first offer, the name and its address, was not enough. The second is the alias list,
    // which starts with the registered name filer7, and that is the name the item ends up with.
    EXPECT_EQ(item.Data().arrayNamesSet[1], "filer7|filer7-e0a|10.0.2.1|filer7-e0a|filer7");
    EXPECT_EQ(item.Data().arrayName, "filer7");
}

TEST_F(FilerAliases, SetArrayInfoFailsWhenNoArrayClaimsTheName) {
    hostsim::SnapItem item;
    EXPECT_FALSE(SetArrayInfo(&item, "stranger", &util, 42));
    EXPECT_EQ(CountLogged("Error:Unable to set the login credentials for filer [stranger]"), 1);
    // With no match the alias list is empty, and the last thing handed to the host is that empty
    // list.
    EXPECT_EQ(item.Data().arrayNamesSet.back(), "");
}

TEST_F(FilerAliases, AliasesStoredForReporting) {
    hostsim::VolSnapArrayInfoRecorder report;
    std::string arrayName = "stale";
    EXPECT_TRUE(GetFilerAliasesAndUpdateDB(&report, &util, "svm1-nfs", arrayName, 42));
    EXPECT_EQ(arrayName, "svm1");
    EXPECT_TRUE(GetFilerAliasesAndUpdateDB(&report, &util, "stranger", arrayName, 42));
    // A name that no array claims empties arrayName here, whereas GetFilerAliases leaves it as it
    // was. The empty list is still stored, so the report holds one list per call.
    EXPECT_EQ(arrayName, "");
    EXPECT_EQ(report.AliasLists(),
              (std::vector<std::string>{"##cmode##1$svm1-nfs,10.0.1.1|2$svm1-cifs,10.0.1.2|", ""}));
}

TEST(HostAddresses, ResolvesOrFallsBackToTheName) {
    kdnet::AddName("fs-multi", {"10.9.0.2", "10.9.0.1", "fe80::1"});
    AddressSet addresses;
    EXPECT_TRUE(GetIPAddressForHost(addresses, "fs-multi", 1));
    EXPECT_EQ(addresses, (AddressSet{"10.9.0.1", "10.9.0.2"}));
    EXPECT_EQ(GetIPAddressForHost("fs-multi", 1), "10.9.0.1");
    EXPECT_EQ(GetIPAddressForHost("not-resolvable", 1), "not-resolvable");
    std::string address = "unchanged";
    // The form with an output argument reports failure and leaves it unchanged; the form that
    // returns a string gives back the name instead.
    EXPECT_FALSE(GetIPAddressForHost(address, "not-resolvable", 1));
    EXPECT_EQ(address, "unchanged");
    EXPECT_FALSE(GetIPAddressForHost(addresses, "", 1));
    EXPECT_EQ(arraytest::CountLogged("Invalid argument. Empty hostname!."), 1);
}

} // namespace

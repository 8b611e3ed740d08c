// GetAliasList and GetVserverList.
#include "OntapTestWorld.h"

#include <gtest/gtest.h>

namespace {

using ontaptest::Aim;
using ontaptest::AimAt;

typedef std::vector<std::string> Names;

// Each test starts from a freshly built simulated world, so the names and addresses expected below
// belong to that world and no test sees what another one changed.
class OntapNames : public ::testing::Test {
  protected:
    void SetUp() override { ontaptest::BuildTestWorld(); }

    // The aim's fields are host, physical filer, vserver, login and password, in that order. The
    // check inside is EXPECT because ASSERT returns without a value and so does not compile in a
    // function that returns one; callers check the size before they index.
    std::vector<MOCModeAlias> AliasesOf(const Aim &aim) {
        ManageONTAP ontap(7);
        AimAt(ontap, aim);
        std::vector<MOCModeAlias> aliases(1); // replaced, not appended to
        EXPECT_EQ(1, ontap.GetAliasList(aliases)) << ontap.GetLastError();
        return aliases;
    }
};

TEST_F(OntapNames, FilerListsAllItsNamesInOneRole) {
    const std::vector<MOCModeAlias> aliases = AliasesOf({"f7", "", "", "root", "f7-pass-1"});
    ASSERT_EQ(1u, aliases.size());
    EXPECT_EQ(0, aliases[0].iType);
    EXPECT_EQ((Names{"f7", "f7.example.com", "10.2.0.1", "e0a", "10.2.0.2"}),
              aliases[0].vAddresses);
}

TEST_F(OntapNames, VserverListsItsNfsAndCifsInterfacesByRole) {
    const std::vector<MOCModeAlias> aliases =
        AliasesOf({"svm1", "", "svm1", "vsadmin", "svm1-pass-1"});
    ASSERT_EQ(2u, aliases.size());
    EXPECT_EQ(1, aliases[0].iType);
    // Comparing vectors also fixes the order: each interface's name is followed by its address.
    // The iSCSI interface is left out here, though GetVserverList reports it as role 3 for the
    // same vserver.
    EXPECT_EQ((Names{"svm1-nfs", "10.1.1.1", "svm1-nfs2", "10.1.1.4"}), aliases[0].vAddresses);
    EXPECT_EQ(2, aliases[1].iType);
    EXPECT_EQ((Names{"svm1-cifs", "10.1.1.2"}), aliases[1].vAddresses);
}

TEST_F(OntapNames, VserverWithoutNfsInterfacesHasNoNfsRole) {
    const std::vector<MOCModeAlias> aliases = AliasesOf({"svm2", "", "", "vsadmin", "svm2-pass-1"});
    ASSERT_EQ(1u, aliases.size());
    EXPECT_EQ(2, aliases[0].iType);
}

TEST_F(OntapNames, ClusterInterfaceListsTheClustersOwnNames) {
    const std::vector<MOCModeAlias> aliases = AliasesOf({"c1", "", "", "admin", "c1-pass-1"});
    ASSERT_EQ(1u, aliases.size());
    EXPECT_EQ(0, aliases[0].iType);
    EXPECT_EQ((Names{"c1", "c1.example.com", "10.1.0.1"}), aliases[0].vAddresses);
}

TEST_F(OntapNames, ClusterListsEveryVserverWithItsDataInterfaces) {
    ManageONTAP ontap(7);
    AimAt(ontap, {"c1", "", "", "admin", "c1-pass-1"});
    // Starts with three blank records while two are expected back, so a call that appended or only
    // overwrote would miss the size check.
    std::vector<MOVserverInfo_t> vservers(3);
    ASSERT_EQ(1, ontap.GetVserverList(vservers, "", true, 2));
    ASSERT_EQ(2u, vservers.size());

    const MOVserverInfo_t &svm1 = vservers[0];
    EXPECT_EQ("svm1", svm1.sName);
    EXPECT_EQ("svm1", svm1.sNdmpHostName);
    EXPECT_EQ("svm1", svm1.sZapiHostName);
    EXPECT_EQ(Names{"aggr1"}, svm1.vAggregates);
    EXPECT_FALSE(svm1.sUUID.empty());
    ASSERT_EQ(3u, svm1.vAliases.size());
    EXPECT_EQ(1, svm1.vAliases[0].iType);
    EXPECT_EQ(2, svm1.vAliases[1].iType);
    EXPECT_EQ(3, svm1.vAliases[2].iType);
    EXPECT_EQ((Names{"svm1-iscsi", "10.1.1.3"}), svm1.vAliases[2].vAddresses);
    EXPECT_EQ("svm2", vservers[1].sName);
    EXPECT_NE(svm1.sUUID, vservers[1].sUUID);
}

TEST_F(OntapNames, FilterNamesOneVserver) {
    ManageONTAP ontap(7);
    AimAt(ontap, {"c1", "", "", "admin", "c1-pass-1"});
    std::vector<MOVserverInfo_t> vservers;
    // The filter ignores case: SVM2 finds svm2.
    ASSERT_EQ(1, ontap.GetVserverList(vservers, "SVM2", false, 2));
    ASSERT_EQ(1u, vservers.size());
    EXPECT_EQ("svm2", vservers[0].sName);
    // A filter that matches nothing still returns 1. The record left from the call before has to
    // go, so the output is replaced here too.
    ASSERT_EQ(1, ontap.GetVserverList(vservers, "svm9", false, 2));
    EXPECT_TRUE(vservers.empty());
}

TEST_F(OntapNames, VserverConnectionSeesOnlyItself) {
    ManageONTAP ontap(7);
    AimAt(ontap, {"svm2", "", "", "vsadmin", "svm2-pass-1"});
    std::vector<MOVserverInfo_t> vservers;
    ASSERT_EQ(1, ontap.GetVserverList(vservers, "", true, 2));
    ASSERT_EQ(1u, vservers.size());
    EXPECT_EQ("svm2", vservers[0].sName);
    // svm1 exists on the same cluster, but the login of svm2 gets an empty list for it, not an
    // error.
    ASSERT_EQ(1, ontap.GetVserverList(vservers, "svm1", true, 2));
    EXPECT_TRUE(vservers.empty());
}

TEST_F(OntapNames, FilerHasNoVserverList) {
    ManageONTAP ontap(7);
    AimAt(ontap, {"f7", "", "", "root", "f7-pass-1"});
    // The one blank record is a marker: it must still be there after the refused call.
    std::vector<MOVserverInfo_t> vservers(1);
    EXPECT_EQ(0, ontap.GetVserverList(vservers, "", true, 2));
    EXPECT_EQ(14, ontap.GetLastError());
    EXPECT_EQ(1u, vservers.size());
}

} // namespace

#include "array/CredentialLookup.h"

#include "ArrayTestWorld.h"
#include "hostsim/OSUtil.h"
#include "hostsim/SnapItem.h"
#include "sim/Builder.h"

#include <gtest/gtest.h>
#include <memory>

namespace {

using arraytest::CountLogged;
using hostsim::Op;

// Both texts come with the same error code, 62005, so the wording alone tells the two cases apart.
// This one is expected when tunnelling is on but no cluster entry is associated, and kTurnOn when
// the entry itself has no user name and tunnelling was not switched on. They are compared in full,
// so a change of wording in the lookup has to be repeated here.
constexpr const char *kTurnOff =
    "Failed to get cluster/physical file server credentials for file server:[svm1]. Please turn "
    "off the \"Use Tunneling\" array management option, if the file server has no "
    "cluster/physical file server association.";
constexpr const char *kTurnOn =
    "Failed to get credentials for file server:[svm1]. Please turn on the \"Use Tunneling\" "
    "array management option, if this is a virtual file server having cluster/physical file "
    "server association.";

class CredentialLookup : public ::testing::Test {
  protected:
    void SetUp() override { arraytest::BuildStandardWorld(); }

    // The fixture owns the item. The returned pointer stays valid when the vector grows, because
    // growth moves the unique_ptrs and not the items they point to.
    hostsim::SnapItem *ItemOf(const std::string &arrayName) {
        hostsim::ItemData data;
        data.arrayName = arrayName;
        items.emplace_back(new hostsim::SnapItem(data));
        return items.back().get();
    }

    hostsim::OSUtil util{42};
    // GoogleTest creates a new fixture object for each test, so a test starts with an empty cache
    // and sees just the entries it caused itself.
    NAArrayInfoCache cache{42};
    std::vector<std::unique_ptr<hostsim::SnapItem>> items;
};

TEST_F(CredentialLookup, TunnelledVserverCarriesItsClustersLogin) {
    arraytest::TunnelThroughCluster("svm1");
    _NAArrayNameAndCreds record;
    ASSERT_TRUE(GetArrayNameAndCredentials(42, &util, ItemOf("svm1"), record, &cache));
    EXPECT_EQ(record.sArrayName, "svm1");
    EXPECT_EQ(record.sVserverName, "svm1");
    EXPECT_EQ(record.sClusterName, "cluster1");
    // The record keeps the vserver's names and its own control host id 12, while the user name and
    // password are those of cluster1, whose id is 11.
    EXPECT_EQ(record.sUserName, "admin");
    EXPECT_EQ(record.sPassword, "Cluster-Pass-1");
    EXPECT_EQ(record.iControlHostId, 12);
    EXPECT_EQ(record.iClusterControlHostId, 11);
    EXPECT_FALSE(record.bIsClusterInterface);

    // By name the same, and with the entry's own name in the tunnelling line.
    ASSERT_TRUE(GetArrayNameAndCredentialsById(42, &util, "svm1", record, nullptr, nullptr));
    EXPECT_EQ(record.sUserName, "admin");
    EXPECT_EQ(record.sClusterName, "cluster1");
    // Both lookups have run by now, so a count of one means that just one of them wrote the line
    // in exactly this form.
    EXPECT_EQ(CountLogged("Tunneling option for array:[svm1], control host id[12] is [SET]"), 1);
}

// Whichever look-up finds the tunnelled vserver, without its cluster's entry it is left with
// no login at all: the vserver's own login is never handed on for the cluster.
TEST_F(CredentialLookup, TunnellingWithoutClusterEntryAsksToTurnItOff) {
    arraytest::TunnelThroughCluster("svm1");
    arraytest::EditEntry("svm1", [](sim::RegisteredArray &e) { e.associatedClusterId = 0; });
    hostsim::SnapItem *item = ItemOf("svm1");
    _NAArrayNameAndCreds record;
    EXPECT_FALSE(GetArrayNameAndCredentials(42, &util, item, record, &cache));
    EXPECT_EQ(item->ErrorCode(), 62005);
    EXPECT_EQ(item->ErrorText(), kTurnOff);
    EXPECT_FALSE(cache.GetArrayInfo("svm1", record));
    EXPECT_EQ(record.sUserName, "");
    EXPECT_EQ(record.sPassword, "");

    _NAArrayNameAndCreds byName;
    EXPECT_FALSE(GetArrayNameAndCredentialsById(42, &util, "svm1", byName, &cache, nullptr));
    _NAArrayNameAndCreds byId;
    EXPECT_FALSE(GetArrayNameAndCredentialsByControlHostId(42, &util, 12, byId, &cache));
    for (const _NAArrayNameAndCreds *found : {&byName, &byId}) {
        EXPECT_EQ(found->sArrayName, "svm1");
        EXPECT_EQ(found->sUserName, "");
        EXPECT_EQ(found->sPassword, "");
        EXPECT_EQ(found->sClusterName, "");
    }
}

TEST_F(CredentialLookup, MissingLoginAsksToTurnTunnellingOnButNotByName) {
    // Without TunnelThroughCluster the vserver's own login is the one that counts, and it is
    // removed here.
    arraytest::EditEntry("svm1", [](sim::RegisteredArray &e) { e.userName.clear(); });
    hostsim::SnapItem *item = ItemOf("svm1");
    _NAArrayNameAndCreds record;
    EXPECT_FALSE(GetArrayNameAndCredentials(42, &util, item, record, nullptr));
    EXPECT_EQ(item->ErrorCode(), 62005);
    EXPECT_EQ(item->ErrorText(), kTurnOn);

    // The lookup by name has no item to put an error on. It accepts the empty user name and
    // succeeds, so its callers have to check the login themselves.
    EXPECT_TRUE(GetArrayNameAndCredentialsById(42, &util, "svm1", record, nullptr, nullptr));
    EXPECT_EQ(record.sUserName, "");
}

TEST_F(CredentialLookup, KeepsAnEarlierErrorOnTheItem) {
    arraytest::EditEntry("svm1", [](sim::RegisteredArray &e) { e.userName.clear(); });
    hostsim::SnapItem *item = ItemOf("svm1");
    // The lookup still fails, but 62005 must not replace the code already there: the first error
    // set on an item is the one that is kept.
    item->SetErrorCode(60520, "first failure");
    _NAArrayNameAndCreds record;
    EXPECT_FALSE(GetArrayNameAndCredentials(42, &util, item, record, nullptr));
    EXPECT_EQ(item->ErrorCode(), 60520);
    EXPECT_EQ(item->ErrorText(), "first failure");
}

TEST_F(CredentialLookup, ClusterInterfaceWithoutPartnerSetting) {
    _NAArrayNameAndCreds record;
    ASSERT_TRUE(GetArrayNameAndCredentials(42, &util, ItemOf("cluster1"), record, nullptr));
    EXPECT_TRUE(record.bIsClusterInterface);
    // For a cluster entry the cluster control host id is the entry's own id, 11.
    EXPECT_EQ(record.iClusterControlHostId, 11);
    EXPECT_EQ(record.sPartnerName, "");
    // A missing partner setting is logged and does not make the lookup fail.
    EXPECT_EQ(CountLogged("No MCC information found in db for Cluster control host Id[11]"), 1);
}

TEST_F(CredentialLookup, MetroClusterPartnerFromTheDatabase) {
    // The partner needs an entry of its own, because the setting below gives just its name and the
    // partner login is read from that entry.
    sim::Builder().Cluster("cluster2").Login("admin2", "Partner-Pass-9").Register(21);
    arraytest::EditEntry("cluster1", [](sim::RegisteredArray &e) {
        e.filerConfigString["SMCONFIG_NAME_NETAPP_METROCLUSTER_PARTNER"] = "cluster2";
        // The string setting names the partner, and the separate integer setting decides whether
        // it is marked active.
        e.filerConfig["SMCONFIG_IS_MCC_PARTNER_ACTIVE_KEY"] = 1;
    });
    _NAArrayNameAndCreds record;
    ASSERT_TRUE(GetArrayNameAndCredentialsById(42, &util, "cluster1", record, nullptr, nullptr));
    EXPECT_EQ(record.sPartnerName, "cluster2");
    EXPECT_EQ(record.sPartnerUserName, "admin2");
    EXPECT_EQ(record.sPartnerPassword, "Partner-Pass-9");
    EXPECT_TRUE(record.bPartnerActive);
    EXPECT_EQ(CountLogged("Metrocluster partner[cluster2] is marked active in the database."), 1);
}

TEST_F(CredentialLookup, UnknownPartnerLeavesThePartnerEmpty) {
    arraytest::EditEntry("cluster1", [](sim::RegisteredArray &e) {
        e.filerConfigString["SMCONFIG_NAME_NETAPP_METROCLUSTER_PARTNER"] = "nowhere";
    });
    _NAArrayNameAndCreds record;
    ASSERT_TRUE(GetArrayNameAndCredentialsById(42, &util, "cluster1", record, nullptr, nullptr));
    EXPECT_EQ(record.sPartnerName, "");
    EXPECT_EQ(record.sPartnerPassword, "");
    // This line belongs to the case where no partner is configured. Here a partner is named but
    // not registered, so the partner fields stay empty, the lookup still succeeds and the line
    // must not appear.
    EXPECT_EQ(CountLogged("No MCC information found in db for Cluster control host Id[11]"), 0);
}

TEST_F(CredentialLookup, ManagementServerKindFromTheHostOption) {
    sim::Builder().Ocum("ocum1").Login("ocumadmin", "Ocum-Pass-5").Register(20);
    _NAArrayNameAndCreds record;
    ASSERT_TRUE(GetArrayNameAndCredentialsById(42, &util, "ocum1", record, nullptr, nullptr));
    // The kind of management server has to show up both in the record and, as CMODE, in the log.
    EXPECT_EQ(record.eDFMType, DFM_TYPE_CMODE);
    EXPECT_EQ(CountLogged("[ocum1] is [CMODE] OCUM server"), 1);
}

TEST_F(CredentialLookup, SecondLookUpComesFromTheCache) {
    _NAArrayNameAndCreds record;
    ASSERT_TRUE(GetArrayNameAndCredentialsById(42, &util, "filer7", record, &cache, nullptr));
    // The count is taken after the first lookup, so the test does not depend on how many host
    // calls that one needs. The second must add none.
    const int hostCalls = util.Script().Calls(Op::getArrayInfoByName);
    ASSERT_TRUE(GetArrayNameAndCredentialsById(42, &util, "filer7", record, &cache, nullptr));
    EXPECT_EQ(util.Script().Calls(Op::getArrayInfoByName), hostCalls);
    EXPECT_EQ(record.sPassword, "Filer-Pass-3");

    // The entry cached by the lookup by name also serves the lookup through an item, so the two
    // share one key.
    hostsim::SnapItem *item = ItemOf("filer7");
    ASSERT_TRUE(GetArrayNameAndCredentials(42, &util, item, record, &cache));
    EXPECT_EQ(item->Script().Calls(Op::GetFilerConfig), 0); // cached: no tunnelling read
}

TEST_F(CredentialLookup, ByAddressGivesTheEntryUnderItsOwnName) {
    arraytest::EditEntry("filer7", [](sim::RegisteredArray &e) { e.aliases = {"10.0.2.1"}; });
    _NAArrayNameAndCreds record;
    ASSERT_TRUE(GetArrayNameAndCredentialsById(42, &util, "10.0.2.1", record, &cache, nullptr));
    // The address is just the way in: both the record and the cache key use the registered name. A
    // later search of the cache for filer7 therefore finds what was asked for as 10.0.2.1.
    EXPECT_EQ(record.sArrayName, "filer7");
    EXPECT_EQ(record.iControlHostId, 13);
    EXPECT_EQ(CountLogged("Successfully added array[filer7], Input array host[10.0.2.1] to the "
                          "cache. ControlHost[13]"),
              1);
    _NAArrayNameAndCreds cached;
    EXPECT_TRUE(cache.GetArrayInfo("filer7", cached));
}

TEST_F(CredentialLookup, ByControlHostIdAndItsRefusals) {
    _NAArrayNameAndCreds record;
    ASSERT_TRUE(GetArrayNameAndCredentialsByControlHostId(42, &util, 13, record, &cache));
    EXPECT_EQ(record.sArrayName, "filer7");
    EXPECT_EQ(record.sUserName, "root");
    _NAArrayNameAndCreds cached;
    // One cached entry can be found by control host id as well as by name.
    EXPECT_TRUE(cache.GetArrayInfoByControlHostId(13, cached));

    // The marker shows that an id of 0 is refused before the record is written.
    record.sArrayName = "untouched";
    EXPECT_FALSE(GetArrayNameAndCredentialsByControlHostId(42, &util, 0, record, &cache));
    EXPECT_EQ(record.sArrayName, "untouched");
    // Unlike 0, 99 is a possible id that no entry has, so the failure is logged with the number.
    EXPECT_FALSE(GetArrayNameAndCredentialsByControlHostId(42, &util, 99, record, &cache));
    EXPECT_EQ(CountLogged("Failed to get array info for control host[99]"), 1);
    EXPECT_FALSE(GetArrayNameAndCredentialsById(42, &util, "", record, &cache, nullptr));
    EXPECT_EQ(CountLogged("Invalid input parameters. array name:[EMPTY]"), 1);
}

TEST_F(CredentialLookup, UnreadableItemEntry) {
    hostsim::SnapItem *item = ItemOf("");
    _NAArrayNameAndCreds record;
    EXPECT_FALSE(GetArrayNameAndCredentials(42, &util, item, record, &cache));
    // With no array name on the item the lookup fails without setting an error code. The item's
    // own log is the place where the reason is found.
    EXPECT_EQ(item->ErrorCode(), 0);
    // Calling back() on an empty vector is undefined, so the test has to stop here if nothing was
    // logged.
    ASSERT_FALSE(item->Logs().empty());
    EXPECT_EQ(item->Logs().back().text,
              "KDSnapEngineNetapp::GetArrayNameAndCredentialsError:Unable to get the login "
              "credentials.");
}

} // namespace

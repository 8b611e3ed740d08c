/*
 * Checks the cache that turns a file server's name, alias or control-host id into a connection
 * object. A request first looks for a stored object and otherwise finds the credentials, connects
 * and stores the result; the caller gets a plain pointer, which the cache owns until it is
 * destroyed. Log lines show which path was taken, and the world's counters show how many connects
 * were made and how many objects still live. That is why some tests destroy the cache midway and
 * count again.
 */
#include "array/ConnectionCache.h"

#include "ArrayTestWorld.h"
#include "array/SetOntapObject.h"
#include "hostsim/OSUtil.h"
#include "hostsim/SnapItem.h"
#include "sim/Builder.h"

#include <gtest/gtest.h>
#include <memory>
#include <thread>
#include <vector>

namespace {

using arraytest::CountLogged;

// Counts the ontap objects that exist, connected or not, so those kept after a refused connect are
// included.
int LiveOntap() {
    sim::Lock lock(sim::WorldMutex());
    return sim::TheWorld().counters.liveOntap;
}

int LiveServers() {
    sim::Lock lock(sim::WorldMutex());
    return sim::TheWorld().counters.liveServers;
}

// A request that stops before it connects, as with an empty password, does not add to this.
int Connects() {
    sim::Lock lock(sim::WorldMutex());
    return sim::TheWorld().counters.connects;
}

class ConnectionCache : public ::testing::Test {
  protected:
    void SetUp() override {
        arraytest::BuildStandardWorld();
        // The host also knows svm1 by its NFS address.
        arraytest::EditEntry("svm1", [](sim::RegisteredArray &e) { e.aliases = {"10.0.1.1"}; });
    }

    hostsim::OSUtil util{42};
    NAArrayInfoCache arrays{42};
    // Declared last because it is given the addresses of util and arrays and so must be destroyed
    // before them. It is a pointer so that a test can destroy it early and count what is left.
    std::unique_ptr<NAConnectionObjectCache> cache{new NAConnectionObjectCache(42, &util, &arrays)};
};

TEST_F(ConnectionCache, OneConnectionForANameAndItsAlias) {
    ManageONTAP *byName = cache->GetOntapConnectionObject("svm1", nullptr, 0, MONTAP_CONNECT_HTTP);
    ASSERT_NE(byName, nullptr);
    // The cache has already connected, so opening again succeeds without a second connect.
    EXPECT_EQ(byName->OpenConnection(), 1);
    // The alias is new to the cache, so this call finds that its credentials belong to svm1 and
    // adds the alias to the stored object; the next call by it is a plain reuse.
    ManageONTAP *byAddress =
        cache->GetOntapConnectionObject("10.0.1.1", nullptr, 0, MONTAP_CONNECT_HTTP);
    EXPECT_EQ(byAddress, byName);
    EXPECT_EQ(CountLogged("Adding alias[10.0.1.1] for file server[svm1]"), 1);
    EXPECT_EQ(cache->GetOntapConnectionObject("10.0.1.1", nullptr, 0, MONTAP_CONNECT_HTTP), byName);
    EXPECT_EQ(CountLogged("Reusing ManageOntap object for file server[10.0.1.1]"), 1);
    EXPECT_EQ(Connects(), 1);
    EXPECT_EQ(LiveOntap(), 1);

    cache.reset();
    EXPECT_EQ(LiveOntap(), 0);
    EXPECT_EQ(CountLogged("Deleting connection object for file server[svm1]"), 1);
}

// A first connection made by an alias remembers that alias: asked again by it, the cache
// hands out the same connection without looking the credentials up again.
TEST_F(ConnectionCache, FirstConnectionByAnAliasIsFoundAgainByIt) {
    ManageONTAP *first =
        cache->GetOntapConnectionObject("10.0.1.1", nullptr, 0, MONTAP_CONNECT_HTTP);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->GetFileServerName(), "svm1");
    EXPECT_EQ(cache->GetOntapConnectionObject("10.0.1.1", nullptr, 0, MONTAP_CONNECT_HTTP), first);
    EXPECT_EQ(cache->GetOntapConnectionObject("svm1", nullptr, 0, MONTAP_CONNECT_HTTP), first);
    // One look-up serves all three calls, since the first one stored the object under both the
    // alias and svm1.
    EXPECT_EQ(
        CountLogged("Found file server credentials for[svm1] using array identifier[10.0.1.1]."),
        1);
    EXPECT_EQ(CountLogged("Reusing ManageOntap object for file server[10.0.1.1]"), 1);
    EXPECT_EQ(Connects(), 1);
    EXPECT_EQ(LiveOntap(), 1);
}

TEST_F(ConnectionCache, RefusedConnectionsAreNotReusedButAllDestroyed) {
    {
        sim::Lock lock(sim::WorldMutex());
        for (sim::Array &array : sim::TheWorld().arrays)
            if (array.name == "filer7")
                array.reachable = false;
    }
    // A refused connect still gives an object, from which the caller can read the error. Null is
    // for other cases, such as missing credentials.
    ManageONTAP *first = cache->GetOntapConnectionObject("filer7", nullptr, 0, MONTAP_CONNECT_HTTP);
    ASSERT_NE(first, nullptr);
    EXPECT_NE(first->OpenConnection(), 1);
    EXPECT_EQ(first->GetLastError(), 34);
    ManageONTAP *second =
        cache->GetOntapConnectionObject("filer7", nullptr, 0, MONTAP_CONNECT_HTTP);
    ASSERT_NE(second, nullptr);
    // The first object must still exist here: had it been freed, the second could have been given
    // the same address.
    EXPECT_NE(second, first);
    EXPECT_EQ(CountLogged("Failed to connect to file server[filer7]"), 2);
    ManageONTAP *good = cache->GetOntapConnectionObject("svm1", nullptr, 0, MONTAP_CONNECT_HTTP);
    ASSERT_NE(good, nullptr);
    // Two refused objects for filer7 and one good one for svm1.
    EXPECT_EQ(LiveOntap(), 3);

    cache.reset();
    EXPECT_EQ(LiveOntap(), 0);
}

TEST_F(ConnectionCache, NoCredentialsGiveNull) {
    EXPECT_EQ(cache->GetOntapConnectionObject("unknown", nullptr, 0, MONTAP_CONNECT_HTTP), nullptr);
    EXPECT_EQ(CountLogged("Unable to get login credentials for filer [unknown]"), 1);
    EXPECT_EQ(LiveOntap(), 0);
}

// The item leads to filer7, whose login must not be used for svm1, so the look-up goes by the name
// asked for.
TEST_F(ConnectionCache, ItemOfAnotherFileServerFallsBackToTheName) {
    hostsim::ItemData data;
    data.arrayName = "filer7";
    hostsim::SnapItem item(data);
    ManageONTAP *ontap = cache->GetOntapConnectionObject("svm1", &item, 0, MONTAP_CONNECT_HTTP);
    ASSERT_NE(ontap, nullptr);
    EXPECT_EQ(ontap->GetFileServerName(), "svm1");
    EXPECT_EQ(CountLogged("Found file server credentials for[svm1] using array identifier[svm1]."),
              1);
}

TEST_F(ConnectionCache, ControlHostIdIsRememberedForTheEntry) {
    ManageONTAP *ontap =
        cache->GetOntapConnectionObject("filer7", nullptr, 13, MONTAP_CONNECT_HTTP);
    ASSERT_NE(ontap, nullptr);
    int id = 0;
    EXPECT_TRUE(cache->GetControlHostId("filer7", id));
    EXPECT_EQ(id, 13);
    // svm1 was not asked for in this test, so the cache has no entry for it and must leave id as
    // it was.
    id = -1;
    EXPECT_FALSE(cache->GetControlHostId("svm1", id));
    EXPECT_EQ(id, -1);
}

// Each thread writes its own slot, and the slots are read after the joins, so the test needs no
// lock. One connect for three calls holds only if the later threads wait for the first one's
// connection or find it stored.
TEST_F(ConnectionCache, ThreadsAskingForOneNameShareOneConnect) {
    const char *const names[] = {"svm1", "svm1", "10.0.1.1"};
    ManageONTAP *seen[3] = {nullptr, nullptr, nullptr};
    std::vector<std::thread> threads;
    for (int i = 0; i < 3; ++i)
        threads.emplace_back([&, i] {
            seen[i] = cache->GetOntapConnectionObject(names[i], nullptr, 0, MONTAP_CONNECT_HTTP);
        });
    for (std::thread &thread : threads)
        thread.join();
    ASSERT_NE(seen[0], nullptr);
    EXPECT_EQ(seen[1], seen[0]);
    EXPECT_EQ(seen[2], seen[0]);
    EXPECT_EQ(Connects(), 1);
    EXPECT_EQ(LiveOntap(), 1);
}

TEST_F(ConnectionCache, PartnerStateWrittenBackOnce) {
    sim::Builder().Cluster("cluster2").Login("admin2", "Partner-Pass-9").Register(21);
    {
        sim::Lock lock(sim::WorldMutex());
        for (sim::Array &array : sim::TheWorld().arrays)
            if (array.name == "cluster1")
                array.metroCluster = sim::MetroCluster{"cluster2", true};
    }
    // The array says its partner is active while the host's entry says 0, so the first connection
    // has to write 1 back.
    arraytest::EditEntry("cluster1", [](sim::RegisteredArray &e) {
        e.aliases = {"10.0.0.1"};
        e.filerConfigString["SMCONFIG_NAME_NETAPP_METROCLUSTER_PARTNER"] = "cluster2";
        e.filerConfig["SMCONFIG_IS_MCC_PARTNER_ACTIVE_KEY"] = 0;
    });
    ASSERT_NE(cache->GetOntapConnectionObject("cluster1", nullptr, 0, MONTAP_CONNECT_HTTP),
              nullptr);
    // The alias is new to the cache but leads to the same entry, which says 1 by now, so nothing
    // is written a second time.
    ASSERT_NE(cache->GetOntapConnectionObject("10.0.0.1", nullptr, 0, MONTAP_CONNECT_HTTP),
              nullptr);
    EXPECT_EQ(util.Script().Calls(hostsim::Op::setFilerConfig), 1);
    EXPECT_EQ(CountLogged("Changing Metrocluster partner state in db to [active] for "
                          "Cluster[cluster1]"),
              1);
    EXPECT_EQ(CountLogged("Successfully updated Metrocluster partner state for Cluster[cluster1]"),
              1);
    sim::Lock lock(sim::WorldMutex());
    for (const sim::RegisteredArray &e : sim::TheWorld().product.arrays) {
        if (e.name == "cluster1") {
            EXPECT_EQ(e.filerConfig.at("SMCONFIG_IS_MCC_PARTNER_ACTIVE_KEY"), 1);
        }
    }
}

TEST_F(ConnectionCache, EmptyPasswordConfiguresNothing) {
    _NAArrayNameAndCreds record;
    record.sArrayName = "filer7";
    record.sUserName = "root";
    ManageONTAP ontap(42);
    // The record has no password, so nothing is set on the object, not even the file server's
    // name.
    EXPECT_FALSE(SetONTAPObject(ontap, record, &util, MONTAP_CONNECT_HTTP));
    EXPECT_EQ(ontap.GetFileServerName(), "");

    arraytest::EditEntry("filer7", [](sim::RegisteredArray &e) { e.password.clear(); });
    ManageONTAP *cached =
        cache->GetOntapConnectionObject("filer7", nullptr, 0, MONTAP_CONNECT_HTTP);
    // The cache still hands out an object, but opening it fails before a connect is counted.
    ASSERT_NE(cached, nullptr);
    EXPECT_NE(cached->OpenConnection(), 1);
    EXPECT_EQ(Connects(), 0);
}

TEST_F(ConnectionCache, ManagementServerObjectsAreCachedAndDestroyed) {
    sim::Builder().Ocum("ocum1").Login("ocumadmin", "Ocum-Pass-5").Register(20);
    eDFMType kind = DFM_TYPE_NONE;
    ManageONTAPDFMBase *server = cache->GetOCUMConnectionObject("ocum1", kind, 0);
    ASSERT_NE(server, nullptr);
    EXPECT_EQ(kind, DFM_TYPE_CMODE);
    // Reset so that the check below proves a cached server sets the kind as well.
    kind = DFM_TYPE_NONE;
    EXPECT_EQ(cache->GetOCUMConnectionObject("ocum1", kind, 0), server);
    EXPECT_EQ(kind, DFM_TYPE_CMODE);
    EXPECT_EQ(LiveServers(), 1);

    // Asked for by a new alias, the cache looks the credentials up anew. The host's copy no longer
    // fits the server's changed password, so that request gives null, while the server stored
    // earlier stays until the cache is destroyed.
    arraytest::EditEntry("ocum1", [](sim::RegisteredArray &e) { e.aliases = {"ocum-alias"}; });
    {
        sim::Lock lock(sim::WorldMutex());
        sim::TheWorld().servers.front().password = "Changed-Pass-6";
    }
    EXPECT_EQ(cache->GetOCUMConnectionObject("ocum-alias", kind, 0), nullptr);
    EXPECT_EQ(CountLogged("Failed to create ontap object for oncommand server:[ocum1]."), 1);

    cache.reset();
    EXPECT_EQ(LiveServers(), 0);
    EXPECT_EQ(CountLogged("Deleting connection object for file server[ocum1]"), 1);
}

// A management server is found by the control-host id the caller names when that id's entry
// carries the server's name; an id of nothing, or of another array, falls back to the name.
struct OcumIdCase {
    const char *what;
    int controlHostId;
    int foundById; // log lines naming the control host id
};

class OcumByControlHostId : public ConnectionCache,
                            public ::testing::WithParamInterface<OcumIdCase> {};

TEST_P(OcumByControlHostId, FindsTheServerEitherWay) {
    const OcumIdCase &c = GetParam();
    sim::Builder().Ocum("ocum1").Login("ocumadmin", "Ocum-Pass-5").Register(20);
    eDFMType kind = DFM_TYPE_NONE;
    ManageONTAPDFMBase *server = cache->GetOCUMConnectionObject("ocum1", kind, c.controlHostId);
    ASSERT_NE(server, nullptr) << c.what;
    EXPECT_EQ(kind, DFM_TYPE_CMODE) << c.what;
    // Exactly one of the two log lines is expected: the first for id 20, the second for 99 and 13,
    // hence 1 - foundById below.
    EXPECT_EQ(CountLogged("Found file server credentials for[ocum1] using control host id[" +
                          std::to_string(c.controlHostId) + "]."),
              c.foundById)
        << c.what;
    EXPECT_EQ(
        CountLogged("Found file server credentials for[ocum1] using array identifier[ocum1]."),
        1 - c.foundById)
        << c.what;
}

// 20 is the server's own registration, 99 belongs to no entry and 13 to filer7.
INSTANTIATE_TEST_SUITE_P(ConnectionCache, OcumByControlHostId,
                         ::testing::Values(OcumIdCase{"its own id", 20, 1},
                                           OcumIdCase{"an id of nothing", 99, 0},
                                           OcumIdCase{"the id of another array", 13, 0}));

} // namespace

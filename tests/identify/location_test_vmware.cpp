// VMware LUNs found through their array's target identifier, and the process-wide cache of
// target identifiers.
#include "identify/VMwareTarget.h"

#include "hostsim/OSUtil.h"
#include "hostsim/SnapItem.h"
#include "identify/TargetIdCache.h"
#include "kd/KDPlatformInfo.h"
#include "location_test_support.h"
#include "sim/Builder.h"
#include "sim/Find.h"

#include <gtest/gtest.h>
#include <thread>

namespace {

using hostsim::Op;
using locationtest::Calls;
using locationtest::CountLogged;
using locationtest::SerialOf;
using locationtest::VmwareIdentifier;

const char *const kFas1Target = "iqn.1992-08.com.netapp:sn.fas1";
const char *const kFas2Target = "iqn.1992-08.com.netapp:sn.fas2";
const char *const kSvm1Target = "iqn.1992-08.com.netapp:vs.svm1";

//   fas1  7-mode, registered 21, iSCSI target sn.fas1, /vol/vol1/lun0, HA partner fas2
//   fas2  7-mode, registered 22, iSCSI target sn.fas2, /vol/vol2/lun0 and lun1
//   cl1   cluster, registered 30 (its management interface)
//   svm1  vserver of cl1, registered 31, iSCSI target vs.svm1, FC 50:0a:09:81:00:00:00:31,
//         /vol/v1/l1 and l2
// in array-management order fas1, fas2, cl1, svm1.
class VmwareTarget : public ::testing::Test {
  protected:
    // The order of the Register calls is the order of the walk. Tests below use it to tell which
    // arrays were asked before the match and which were not.
    void SetUp() override {
        sim::Builder()
            .Filer("fas1")
            .Login("root", "Fas1-Pass-1")
            .HaPartner("fas2")
            .IscsiTarget(kFas1Target)
            .Volume("vol1")
            .Lun("lun0")
            .Register(21)
            .Filer("fas2")
            .Login("root", "Fas2-Pass-2")
            .IscsiTarget(kFas2Target)
            .Volume("vol2")
            .Lun("lun0")
            .Lun("lun1")
            .Register(22)
            .Cluster("cl1")
            .Login("admin", "Cl1-Pass-3")
            .Register(30)
            .Vserver("svm1")
            .Login("vsadmin", "Svm1-Pass-4")
            .IscsiTarget(kSvm1Target)
            .Volume("v1")
            .Lun("l1")
            .Lun("l2")
            .Register(31);
        sim::Lock lock(sim::WorldMutex());
        sim::FindSystem(sim::TheWorld(), "svm1")->fcWwpns = {"50:0a:09:81:00:00:00:31"};
    }

    struct Found {
        bool ok = false;
        std::string fileServer, path, volume;
    };

    // The outputs start as "stale", so a test can see that a failed call emptied them. Without an
    // item a failure shows only in the result and the log. Calls in one test share util, so its
    // array list count adds up over them.
    Found Identify(const std::string &device, KDSO::SnapInfo *item = nullptr) {
        Found found;
        found.fileServer = found.path = found.volume = "stale";
        found.ok = DetermineFileServerVMWare(device, &util, true, found.fileServer, found.path,
                                             found.volume, item, nullptr);
        return found;
    }

    // Gives an empty string for a target that is not cached. It uses find, so that looking does
    // not add an entry to the shared map.
    static std::string CachedArray(const std::string &target) {
        KdCriticalSectionLock lock(g_oLockTargetIdentifierToFilerMap);
        const TargetIdentifierMap &map = TargetIdentifierToFilerMap();
        const auto it = map.find(target);
        return it == map.end() ? std::string() : it->second;
    }

    hostsim::OSUtil util{42};
};

TEST_F(VmwareTarget, SecondLunBehindTheSameTargetIsFoundWithoutASearch) {
    const Found first =
        Identify(VmwareIdentifier(SerialOf("fas2", "/vol/vol2/lun0"), kFas2Target, "iscsi"));
    ASSERT_TRUE(first.ok);
    EXPECT_EQ(first.fileServer, "fas2");
    EXPECT_EQ(first.path, "/vol/vol2/lun0");
    EXPECT_EQ(first.volume, "vol2");
    // The walk stopped at fas2: the arrays before it are cached, those after it not asked.
    EXPECT_EQ(CachedArray(kFas1Target), "fas1");
    EXPECT_EQ(Calls("GetFilerIscsiNodeName", "svm1"), 0);
    // cl1 comes after fas2 in the list, so its skip line would mean that the walk ran on past the
    // match.
    EXPECT_EQ(CountLogged("Array management entry[cl1] is either cluster management interface "
                          "or OCUM server. Skipping filer identifier check."),
              0);

    // The target is the same and only the LUN differs. The cache names the array, so the counts
    // below stay at one list read and one node name call to fas1, both from the first search.
    const Found second =
        Identify(VmwareIdentifier(SerialOf("fas2", "/vol/vol2/lun1"), kFas2Target, "iscsi"));
    ASSERT_TRUE(second.ok);
    EXPECT_EQ(second.path, "/vol/vol2/lun1");
    EXPECT_EQ(util.Script().Calls(Op::getArrayList), 1);
    EXPECT_EQ(Calls("GetFilerIscsiNodeName", "fas1"), 1);
    EXPECT_EQ(CountLogged("Found array:[fas2] corresponding to target identifier:[" +
                          std::string(kFas2Target) + "] in the cache"),
              1);
}

TEST_F(VmwareTarget, ClusterInterfaceIsSkippedAndTheVserverFound) {
    const Found found =
        Identify(VmwareIdentifier(SerialOf("svm1", "/vol/v1/l1"), kSvm1Target, "iscsi"));
    ASSERT_TRUE(found.ok);
    EXPECT_EQ(found.fileServer, "svm1");
    EXPECT_EQ(found.volume, "v1");
    // The walk has to pass cl1 to reach svm1, so the skip line appears once.
    EXPECT_EQ(CountLogged("Array management entry[cl1] is either cluster management interface "
                          "or OCUM server. Skipping filer identifier check."),
              1);
    EXPECT_EQ(Calls("GetFilerIscsiNodeName", "cl1"), Calls("GetFilerIscsiNodeName", "svm1"));
}

TEST_F(VmwareTarget, FcWwpnIsComparedInTheNormalisedForm) {
    const Found found =
        Identify(VmwareIdentifier(SerialOf("svm1", "/vol/v1/l2"), "50:0a:09:81:00:00:00:31", "fc"));
    ASSERT_TRUE(found.ok);
    EXPECT_EQ(found.path, "/vol/v1/l2");
    // The cache key has no colons and is in upper case: 50:0a:09:81:00:00:00:31 becomes
    // 500A098100000031. An entry stored as the device spells it would not be found under this key.
    EXPECT_EQ(CachedArray("500A098100000031"), "svm1");
}

struct ClearSwitchCase {
    const char *value; // null: not set
    // Array list reads over two identifications of the same device: 1 means the second was
    // answered from the cache, 2 means it had to search again.
    int arrayListReads;
};

class VmwareClearSwitch : public VmwareTarget,
                          public ::testing::WithParamInterface<ClearSwitchCase> {};

TEST_P(VmwareClearSwitch, OnlyYesEmptiesTheCacheOnEveryCall) {
    // The null case leaves the setting untouched, to cover the default. The empty string is a case
    // of its own.
    if (GetParam().value)
        kdsettings::SetAgentString("sClearTargetIdentifierToFilerCache", GetParam().value);
    const std::string device =
        VmwareIdentifier(SerialOf("fas2", "/vol/vol2/lun0"), kFas2Target, "iscsi");
    ASSERT_TRUE(Identify(device).ok);
    ASSERT_TRUE(Identify(device).ok);
    EXPECT_EQ(util.Script().Calls(Op::getArrayList), GetParam().arrayListReads);
}

// "yes" and "Y" switch the clearing on. "true" does not, and leaves the cache in use just as "No"
// does.
INSTANTIATE_TEST_SUITE_P(Values, VmwareClearSwitch,
                         ::testing::Values(ClearSwitchCase{"yes", 2}, ClearSwitchCase{"Y", 2},
                                           ClearSwitchCase{"No", 1}, ClearSwitchCase{"true", 1},
                                           ClearSwitchCase{"", 1}, ClearSwitchCase{nullptr, 1}));

TEST_F(VmwareTarget, PerArraySwitchDropsThatArraysEntriesOnly) {
    {
        // The block gives the lock back before the identification starts.
        KdCriticalSectionLock lock(g_oLockTargetIdentifierToFilerMap);
        TargetIdentifierMap &map = TargetIdentifierToFilerMap();
        map[kFas1Target] = "fas1";
        // This second entry of fas1 is what proves the removal. The entry for kFas1Target is
        // written again by the search, so its presence afterwards says nothing about whether it
        // was dropped.
        map["iqn.1992-08.com.netapp:sn.old"] = "fas1";
        map[kFas2Target] = "fas2";
    }
    // The setting's name ends in the name of the array whose entries are to go.
    kdsettings::SetAgentString("sClearTargetIdentifierToFilerCache_fas1", "Y");
    const Found found =
        Identify(VmwareIdentifier(SerialOf("fas1", "/vol/vol1/lun0"), kFas1Target, "iscsi"));
    ASSERT_TRUE(found.ok);
    EXPECT_EQ(CountLogged("Cleaning target identifier to filer name map cache entries for "
                          "filer[fas1]."),
              1);
    // The seeded entry for kFas1Target would have answered without any read; one read shows that
    // it was dropped first.
    EXPECT_EQ(util.Script().Calls(Op::getArrayList), 1);
    EXPECT_EQ(CachedArray("iqn.1992-08.com.netapp:sn.old"), "");
    EXPECT_EQ(CachedArray(kFas2Target), "fas2");
    EXPECT_EQ(CachedArray(kFas1Target), "fas1"); // found again by the search
}

// The age counts from the search that filled the cache. At exactly 604800 seconds, which is 7
// days, the entry still answers; one second later the cache is emptied and searched anew. Had the
// hit in between renewed the stamp, the third call would have found an entry one second old and
// the count would have stayed at 1.
TEST_F(VmwareTarget, CacheExpiresOnlyAfterSevenDaysWithoutASearch) {
    const std::string device =
        VmwareIdentifier(SerialOf("fas2", "/vol/vol2/lun0"), kFas2Target, "iscsi");
    ASSERT_TRUE(Identify(device).ok);
    sim::AdvanceClock(604800LL * 1000);
    ASSERT_TRUE(Identify(device).ok); // a hit does not restamp
    EXPECT_EQ(util.Script().Calls(Op::getArrayList), 1);
    sim::AdvanceClock(1000);
    ASSERT_TRUE(Identify(device).ok);
    EXPECT_EQ(util.Script().Calls(Op::getArrayList), 2);
    EXPECT_EQ(CountLogged("Cleaning target identifier to filer name map cache for all the "
                          "filers."),
              1);
}

// Each of the four filers has two port names, and the search is for the second one of fc3. The
// checks then look at one name per filer to see how far the caching went.
TEST_F(VmwareTarget, FcWalkStopsAtTheOwnerAndCachesEveryWwpnSeen) {
    for (int i = 1; i <= 4; ++i) {
        const std::string name = "fc" + std::to_string(i);
        sim::Builder()
            .Filer(name)
            .Login("root", "Fc-Pass-" + std::to_string(i))
            .Volume("vol")
            .Lun("lun")
            .Register(40 + i);
        // Taken only after the Builder statement has ended, and released before the next round
        // builds another filer.
        sim::Lock lock(sim::WorldMutex());
        sim::FindSystem(sim::TheWorld(), name)->fcWwpns = {
            "20:00:00:a0:98:00:0" + std::to_string(i) + ":01",
            "20:00:00:a0:98:00:0" + std::to_string(i) + ":02"};
    }
    {
        sim::Lock lock(sim::WorldMutex());
        auto &arrays = sim::TheWorld().product.arrays;
        // The number 4 stands for the entries SetUp registers, fas1, fas2, cl1 and svm1, and must
        // change with them. Only the registrations go; the systems stay in the world.
        arrays.erase(arrays.begin(), arrays.begin() + 4); // only fc1..fc4 stay registered
    }
    const Found found = Identify(
        VmwareIdentifier(SerialOf("fc3", "/vol/vol/lun"), "20:00:00:a0:98:00:03:02", "fc"));
    ASSERT_TRUE(found.ok);
    EXPECT_EQ(found.fileServer, "fc3");
    EXPECT_EQ(CachedArray("200000A098000101"), "fc1");
    EXPECT_EQ(CachedArray("200000A098000202"), "fc2");
    // This is the other port name of fc3, not the one searched for, so the owner's whole list was
    // cached and not just the match.
    EXPECT_EQ(CachedArray("200000A098000301"), "fc3");
    // fc4 comes after the owner, so it is neither asked nor cached.
    EXPECT_EQ(CachedArray("200000A098000401"), "");
    EXPECT_EQ(Calls("GetFilerFCWorldWidePortNames", "fc4"), 0);
}

// The target belongs to fas1 but the LUN lies on its partner. The target leads to fas1, which is
// asked for the partner's name, and the serial number is then looked up on fas2. The result names
// the array that holds the LUN, not the owner of the target.
TEST_F(VmwareTarget, SevenModePartnerHoldsTheLun) {
    const Found found =
        Identify(VmwareIdentifier(SerialOf("fas2", "/vol/vol2/lun1"), kFas1Target, "iscsi"));
    ASSERT_TRUE(found.ok);
    EXPECT_EQ(found.fileServer, "fas2");
    EXPECT_EQ(found.path, "/vol/vol2/lun1");
    EXPECT_EQ(Calls("GetPartnerHostName", "fas1"), 1);
    EXPECT_EQ(Calls("GetLunPathFromSerialNumber", "fas2"), 1);
}

TEST_F(VmwareTarget, UnknownTargetSets62005OnTheItemOnly) {
    // No array has this target, so the search fails before the serial number can matter.
    const std::string device = VmwareIdentifier("wKd00000zzzz", "iqn.nobody", "iscsi");
    EXPECT_FALSE(Identify(device).ok);
    EXPECT_EQ(CountLogged("Unable to find the array corresponding to srcDevice:[" + device + "]"),
              1);

    hostsim::SnapItem item;
    const Found found = Identify(device, &item);
    EXPECT_FALSE(found.ok);
    // All three outputs have lost their "stale" value.
    EXPECT_EQ(found.fileServer + found.path + found.volume, "");
    EXPECT_EQ(item.ErrorCode(), 62005);
    // This text is worded differently from the log line above, so the two have to be kept in step
    // separately.
    EXPECT_EQ(item.ErrorText(),
              "Unable to find the filer corresponding to srcDevice : [" + device + "]");
}

// The first device leaves out targetidentifier, the second targethostname, the third both, and the
// last is empty. One item serves all four calls, so the final check of its code covers them
// together. An unknown target, unlike these, sets 62005.
TEST_F(VmwareTarget, UnusableIdentifierAsksNoArrayAndSetsNoCode) {
    hostsim::SnapItem item;
    const std::string serialUuid = locationtest::LunUuidOf(SerialOf("fas1", "/vol/vol1/lun0"));
    const std::string devices[] = {
        "{lunuuid:" + serialUuid + ",type:iscsi,targethostname:h,qmktype:vmware}",
        "{lunuuid:" + serialUuid + ",targetidentifier:" + kFas1Target +
            ",type:iscsi,qmktype:vmware}",
        "{lunuuid:" + serialUuid + ",type:fc,qmktype:vmware}",
        "",
    };
    for (const std::string &device : devices)
        EXPECT_FALSE(Identify(device, &item).ok) << device;
    EXPECT_EQ(item.ErrorCode(), 0);
    EXPECT_EQ(util.Script().Calls(Op::getArrayList), 0);
}

// Changes only the registered entry. A name that matches no entry changes nothing and gives no
// error, so a typing mistake here would leave the test with a usable password.
void ClearRegisteredPassword(const std::string &name) {
    sim::Lock lock(sim::WorldMutex());
    for (sim::RegisteredArray &entry : sim::TheWorld().product.arrays)
        if (entry.name == name)
            entry.password.clear();
}

TEST_F(VmwareTarget, EntryWithoutPasswordIsPassedOverInTheSearch) {
    // fas1 comes before fas2, so the walk meets the unusable entry first and has to go on past it
    // to find the match.
    ClearRegisteredPassword("fas1");
    const Found found =
        Identify(VmwareIdentifier(SerialOf("fas2", "/vol/vol2/lun0"), kFas2Target, "iscsi"));
    ASSERT_TRUE(found.ok);
    EXPECT_EQ(CountLogged("Failed to set ontap object for array[fas1]"), 1);
    EXPECT_EQ(Calls("GetFilerIscsiNodeName", "fas1"), 0);
}

// The target leads to fas1, which lacks the LUN, and the partner's entry cannot be used. The
// identification therefore fails, although the LUN does exist on fas2.
TEST_F(VmwareTarget, PartnerWithoutPasswordIsNotAskedThroughThePreviousArray) {
    ClearRegisteredPassword("fas2");
    const Found found =
        Identify(VmwareIdentifier(SerialOf("fas2", "/vol/vol2/lun1"), kFas1Target, "iscsi"));
    EXPECT_FALSE(found.ok);
    EXPECT_EQ(CountLogged("Failed to set ontap object for array[fas2]"), 1);
    // The one call is fas1's own lookup. A second would be the question meant for fas2, sent over
    // a connection still aimed at fas1.
    EXPECT_EQ(Calls("GetLunPathFromSerialNumber", "fas1"), 1);
    EXPECT_EQ(Calls("GetLunPathFromSerialNumber", "fas2"), 0);
}

// Both threads want the same target with the cache empty. Whichever comes second must wait for the
// first search and use its entry; if both could miss the cache at the same time, the array list
// would be read twice.
TEST_F(VmwareTarget, ConcurrentIdentificationsSearchOnce) {
    const std::string first =
        VmwareIdentifier(SerialOf("svm1", "/vol/v1/l1"), kSvm1Target, "iscsi");
    const std::string second =
        VmwareIdentifier(SerialOf("svm1", "/vol/v1/l2"), kSvm1Target, "iscsi");
    // Each thread writes its own result, and the test reads them only after both joins. The two
    // LUNs differ, so results that got mixed up would show in the paths.
    Found a, b;
    std::thread one([&] { a = Identify(first); });
    std::thread two([&] { b = Identify(second); });
    one.join();
    two.join();
    EXPECT_TRUE(a.ok);
    EXPECT_TRUE(b.ok);
    EXPECT_EQ(a.path, "/vol/v1/l1");
    EXPECT_EQ(b.path, "/vol/v1/l2");
    EXPECT_EQ(util.Script().Calls(Op::getArrayList), 1);
}

} // namespace

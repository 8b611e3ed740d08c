// kdso_identifyDevices: the host's devices that are the LUN clones mount made, recognised by
// the array their inquiry reports and the clone name recomputed from the snapshot.
#include "identify/IdentifyDevices.h"

#include "host/HostVocabulary.h"
#include "hostsim/OSUtil.h"
#include "hostsim/SnapItem.h"
#include "location_test_support.h"
#include "sim/Builder.h"
#include "sim/HostDevices.h"

#include <gtest/gtest.h>
#include <memory>

namespace {

using hostsim::Answer;
using hostsim::Op;

// Both igroups and the host use this one name, which is what makes the LUNs of both systems
// visible to the machine.
const char *const kInitiator = "iqn.1994-05.com.redhat:client1";
// A key is vendor and product joined by "|::|", each padded with blanks to its SCSI inquiry width:
// 8 characters for "ATA" and 16 for "Samsung SSD".
const char *const kForeignKey = "ATA     |::|Samsung SSD     ";

//   fas1   7-mode filer, registered 13: /vol/vol1/lun0 and /vol/vol1/lun9 (sources) and the
//          clones made from snapshots snap1 and snap2 of lun0, all mapped to the machine
//   svm1   vserver of cluster1, registered 12: /vol/v1/l1 and its clone from snapshot s1
//   /dev/sda  the machine's own disk
class IdentifyDevices : public ::testing::Test {
  protected:
    void SetUp() override {
        // The clone LUNs must carry exactly the name that is recomputed from a snapshot: snapshot
        // snap1 of /vol/vol1/lun0 without a mount job gives snap1__vol_vol1_lun0_0. The sources
        // are mapped as well, so the tests also show that these are not taken for clones.
        sim::Builder()
            .Filer("fas1")
            .Login("root", "Filer-Pass-3")
            .Register(13)
            .Volume("vol1")
            .Igroup("ig7", "iscsi", "linux", {kInitiator})
            .Lun("lun0")
            .Map("ig7", 0)
            .Lun("lun9")
            .Map("ig7", 1)
            .Lun("snap1__vol_vol1_lun0_0")
            .Map("ig7", 2)
            .Lun("snap2__vol_vol1_lun0_0")
            .Map("ig7", 3)
            .Cluster("cluster1")
            .Login("admin", "Cluster-Pass-1")
            .Register(11)
            .Vserver("svm1")
            .Login("vsadmin", "Vserver-Pass-2")
            .Register(12)
            .Volume("v1")
            .Igroup("ig1", "iscsi", "linux", {kInitiator})
            .Lun("l1")
            .Map("ig1", 0)
            .Lun("s1__vol_v1_l1_0")
            .Map("ig1", 1);
        sim::World &world = sim::TheWorld();
        sim::AddForeignDisk(world, "/dev/sda", "ATA", "Samsung SSD", "S3Z9NB0K1234");
        sim::AddHostInitiator(world, kInitiator, sim::InitiatorProtocol::Iscsi);
    }

    // The host's map after a bus refresh: every LUN node under the NetApp key.
    KDSO::DeviceMap HostMap() {
        sim::World &world = sim::TheWorld();
        // The refresh makes mapped LUNs appear as devices. A test must therefore finish its
        // changes to the world before it calls HostMap, or the new LUN is missing from the list.
        sim::RefreshHostDevices(world);
        KDSO::DeviceMap map;
        map[kNetAppLunDeviceKey] = sim::ListHostDevices(world, "NetApp", false);
        map[kForeignKey] = {"/dev/sda"};
        return map;
    }

    // Gives the last path if a LUN has several, which is the one identification reports, and an
    // empty string if the host does not see the LUN.
    static std::string DeviceOf(const std::string &system, const std::string &lunPath) {
        const std::vector<std::string> names =
            sim::HostDevicesOfLun(sim::TheWorld(), system, lunPath);
        return names.empty() ? std::string() : names.back();
    }

    hostsim::SnapItem *Snapshot(const std::string &array, const std::string &uuid,
                                const std::string &aliases) {
        hostsim::ItemData data;
        // The number is the count of items so far, so the first snapshot gets /dev/src0 and the
        // second /dev/src1. The expected log texts rely on this order.
        data.sourceDevice = "/dev/src" + std::to_string(items.size());
        data.arrayName = array;
        data.metadata[SM_MDT_SNAP_UUID] = {uuid};
        data.metadata[SM_MDT_ARRAY_ALIASES] = {aliases};
        items.emplace_back(new hostsim::SnapItem(data));
        return items.back().get();
    }

    // Passes the snapshots in the order they were created. Kind 3, the default, is the one that
    // filters the map.
    KDSO::ResultCode Identify(KDSO::DeviceMap &map, std::int32_t kind = 3) {
        std::vector<KDSO::SnapInfo *> pointers;
        for (const auto &item : items)
            pointers.push_back(item.get());
        std::int16_t unused = 1234;
        const KDSO::ResultCode result = kdso_identifyDevices(
            pointers.data(), static_cast<std::int16_t>(pointers.size()), map, kind, unused, &util);
        // The call takes this argument by a name that can be written to, but must leave it alone.
        EXPECT_EQ(unused, 1234);
        return result;
    }

    // Zero means that no device was sent an inquiry, which is how tests prove that a call returned
    // before looking at devices.
    static std::size_t CommandsSent() {
        sim::Lock lock(sim::WorldMutex());
        return sim::TheWorld().hostDevices.scsiCommands.size();
    }

    hostsim::OSUtil util{42};
    std::vector<std::unique_ptr<hostsim::SnapItem>> items;
};

TEST_F(IdentifyDevices, ClonesOfTwoSnapshotsAreListedInItemOrder) {
    Snapshot("fas1", "fas1|vol1|snap2|/vol/vol1/lun0", "fas1|fas1-e0");
    Snapshot("svm1", "svm1|v1|s1|/vol/v1/l1", "svm1");
    Snapshot("fas1", "fas1|vol1|snap1|/vol/vol1/lun0", "fas1");
    KDSO::DeviceMap map = HostMap();
    ASSERT_EQ(Identify(map), 0);
    // The result follows the items (snap2, s1, snap1), although the clone of snap1 was created
    // first. The source LUNs were in the list before the call and are gone.
    EXPECT_EQ(map[kNetAppLunDeviceKey],
              (std::vector<std::string>{DeviceOf("fas1", "/vol/vol1/snap2__vol_vol1_lun0_0"),
                                        DeviceOf("svm1", "/vol/v1/s1__vol_v1_l1_0"),
                                        DeviceOf("fas1", "/vol/vol1/snap1__vol_vol1_lun0_0")}));
    EXPECT_EQ(map[kForeignKey], std::vector<std::string>{"/dev/sda"});
    // back() on an empty vector is undefined, so the test stops here if nothing was reported.
    ASSERT_FALSE(items[0]->Reports().empty());
    EXPECT_EQ(items[0]->Reports().back().text,
              "Finding device with array aliases [fas1|fas1-e0] and clone name "
              "[snap2__vol_vol1_lun0_0]");
}

TEST_F(IdentifyDevices, NoMatchEmptiesTheNetAppListOnly) {
    // No clone of snap3 exists. The second item does have a clone, but its aliases do not contain
    // fas1, so the name alone is not enough.
    Snapshot("fas1", "fas1|vol1|snap3|/vol/vol1/lun0", "fas1");
    Snapshot("fas1", "fas1|vol1|snap1|/vol/vol1/lun0", "otherfiler"); // wrong array
    KDSO::DeviceMap map = HostMap();
    ASSERT_EQ(Identify(map), 0);
    EXPECT_TRUE(map[kNetAppLunDeviceKey].empty());
    EXPECT_EQ(map[kForeignKey], std::vector<std::string>{"/dev/sda"});
}

TEST_F(IdentifyDevices, ArrayMatchesAsASubstringOfTheAliases) {
    Snapshot("fas1", "fas1|vol1|snap1|/vol/vol1/lun0", "myfas1x");
    KDSO::DeviceMap map = HostMap();
    ASSERT_EQ(Identify(map), 0);
    EXPECT_EQ(map[kNetAppLunDeviceKey],
              std::vector<std::string>{DeviceOf("fas1", "/vol/vol1/snap1__vol_vol1_lun0_0")});
}

struct DedicatedCase {
    // Without the option the job id is ignored and the name ends in _0, so the clone ending in _77
    // is not found even for job 77.
    bool option;
    int mountJobId;
    bool found;
};

class IdentifyDedicatedClones : public IdentifyDevices,
                                public ::testing::WithParamInterface<DedicatedCase> {};

// Only the clone of mount job 77 exists; a look-up for job 7 must not take it although the
// name for 7 is a prefix of the name for 77.
TEST_P(IdentifyDedicatedClones, AreFoundOnlyWithTheSameOptionAndJob) {
    // Adds one more LUN to the fas1 and igroup ig7 made in SetUp; this has to happen before
    // HostMap refreshes the devices.
    sim::Builder().Filer("fas1").Volume("vol1").Lun("snap1__vol_vol1_lun9_77").Map("ig7", 7);
    hostsim::SnapItem *item = Snapshot("fas1", "fas1|vol1|snap1|/vol/vol1/lun9", "fas1");
    item->Update([&](hostsim::ItemData &d) {
        d.optionBits = GetParam().option ? SNAP_OPT_DEDICATED_CLONES : 0;
        d.values[KDSO::GET_VALUE_MOUNT_JOB_ID] = GetParam().mountJobId;
    });
    KDSO::DeviceMap map = HostMap();
    ASSERT_EQ(Identify(map), 0);
    EXPECT_EQ(map[kNetAppLunDeviceKey].size(), GetParam().found ? 1u : 0u);
}

INSTANTIATE_TEST_SUITE_P(Jobs, IdentifyDedicatedClones,
                         ::testing::Values(DedicatedCase{true, 77, true},
                                           DedicatedCase{false, 77, false},
                                           DedicatedCase{true, 7, false}));

TEST_F(IdentifyDevices, OfTwoPathsOfOneLunTheLaterIsReported) {
    {
        sim::Lock lock(sim::WorldMutex());
        // Set before HostMap, because the refresh creates the device nodes: each LUN then gets
        // two.
        sim::TheWorld().hostDevices.pathsPerLun = 2;
    }
    Snapshot("fas1", "fas1|vol1|snap1|/vol/vol1/lun0", "fas1");
    KDSO::DeviceMap map = HostMap();
    const std::vector<std::string> paths =
        sim::HostDevicesOfLun(sim::TheWorld(), "fas1", "/vol/vol1/snap1__vol_vol1_lun0_0");
    // With a single path, first and last would be the same and the test would prove nothing.
    ASSERT_EQ(paths.size(), 2u);
    ASSERT_EQ(Identify(map), 0);
    EXPECT_EQ(map[kNetAppLunDeviceKey], std::vector<std::string>{paths.back()});
}

TEST_F(IdentifyDevices, SnapshotWithoutLocationOrAliasesIsPassedOver) {
    hostsim::SnapItem *noUuid = Snapshot("fas1", "", "fas1");
    hostsim::SnapItem *bigAliases = Snapshot("fas1", "fas1|vol1|snap1|/vol/vol1/lun0", "fas1");
    // Scripted answers are used up in order. The first metadata request, for the UUID, must
    // succeed so that the second, for the aliases, is the one that fails; swapping them would test
    // the missing location again.
    bigAliases->Script().Push(Op::GetSnapMetadata, Answer::AsHost()); // the snapshot UUID
    bigAliases->Script().Push(Op::GetSnapMetadata, Answer::TooSmall(5000));
    // A third, complete snapshot shows that the two before it are skipped without ending the
    // search.
    Snapshot("fas1", "fas1|vol1|snap2|/vol/vol1/lun0", "fas1");
    KDSO::DeviceMap map = HostMap();
    ASSERT_EQ(Identify(map), 0);
    EXPECT_EQ(map[kNetAppLunDeviceKey],
              std::vector<std::string>{DeviceOf("fas1", "/vol/vol1/snap2__vol_vol1_lun0_0")});
    EXPECT_EQ(locationtest::CountItemLogsContaining(
                  *noUuid, "Unable to get the filer and volume information from the snap "
                           "information for source device [/dev/src0]"),
              1);
    EXPECT_EQ(locationtest::CountItemLogsContaining(
                  *bigAliases, "Unable to get array aliases from metadata for source device "
                               "[/dev/src1]"),
              1);
    // Skipping is only logged; it leaves no error code on the item.
    EXPECT_EQ(bigAliases->ErrorCode(), 0);
}

TEST_F(IdentifyDevices, OtherKindsChangeNothingAndAskNoDevice) {
    Snapshot("fas1", "fas1|vol1|snap1|/vol/vol1/lun0", "fas1");
    KDSO::DeviceMap map = HostMap();
    const KDSO::DeviceMap before = map;
    // Kind 2 still returns 0, but the whole map stays as it was, source LUNs included.
    ASSERT_EQ(Identify(map, 2), 0);
    EXPECT_EQ(map, before);
    EXPECT_EQ(CommandsSent(), 0u);
}

TEST_F(IdentifyDevices, MissingNetAppKeyIsLoggedOnTheFirstItem) {
    hostsim::SnapItem *first = Snapshot("fas1", "fas1|vol1|snap1|/vol/vol1/lun0", "fas1");
    KDSO::DeviceMap map;
    map[kForeignKey] = {"/dev/sda"};
    ASSERT_EQ(Identify(map), 0);
    // The size is compared because map[key] would itself insert the missing key; the call must not
    // add it either.
    EXPECT_EQ(map.size(), 1u);
    EXPECT_EQ(locationtest::CountItemLogsContaining(
                  *first, "None of the mounted devices belongs to Vendor [NETAPP  ] and product "
                          "[LUN             ]"),
              1);
}

TEST_F(IdentifyDevices, DeviceThatIsNoNetAppLunIsLeftOut) {
    hostsim::SnapItem *first = Snapshot("fas1", "fas1|vol1|snap1|/vol/vol1/lun0", "fas1");
    KDSO::DeviceMap map = HostMap();
    // The foreign disk is placed first under the NetApp key, so the clone behind it is found only
    // if the failed inquiry does not end the loop.
    map[kNetAppLunDeviceKey].insert(map[kNetAppLunDeviceKey].begin(), "/dev/sda");
    ASSERT_EQ(Identify(map), 0);
    EXPECT_EQ(map[kNetAppLunDeviceKey],
              std::vector<std::string>{DeviceOf("fas1", "/vol/vol1/snap1__vol_vol1_lun0_0")});
    EXPECT_EQ(locationtest::CountItemLogsContaining(
                  *first, "Unable to get NetApp Filer and LUN info from SCSI inquiry for device "
                          "[/dev/sda]"),
              1);
}

TEST_F(IdentifyDevices, BadInputIsRefused) {
    hostsim::SnapItem *item = Snapshot("fas1", "fas1|vol1|snap1|/vol/vol1/lun0", "fas1");
    KDSO::DeviceMap map = HostMap();
    const KDSO::DeviceMap before = map;
    KDSO::SnapInfo *one[] = {item};
    // The first item is valid and the second null, so this reaches the check of the single
    // pointers and not that of the list.
    KDSO::SnapInfo *withNull[] = {item, nullptr};
    KDSO::SnapInfo *firstNull[] = {nullptr};
    std::int16_t unused = 0;
    EXPECT_EQ(kdso_identifyDevices(one, 0, map, 3, unused, &util), 1);
    EXPECT_EQ(kdso_identifyDevices(one, -1, map, 3, unused, &util), 1);
    EXPECT_EQ(kdso_identifyDevices(nullptr, 1, map, 3, unused, &util), 1);
    EXPECT_EQ(kdso_identifyDevices(firstNull, 1, map, 3, unused, &util), 1);
    EXPECT_EQ(kdso_identifyDevices(one, 1, map, 3, unused, nullptr), 1);
    EXPECT_EQ(kdso_identifyDevices(withNull, 2, map, 3, unused, &util), 1);
    EXPECT_EQ(map, before);
    // The text contains the count, so the call with -1 does not add to this one.
    EXPECT_EQ(locationtest::CountLogged("Device count[0] not valid"), 1);
    // Two calls lead here: the null list, and the list whose first pointer is null.
    EXPECT_EQ(locationtest::CountLogged("Device list is null"), 2);
    EXPECT_EQ(locationtest::CountLogged("Snap Util object is null"), 1);
    EXPECT_EQ(locationtest::CountLogged("Invalid SnapInfo pointer."), 1);
    // Every refusal comes before the first inquiry, and the map is still equal to its copy.
    EXPECT_EQ(CommandsSent(), 0u);
}

} // namespace

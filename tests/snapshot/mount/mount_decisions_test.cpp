// The per-item decisions of a mount (dedicated clones, volume clones asked for by options or
// settings, the wildcard rule, the request source, Tessel secondaries) and the mount's safe
// forms: exports that only the mount's hosts reach, no export left behind by a failed
// modify, masked host identifiers, no "/vol//" paths.
#include "LogCapture.h"
#include "host/HostVocabulary.h"
#include "host/TextEscape.h"
#include "kd/KdNet.h"
#include "mount_test_world.h"
#include "sim/Builder.h"
#include "sim/Counters.h"
#include "sim/EsxHosts.h"
#include "sim/Faults.h"
#include "sim/Find.h"
#include "sim/World.h"

#include <gtest/gtest.h>

#include <cstdio>

namespace {

using mounttest::BackedUpJob;
using mounttest::kClusterLun;
using mounttest::kClusterNfs;
using mounttest::kFilerNfs;
typedef std::vector<std::string> Names;

const int kMapped = KDSO::SNAP_STATUS_MAPPED;
const int kMapFailed = KDSO::SNAP_STATUS_MAP_FAILED;

// One row of the table below: edit and settings prepare the mount, and the last three fields say
// what it must leave on the array. An empty clone or lunClone means that no such clone is expected
// or looked for.
struct DecisionCase {
    const char *name;
    std::size_t device;
    // These bits are ORed into the item's own option bits, so what the backup set there stays set.
    std::uint32_t options;
    std::function<void(hostsim::ItemData &)> edit;
    std::function<void()> settings;
    int volumeClones;     // CloneVolume calls
    std::string clone;    // the volume clone made, "<snap>" standing for the snapshot
    std::string lunClone; // the LUN clone mapped (LUN items)
};

// Fills the snapshot name into an expected name. A template may hold the mark twice, as
// "/vol/volA_<snap>_KDclone/<snap>__vol_volA_lun1_0" does, so the loop runs until none is left.
// The text is taken by value, which keeps the row's template as it was.
std::string WithSnap(std::string text, const std::string &snap) {
    const std::string mark = "<snap>";
    // Every search starts again at the front of the text, so the snapshot name must not contain
    // the mark itself or the loop would not end.
    for (std::size_t at = text.find(mark); at != std::string::npos; at = text.find(mark))
        text.replace(at, mark.size(), snap);
    return text;
}

// Assigns the flags value instead of adding to it, so the wildcard flag is the single flag the
// mount reads. The flag alone changes nothing: the table shows the volume clone still being made
// until the registry setting is on too.
void Wildcard(hostsim::ItemData &d) {
    d.values64[KDSO::GET_VALUE_VOLUME_FLAGS] = VOLUME_FLAG_CMODE_WILDCARD_CONTENT;
}

// Runs one mount per row and checks which clones it made. The job id shows up in both names of a
// dedicated clone: id 4711 gives the volume "volA_4711_<snap>_KDclone" and turns the LUN name's
// ending from "lun1_0" into "lun1_4711".
TEST(MountDecisions, WhatEachItemIsMountedFrom) {
    const auto none = [](hostsim::ItemData &) {};
    const auto noSettings = [] {};
    // This setting drops the volume clone of an item with wildcard content, unless the request
    // came from the GUI, as the last two rows show.
    const auto avoidWildcardClones = [] {
        preparetest::SetRegInt("nNetAppCModeWildcardAvoidVolumeClone", 1);
    };
    const DecisionCase cases[] = {
        {"LUN beside its source", kClusterLun, 0, none, noSettings, 0, "",
         "/vol/volA/<snap>__vol_volA_lun1_0"},
        {"dedicated LUN clones", kClusterLun, SNAP_OPT_DEDICATED_CLONES,
         [](hostsim::ItemData &d) { d.values[KDSO::GET_VALUE_MOUNT_JOB_ID] = 4711; }, noSettings, 1,
         "volA_4711_<snap>_KDclone", "/vol/volA_4711_<snap>_KDclone/<snap>__vol_volA_lun1_4711"},
        {"setting asks for a volume clone", kClusterLun, 0, none,
         [] {
             preparetest::SetAdditionalSetting("sNetappCreateVolCloneForPrimaryLunMount", "yes");
         },
         1, "volA_<snap>_KDclone", "/vol/volA_<snap>_KDclone/<snap>__vol_volA_lun1_0"},
        {"NFS", kClusterNfs, 0, none, noSettings, 1, "volN_<snap>_KDclone", ""},
        {"dedicated NFS clone", kClusterNfs, SNAP_OPT_DEDICATED_CLONES,
         [](hostsim::ItemData &d) { d.values[KDSO::GET_VALUE_MOUNT_JOB_ID] = 12; }, noSettings, 1,
         "volN_12_<snap>_KDclone", ""},
        {"wildcard content without the setting", kClusterNfs, 0, Wildcard, noSettings, 1,
         "volN_<snap>_KDclone", ""},
        {"wildcard content with the setting", kClusterNfs, 0, Wildcard, avoidWildcardClones, 0, "",
         ""},
        {"wildcard content from the GUI", kClusterNfs, 0,
         [](hostsim::ItemData &d) {
             Wildcard(d);
             d.values[KDSO::GET_VALUE_VOLSNAP_OP_SOURCE] = KDSO::VOLSNAP_OP_SOURCE_GUI;
         },
         avoidWildcardClones, 1, "volN_<snap>_KDclone", ""},
    };
    for (const DecisionCase &c : cases) {
        // A fresh world for each row is what makes the exact call counts and clone lists below
        // belong to that row's mount alone.
        sim::ResetWorld();
        BackedUpJob backup({c.device});
        // The option bits go in before edit runs, so a row's edit sees them and has the last word
        // on the item.
        backup[0].Update([&](hostsim::ItemData &d) {
            d.optionBits |= c.options;
            c.edit(d);
        });
        // The settings are applied once the job has been built, so the snapshot is already there
        // when they change and the mount is what reads them.
        c.settings();
        EXPECT_EQ(0, backup.Mount()) << c.name;
        EXPECT_EQ(kMapped, backup[0].Status()) << c.name;
        EXPECT_EQ(c.volumeClones, sim::CallCount("CloneVolume")) << c.name;
        const std::string snap = backup.Snapshot();
        const Names clones = mounttest::CloneVolumesOf("svm1");
        // The whole list of clone volumes is compared, so a surplus clone fails the row just as a
        // missing one does.
        EXPECT_EQ(c.clone.empty() ? Names() : Names{WithSnap(c.clone, snap)}, clones) << c.name;
        // NFS rows leave lunClone empty and skip this check. For a LUN the mapping list must hold
        // the mount's own group and no other.
        if (!c.lunClone.empty()) {
            EXPECT_EQ(Names{"kd_client1_iSCSI"},
                      mounttest::MappingsOf("svm1", WithSnap(c.lunClone, snap)))
                << c.name;
        }
        // The state flag has to follow the option in both directions: set for a dedicated clone,
        // clear for the rest.
        EXPECT_EQ((c.options & SNAP_OPT_DEDICATED_CLONES) != 0,
                  (backup[0].Data().stateFlags & SNAP_STATE_DEDICATED_CLONES) != 0)
            << c.name;
    }
}

// With the volume clone avoided, the recorded path leads through the source volume's own snapshot
// directory, "/volN/.snapshot/<snap>/data", where a cloned mount would record
// "/volN_<snap>_KDclone/data".
TEST(MountDecisions, WithoutACloneTheSnapshotIsMountedUnderTheVolumeJunction) {
    BackedUpJob backup({kClusterNfs});
    backup[0].Update(Wildcard);
    preparetest::SetRegInt("nNetAppCModeWildcardAvoidVolumeClone", 1);
    ASSERT_EQ(0, backup.Mount());
    EXPECT_EQ(formatString("{vendor:netapp,type:nfs,lunuuid:/volN/.snapshot/" + backup.Snapshot() +
                           "/data,targethostname:svm1}"),
              backup[0].Data().snapDevice);
    EXPECT_EQ(0, sim::CallCount("CreateNfsExportCMode")) << "nothing is exported";
}

// Two settings pull against each other here: one asks for the LUN to be cloned inside a volume
// clone, the other keeps that volume clone from being made. The mount must then stop, because the
// LUN clone's path would be built from a volume name that is empty.
TEST(MountDecisions, LunItemWithoutItsVolumeCloneFailsInsteadOfBuildingEmptyPaths) {
    BackedUpJob backup({kClusterLun});
    backup[0].Update(Wildcard);
    preparetest::SetRegInt("nNetAppCModeWildcardAvoidVolumeClone", 1);
    // "Y" is taken as a yes just like the "yes" in the table above; were it not, the LUN would be
    // cloned beside its source and the mount would succeed.
    preparetest::SetAdditionalSetting("sNetappCreateVolCloneForPrimaryLunMount", "Y");
    EXPECT_EQ(1, backup.Mount());
    EXPECT_EQ(kMapFailed, backup[0].Status());
    EXPECT_EQ(HOST_ERR_VOLUME_CLONE_FAILED, backup[0].ErrorCode());
    // Both LUN clone calls are counted, so the failure is known to come before either way of
    // cloning was tried.
    EXPECT_EQ(0, sim::CallCount("CloneLunFromSnap2"));
    EXPECT_EQ(0, sim::CallCount("CloneLunFromSnap"));
}

// Turns a plain cluster NFS item into a VMware test failover from a secondary copy. The tests
// start from this item and change one thing at a time, so a change in SetUp shifts what each of
// them proves.
class TesselSecondary : public ::testing::Test {
  protected:
    void SetUp() override {
        kdnet::AddName("esx1", {"10.0.9.2"});
        backup[0].Update([](hostsim::ItemData &d) {
            // The text goes in just before the last character, the closing brace. The device
            // string must not be empty, or size() - 1 would wrap round and insert would throw.
            d.sourceDevice.insert(d.sourceDevice.size() - 1, ",qmktype:vmware");
            d.optionBits |= SNAP_OPT_MOUNT_FROM_SECONDARY;
            d.values64[KDSO::GET_SNAP_ACTION_FLAGS] = SNAP_ACTION_VM_TEST_FAILOVER;
            // The password is there to be searched for: the first test checks that it reaches
            // neither the captured log nor the item's own log.
            d.hostIdentifier =
                "{vcname:vc1,esxname:esx1,vmkernel:10.0.9.1|,clusterId:c9,password:Esx-Secret-9}";
        });
    }
    // As a member it is built before SetUp runs, so the snapshot already exists when the item is
    // edited.
    BackedUpJob backup{{kClusterNfs}};
};

TEST_F(TesselSecondary, MountsTheSecondaryVolumeItselfAndMasksTheHostIdentifier) {
    ASSERT_EQ(0, backup.Mount());
    EXPECT_EQ(0, sim::CallCount("CloneVolume"));
    EXPECT_EQ(1, sim::CallCount("VolumeMountUnmountOp"));
    // The secondary volume itself is exported, so its own policy is replaced by one named after
    // it. When a clone is made instead, the volume keeps "pol1", as the last test of this fixture
    // checks.
    EXPECT_EQ("KDExport_volN", mounttest::ExportPolicyOf("svm1", "volN"));
    const Names clients = mounttest::PolicyClients("svm1", "KDExport_volN");
    EXPECT_EQ((Names{"10.0.0.0/24", "10.0.0.10", "10.0.9.1", "10.0.9.2"}),
              Names(clients.begin(), clients.end()));
    const std::string device = backup[0].Data().snapDevice;
    // A find result of 0 means the device text starts with this prefix; what follows the comma is
    // left unchecked.
    EXPECT_EQ(
        0u, device.find(formatString("{qmktype:vmware,vendor:netapp,type:nfs,lunuuid:/volN/data,")))
        << device;
    EXPECT_EQ(0, kdtest::CountLoggedContaining("Esx-Secret-9"));
    for (const std::string &text : preparetest::LogTexts(backup[0]))
        EXPECT_EQ(std::string::npos, text.find("Esx-Secret-9")) << text;
}

// The ESX host reaches the data interfaces, not this machine: a VMware mount takes them
// without probing from here; the same mount for this machine probes them.
TEST_F(TesselSecondary, VmwareMountTakesTheInterfacesWithoutProbingThemFromHere) {
    ASSERT_EQ(0, backup.Mount());
    EXPECT_TRUE(kdnet::ConnectAttempts().empty());

    sim::ResetWorld();
    // This item keeps the secondary option but has no qmktype, host identifier or failover flag,
    // so it is mounted for this machine.
    BackedUpJob local({kClusterNfs});
    local[0].Update([](hostsim::ItemData &d) { d.optionBits |= SNAP_OPT_MOUNT_FROM_SECONDARY; });
    ASSERT_EQ(0, local.Mount());
    // The list was empty after the VMware mount, so an entry here can only come from the local
    // one.
    EXPECT_FALSE(kdnet::ConnectAttempts().empty());
}

TEST_F(TesselSecondary, SecondTestFailoverFlagMakesAnOrdinaryClone) {
    // The extra flag is ORed in beside the one from SetUp. Both together bring the volume clone
    // back, where the first flag alone mounts the volume itself.
    backup[0].Update([](hostsim::ItemData &d) {
        d.values64[KDSO::GET_SNAP_ACTION_FLAGS] |= SNAP_ACTION_VM_TEST_FAILOVER_EXTRA;
    });
    ASSERT_EQ(0, backup.Mount());
    EXPECT_EQ(1, sim::CallCount("CloneVolume"));
    EXPECT_EQ("pol1", mounttest::ExportPolicyOf("svm1", "volN"));
}

// The export is made first and its rules are set by a second call. When that second call fails,
// the export must go again, since it would otherwise stay behind with rules the mount never chose;
// the volume clone is left for the unmount.
TEST(MountSafety, SevenModeExportWhoseModifyFailsIsDeletedAgain) {
    BackedUpJob backup({kFilerNfs});
    sim::FailNext("ModifyNfsExport", 13, "injected");
    EXPECT_EQ(1, backup.Mount());
    EXPECT_EQ(HOST_ERR_VOLUME_CLONE_FAILED, backup[0].ErrorCode());
    const std::string clone = "vol9_" + backup.Snapshot() + "_KDclone";
    EXPECT_EQ(Names{clone}, mounttest::CloneVolumesOf("filer7")) << "the unmount removes it";
    // The "<no export>" entry stands for a path that is not exported at all.
    EXPECT_EQ(Names{"<no export>"},
              mounttest::ExportHosts("filer7", "/vol/" + clone + "/exp", false));
}

// A second mount of the same snapshot finds the export the first one made and serves; its
// failed modify leaves that export, as it does when the array cannot say whether one is there.
TEST(MountSafety, ExportThatWasThereBeforeTheFailedModifyStays) {
    // One row per reason for keeping the export: it was there already, or the listing failed and
    // the mount cannot tell whether it was.
    struct Case {
        const char *name;
        bool mountedBefore;
        int listError; // 0: the array answers whether the export is there
    };
    const Case cases[] = {
        {"a second mount of the snapshot", true, 0},
        {"the array cannot say", false, 13},
    };
    for (const Case &c : cases) {
        sim::ResetWorld();
        BackedUpJob backup({kFilerNfs});
        const std::string path = "/vol/vol9_" + backup.Snapshot() + "_KDclone/exp";
        if (c.mountedBefore) {
            ASSERT_EQ(0, backup.Mount()) << c.name;
        }
        // Read before the failing mount, so that the comparison at the end of the loop has the
        // rules as the first mount left them.
        const Names before = mounttest::ExportHosts("filer7", path, false);
        if (c.listError)
            sim::FailNext("ListNfsExportRules", c.listError, "injected");
        sim::FailNext("ModifyNfsExport", 13, "injected");
        EXPECT_EQ(1, backup.Mount()) << c.name;
        EXPECT_EQ(HOST_ERR_VOLUME_CLONE_FAILED, backup[0].ErrorCode()) << c.name;
        // No delete call may be made at all, which also rules out an export that was deleted and
        // then made again.
        EXPECT_EQ(0, sim::CallCount("DeleteNfsExport")) << c.name;
        EXPECT_NE(Names{"<no export>"}, mounttest::ExportHosts("filer7", path, false)) << c.name;
        // In the other row nothing was exported beforehand, so there are no earlier rules to
        // compare with.
        if (c.mountedBefore) {
            EXPECT_EQ(before, mounttest::ExportHosts("filer7", path, false)) << c.name;
        }
    }
}

// The recorded rules are erased and the array refuses to list the source's, which leaves the mount
// to make up a rule. That rule must name the mount host's address alone; the "adminhost" of the
// source's rules, seen in the next test, is absent.
TEST(MountSafety, InventedRuleGivesAccessToTheExportAddressesOnly) {
    BackedUpJob backup({kFilerNfs});
    backup[0].Update([](hostsim::ItemData &d) { d.metadata.erase(SM_MDT_FS_INFO); });
    sim::FailNext("ListNfsExportRules", 16, "injected");
    ASSERT_EQ(0, backup.Mount());
    const std::string path = "/vol/vol9_" + backup.Snapshot() + "_KDclone/exp";
    EXPECT_EQ(Names{"10.0.0.10"}, mounttest::ExportHosts("filer7", path, false));
    EXPECT_EQ(Names{"10.0.0.10"}, mounttest::ExportHosts("filer7", path, true));
}

// As above nothing is recorded, but this time the array answers, so the source export's
// "adminhost" is carried over beside the mount host's address.
TEST(MountSafety, SourceRulesAreCopiedWhenNothingWasRecorded) {
    BackedUpJob backup({kFilerNfs});
    backup[0].Update([](hostsim::ItemData &d) { d.metadata.erase(SM_MDT_FS_INFO); });
    ASSERT_EQ(0, backup.Mount());
    const std::string path = "/vol/vol9_" + backup.Snapshot() + "_KDclone/exp";
    EXPECT_EQ((Names{"10.0.0.10", "adminhost"}), mounttest::ExportHosts("filer7", path, false));
}

TEST(MountSafety, UnresolvableMountHostFailsTheNfsItem) {
    BackedUpJob backup({kClusterNfs});
    // The host gets a name with no addresses, and only after the job was built. With no address to
    // grant access to, the item fails before an export policy is requested.
    kdnet::SetLocalHost("ghost", {});
    EXPECT_EQ(1, backup.Mount());
    EXPECT_EQ(HOST_ERR_VOLUME_CLONE_FAILED, backup[0].ErrorCode());
    EXPECT_EQ(0, sim::CallCount("CreateNfsExportCMode"));
}

} // namespace

namespace {

// Looks in the first vserver of the first array, so the group has to live there; a name that
// matches nothing changes nothing. The lock is held for the whole walk because the world is
// shared.
void SetIgroupOsType(const std::string &group, const std::string &osType) {
    sim::Lock lock(sim::WorldMutex());
    for (sim::Igroup &each : sim::TheWorld().arrays[0].vservers[0].igroups)
        if (each.name == group)
            each.osType = osType;
}

// The machine's initiator is also in ig1, so after the array refuses the first type the mount
// takes ig1's "windows" for its own group and assigns again.
TEST(MountInitiatorGroups, OsTypeMismatchIsRetriedWithTheTypeOfTheGroupSharingTheInitiator) {
    BackedUpJob backup({kClusterLun});
    SetIgroupOsType("ig1", "windows");
    ASSERT_EQ(0, backup.Mount()) << backup[0].ErrorText();
    const std::string clone = "/vol/volA/" + backup.Snapshot() + "__vol_volA_lun1_0";
    EXPECT_EQ(Names{"kd_client1_iSCSI"}, mounttest::MappingsOf("svm1", clone));
    EXPECT_TRUE(
        preparetest::Logged(backup[0], "Assign was [successful] for igroup [kd_client1_iSCSI]."));
    // One refused assignment and one that succeeded.
    EXPECT_EQ(2, sim::CallCount("AssignLunToInitiator"));
}

TEST(MountInitiatorGroups, MismatchWithoutAnotherTypeFailsAndNamesTheGroupsError) {
    BackedUpJob backup({kClusterLun});
    // The mount's group exists beforehand with a type that does not fit, and no other type is
    // found that would help, so the item has to fail with the array's words about that group.
    sim::Builder()
        .Cluster("cluster1")
        .Vserver("svm1")
        .Igroup("kd_client1_iSCSI", "iscsi", "solaris", {});
    EXPECT_EQ(1, backup.Mount());
    EXPECT_EQ(HOST_ERR_LUN_CLONE_MAP_FAILED, backup[0].ErrorCode());
    EXPECT_NE(std::string::npos, backup[0].ErrorText().find("-[Initiator group [kd_client1_iSCSI]"))
        << backup[0].ErrorText();
    const std::string clone = "/vol/volA/" + backup.Snapshot() + "__vol_volA_lun1_0";
    EXPECT_TRUE(mounttest::MappingsOf("svm1", clone).empty());
}

} // namespace

namespace {

const char *const kEsxInitiator = "iqn.1998-01.com.vmware:esx1";
// The password differs from the one in the TesselSecondary identifier, so a search for it in the
// log concerns these mounts alone.
const char *const kVmwareHostIdentifier =
    "{vcname:vc1,esxname:esx1,vmkernel:10.0.9.1|,clusterId:c9,password:Esx-Secret-7}";

// A VMware agent's identifier of a LUN of svm1 (its serial in the lunuuid).
std::string VmwareLunIdentifier(const std::string &lunPath = "/vol/volA/lun1") {
    std::string serial;
    {
        sim::Lock lock(sim::WorldMutex());
        // The LUN must exist, as the result is dereferenced unchecked. For a clone that means
        // calling this after the mount.
        serial = sim::FindLun(*sim::FindSystem(sim::TheWorld(), "svm1"), lunPath)->serial;
    }
    std::string hex;
    char digits[3];
    // Each byte becomes two hex digits, "A" giving "41". The bytes are read as unsigned because a
    // negative char would be widened to eight digits and cut off by the three-byte buffer.
    for (unsigned char c : serial) {
        std::snprintf(digits, sizeof(digits), "%02x", c);
        hex += digits;
    }
    return "{lunuuid:600a09803830303030" + hex + ",type:iscsi,qmktype:vmware}";
}

// Mounts svm1's LUN for an ESX host. Its host lists no devices until a test sets listsMappedLuns,
// so the tests that leave it alone expect Mount to return 1 and look at the mappings.
class VmwareLunMount : public ::testing::Test {
  protected:
    void SetUp() override {
        sim::AddEsxInitiator(sim::TheWorld(), "esx1", kEsxInitiator, sim::InitiatorProtocol::Iscsi);
        // The ESX initiator is logged in to svm1 as well as known to its host; the last test shows
        // what happens to a group whose initiators are not.
        sim::Builder().Cluster("cluster1").Vserver("svm1").LoggedIn(kEsxInitiator);
        const std::string source = VmwareLunIdentifier();
        backup[0].Update([&](hostsim::ItemData &d) {
            d.sourceDevice = source;
            d.hostIdentifier = kVmwareHostIdentifier;
        });
    }
    // The ending 0 is the job id of a clone that is not dedicated.
    std::string Clone() const { return "/vol/volA/" + backup.Snapshot() + "__vol_volA_lun1_0"; }
    BackedUpJob backup{{kClusterLun}};
};

TEST_F(VmwareLunMount, CloneIsMappedToThisMachineAndTheEsxHost) {
    // The ESX host lists no devices here, so the clone is made and mapped but never seen.
    EXPECT_EQ(1, backup.Mount());
    EXPECT_EQ(KDSO::SNAP_STATUS_CLONE_UNMAPPED, backup[0].Status());
    EXPECT_EQ((Names{"kd_client1_iSCSI", "kd_esx1_iSCSI"}), mounttest::MappingsOf("svm1", Clone()));
    EXPECT_EQ(0, kdtest::CountLoggedContaining("Esx-Secret-7"));
    for (const std::string &text : preparetest::LogTexts(backup[0]))
        EXPECT_EQ(std::string::npos, text.find("Esx-Secret-7")) << text;
}

TEST_F(VmwareLunMount, EsxDeviceIsMatchedBySerialAndRecordedEscaped) {
    {
        sim::Lock lock(sim::WorldMutex());
        sim::TheWorld().esxHosts.front().listsMappedLuns = true;
    }
    ASSERT_EQ(0, backup.Mount());
    EXPECT_EQ(KDSO::SNAP_STATUS_MAPPED, backup[0].Status());
    // The expected identifier carries the clone's serial, not the source's, so recording the
    // source device again would fail here.
    EXPECT_EQ(formatString(VmwareLunIdentifier(Clone())), backup[0].Data().snapDevice);
}

// The local group of a VMware mount may fail its mapping (here an OS type the retry cannot
// mend); the ESX group maps the clone and the mount goes on.
TEST_F(VmwareLunMount, FailingLocalGroupIsToleratedWhenTheEsxGroupMaps) {
    {
        sim::Lock lock(sim::WorldMutex());
        sim::TheWorld().esxHosts.front().listsMappedLuns = true;
    }
    // The same unusable group fails the whole item in the local mount above; here the ESX group's
    // mapping is enough.
    sim::Builder()
        .Cluster("cluster1")
        .Vserver("svm1")
        .Igroup("kd_client1_iSCSI", "iscsi", "solaris", {});
    ASSERT_EQ(0, backup.Mount()) << backup[0].ErrorText();
    EXPECT_EQ(KDSO::SNAP_STATUS_MAPPED, backup[0].Status());
    EXPECT_EQ(Names{"kd_esx1_iSCSI"}, mounttest::MappingsOf("svm1", Clone()));
    EXPECT_TRUE(
        preparetest::Logged(backup[0], "Assign was [failed] for igroup [kd_client1_iSCSI]."));
}

// With the test failover flag the ESX side's group takes its name from the identifier's clusterId,
// c9, in place of the host name esx1.
TEST_F(VmwareLunMount, TestFailoverNamesTheGroupAfterTheCluster) {
    backup[0].Update([](hostsim::ItemData &d) {
        d.values64[KDSO::GET_SNAP_ACTION_FLAGS] = SNAP_ACTION_VM_TEST_FAILOVER;
    });
    EXPECT_EQ(1, backup.Mount());
    EXPECT_EQ((Names{"kd_client1_iSCSI", "kd_c9_iSCSI"}), mounttest::MappingsOf("svm1", Clone()));
}

TEST_F(VmwareLunMount, LocalInitiatorsNotLoggedInLeaveTheEsxGroupOnly) {
    {
        sim::Lock lock(sim::WorldMutex());
        // Logging the machine's initiator out of svm1 makes the mount leave out the local group,
        // so the clone ends up with the ESX mapping alone.
        sim::FindSystem(sim::TheWorld(), "svm1")->loggedInInitiators.erase(preparetest::kInitiator);
    }
    EXPECT_EQ(1, backup.Mount());
    EXPECT_TRUE(preparetest::Logged(backup[0], "Continuing mount to only the ESX host."));
    EXPECT_EQ(Names{"kd_esx1_iSCSI"}, mounttest::MappingsOf("svm1", Clone()));
}

} // namespace

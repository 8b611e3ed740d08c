// The LUN method of the mount against what the array refuses: a LUN id the host already sees
// through another group, a clone already mapped to the host through another group, a serial
// number another mapped LUN has, an initiator-group OS type off the array's list. A refused
// item fails with the array's text and leaves no clone and no mapping of its own behind.
#include "host/HostVocabulary.h"
#include "mount_test_world.h"
#include "sim/Builder.h"
#include "sim/Faults.h"
#include "sim/Find.h"
#include "sim/World.h"
#include "unmount_methods.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace {

using mounttest::BackedUpJob;
using Names = std::vector<std::string>;

std::string ClonePath(const BackedUpJob &backup) {
    return "/vol/volA/" + backup.Snapshot() + "__vol_volA_lun1_0";
}

sim::Vserver &Svm1() {
    return *sim::FindSystem(sim::TheWorld(), "svm1");
}

bool LunExists(const std::string &path) {
    sim::Lock lock(sim::WorldMutex());
    return sim::FindLun(Svm1(), path) != nullptr;
}

bool HasGroup(const std::string &name) {
    sim::Lock lock(sim::WorldMutex());
    return sim::FindIgroup(Svm1(), name) != nullptr;
}

// Owners of the backup's snapshot of volA (what keeps it busy).
std::size_t SnapshotOwners(const BackedUpJob &backup) {
    sim::Lock lock(sim::WorldMutex());
    return sim::FindSnapshot(*sim::FindVolume(Svm1(), "volA"), backup.Snapshot())->owners.size();
}

void SetIgroupOsType(const std::string &group, const std::string &osType) {
    sim::Lock lock(sim::WorldMutex());
    sim::FindIgroup(Svm1(), group)->osType = osType;
}

bool Contains(const std::string &text, const std::string &part) {
    return text.find(part) != std::string::npos;
}

// The serial the mount sets is taken at that moment by svm1's mapped LUN /vol/volB/lun2.
void HoldTheSerialTheMountSets() {
    sim::ClaimNextSerial("/vol/volB/lun2");
}

TEST(MountArrayRules, TheClonesLunIdIsOneTheHostSeesNoOtherLunAt) {
    BackedUpJob backup({mounttest::kClusterLun});
    ASSERT_EQ(0, backup.Mount()) << backup[0].ErrorText();
    sim::Lock lock(sim::WorldMutex());
    // The machine's initiator sees svm1's LUNs through ig1 and the mount's group.
    std::multiset<int> seen;
    int cloneId = -1;
    for (const sim::Volume &volume : Svm1().volumes)
        for (const sim::Lun &lun : volume.luns)
            for (const sim::LunMapping &mapping : lun.mappings) {
                seen.insert(mapping.lunId);
                if (lun.path == ClonePath(backup))
                    cloneId = mapping.lunId;
            }
    EXPECT_EQ(3, cloneId) << "ids 0 to 2 are the source LUNs' through ig1";
    EXPECT_EQ(1u, seen.count(cloneId));
}

TEST(MountArrayRules, ACloneTheHostSeesThroughAnotherGroupIsNotMappedAgain) {
    BackedUpJob backup({mounttest::kClusterLun});
    {
        // A clone of an earlier mount, still mapped to the machine through ig1.
        sim::Lock lock(sim::WorldMutex());
        sim::Volume &volA = *sim::FindVolume(Svm1(), "volA");
        sim::Lun clone = volA.luns.front();
        clone.path = ClonePath(backup);
        clone.serial = "leftover0001";
        clone.mappings = {{"ig1", 7}};
        volA.luns.push_back(clone);
    }
    EXPECT_EQ(1, backup.Mount());
    EXPECT_EQ(HOST_ERR_LUN_CLONE_MAP_FAILED, backup[0].ErrorCode());
    EXPECT_TRUE(Contains(backup[0].ErrorText(),
                         "-[LUN [" + ClonePath(backup) + "] is already mapped to initiator [" +
                             preparetest::kInitiator + "] through initiator group [ig1]]"))
        << backup[0].ErrorText();
    // The clone was there before: it stays as it was, and no group was made for it.
    EXPECT_EQ(Names{"ig1"}, mounttest::MappingsOf("svm1", ClonePath(backup)));
    EXPECT_FALSE(HasGroup("kd_client1_iSCSI"));
}

// A LUN clone made for a mount that then fails (the array refuses the new serial: another
// mapped LUN has it) or is cut short by an unexpected error goes again, and its snapshot is
// free; when the array will not remove it, it stays, the item keeps state 7 and says so.
TEST(MountArrayRules, AFailedOrCutShortMountTakesItsCloneBackOrSaysItStays) {
    for (const bool cutShort : {false, true})
        for (const bool removalRefused : {false, true}) {
            SCOPED_TRACE(std::string(cutShort ? "cut short" : "serial refused") +
                         (removalRefused ? ", removal refused" : ", removed"));
            sim::ResetWorld();
            BackedUpJob backup({mounttest::kClusterLun});
            backup[0].Update([](hostsim::ItemData &d) { d.optionBits |= SNAP_OPT_NEW_LUN_SERIAL; });
            if (cutShort)
                sim::AbandonAt("LunSetSerialNumber", 1);
            else
                HoldTheSerialTheMountSets();
            if (removalRefused)
                sim::FailNext("UncloneLunFromSnap", 13, "removal refused");
            const std::string clone = ClonePath(backup);
            EXPECT_EQ(1, backup.Mount());
            EXPECT_EQ(removalRefused, LunExists(clone));
            EXPECT_EQ(removalRefused ? 1u : 0u, SnapshotOwners(backup));
            EXPECT_EQ(removalRefused ? KDSO::SNAP_STATUS_CLONE_UNMAPPED
                                     : KDSO::SNAP_STATUS_MAP_FAILED,
                      backup[0].Status());
            EXPECT_EQ(removalRefused,
                      preparetest::Logged(backup[0], "Error:Unable to remove LUN clone:[" + clone +
                                                         "] of the failed mount; it stays on file "
                                                         "server:[svm1]. Error[removal refused]"));
            const std::string text = backup[0].ErrorText();
            if (cutShort) {
                EXPECT_EQ(HOST_ERR_LUN_CLONE_FAILED, backup[0].ErrorCode());
                EXPECT_EQ("Not mounted: the mount call was cut short by an unexpected error at "
                          "item [1]" +
                              (removalRefused ? "; the LUN clone made for it stays: [" + clone +
                                                    "] on file server [svm1]."
                                              : std::string(".")),
                          text);
            } else {
                EXPECT_EQ(HOST_ERR_NEW_SERIAL_FAILED, backup[0].ErrorCode());
                EXPECT_TRUE(Contains(text, "is in use by mapped LUN [/vol/volB/lun2]")) << text;
            }
        }
}

// A failed mount removes its LUN clone as the unmount does, naming the snapshot the clone was
// made from, so that the array removes only a clone of that snapshot: a refusal the array gives
// only to calls naming the snapshot keeps the clone (it would not touch a call without it). A
// clone made from a file is removed with the call for those, in the mount and in the unmount
// that takes the clone away afterwards.
TEST(MountArrayRules, AFailedMountsCloneRemovalNamesItsSnapshot) {
    for (bool fromFile : {false, true}) {
        SCOPED_TRACE(fromFile ? "clone from a file" : "clone from the snapshot");
        const char *const removal =
            fromFile ? "UncloneLunFromAFileUsingSnap" : "UncloneLunFromSnap";
        const char *const other = fromFile ? "UncloneLunFromSnap" : "UncloneLunFromAFileUsingSnap";
        sim::ResetWorld();
        BackedUpJob backup({mounttest::kClusterLun});
        backup[0].Update([fromFile](hostsim::ItemData &d) {
            d.optionBits |= SNAP_OPT_NEW_LUN_SERIAL;
            if (fromFile)
                d.optionBits |= SNAP_OPT_LREP_INQ_NAME_FROM_METADATA;
        });
        sim::FailNext("LunSetSerialNumber", 13, "refused");
        sim::FailNext(removal, 13, "removal refused", backup.Snapshot());
        EXPECT_EQ(1, backup.Mount());
        EXPECT_EQ(HOST_ERR_NEW_SERIAL_FAILED, backup[0].ErrorCode());
        EXPECT_EQ(1, sim::CallCount(removal));
        EXPECT_EQ(0, sim::CallCount(other));
        EXPECT_EQ(KDSO::SNAP_STATUS_CLONE_UNMAPPED, backup[0].Status());

        EXPECT_EQ(0, unmounttest::Unmount(backup));
        EXPECT_EQ(KDSO::SNAP_STATUS_UNMAPPED, backup[0].Status());
        EXPECT_FALSE(LunExists(ClonePath(backup)));
        EXPECT_EQ(2, sim::CallCount(removal));
        EXPECT_EQ(0, sim::CallCount(other));
    }
}

TEST(MountArrayRules, ARetryOsTypeOffTheGroupListFailsWithTheArraysTextAndLeavesNoClone) {
    BackedUpJob backup({mounttest::kClusterLun});
    SetIgroupOsType("ig1", "windows");
    preparetest::SetAdditionalSetting("sIgroupOstype", "windows_2008");
    EXPECT_EQ(1, backup.Mount());
    EXPECT_EQ(HOST_ERR_LUN_CLONE_MAP_FAILED, backup[0].ErrorCode());
    EXPECT_TRUE(Contains(backup[0].ErrorText(),
                         "-[OS type [windows_2008] is not an initiator group OS type]"))
        << backup[0].ErrorText();
    EXPECT_FALSE(LunExists(ClonePath(backup)));
    EXPECT_EQ(0u, SnapshotOwners(backup));
    EXPECT_FALSE(HasGroup("kd_client1_iSCSI"));
}

} // namespace

// Persistent mounts: after the mount, the volume clone it made and the LUN clones in it are
// split from their snapshot, found under the same name the mount gave them.
#include "host/HostVocabulary.h"
#include "mount_test_world.h"
#include "sim/Counters.h"
#include "sim/Faults.h"
#include "sim/Find.h"
#include "sim/World.h"

#include <gtest/gtest.h>

namespace {

using mounttest::BackedUpJob;

// Whether the named volume of svm1 is still a clone, and whether its LUNs are.
bool IsClone(const std::string &volume) {
    // Held to the end of the function, because the pointers found below lead into the shared
    // world.
    sim::Lock lock(sim::WorldMutex());
    sim::Vserver *svm = sim::FindSystem(sim::TheWorld(), "svm1");
    const sim::Volume *found = sim::FindVolume(*svm, volume);
    // A volume that does not exist gives false as well.
    return found && !found->cloneParentVolume.empty();
}

// Counts the LUNs that still have a clone parent; a missing volume counts as 0.
int LunClonesIn(const std::string &volume) {
    sim::Lock lock(sim::WorldMutex());
    sim::Vserver *svm = sim::FindSystem(sim::TheWorld(), "svm1");
    int clones = 0;
    if (const sim::Volume *found = sim::FindVolume(*svm, volume))
        for (const sim::Lun &lun : found->luns)
            clones += lun.cloneParent.empty() ? 0 : 1;
    return clones;
}

// Changes the first item of the job, so it has to be called before Mount.
void AskPersistent(BackedUpJob &backup, bool dedicated) {
    backup[0].Update([&](hostsim::ItemData &d) {
        d.optionBits |= SNAP_OPT_PERSISTENT_MOUNT;
        if (dedicated) {
            // Dedicated clones carry the mount job id in their name, here 4711.
            d.optionBits |= SNAP_OPT_DEDICATED_CLONES;
            d.values[KDSO::GET_VALUE_MOUNT_JOB_ID] = 4711;
        }
        d.mountHostId = 5; // not the id the clone is named with
    });
}

TEST(MountPersistent, DedicatedLunMountIsSplitUnderTheNameTheMountGaveIt) {
    BackedUpJob backup({mounttest::kClusterLun});
    AskPersistent(backup, true);
    ASSERT_EQ(0, backup.Mount());
    // The id stands between volume and snapshot, as in the table of clone names.
    const std::string clone = "volA_4711_" + backup.Snapshot() + "_KDclone";
    EXPECT_FALSE(IsClone(clone));
    EXPECT_EQ(0, LunClonesIn(clone));
    EXPECT_EQ(1, sim::CallCount("LunCloneSplit"));
    EXPECT_EQ(0, backup[0].ErrorCode());
}

TEST(MountPersistent, NfsCloneWithoutLunsIsSplitAtOnce) {
    BackedUpJob backup({mounttest::kClusterNfs});
    AskPersistent(backup, false);
    ASSERT_EQ(0, backup.Mount());
    EXPECT_FALSE(IsClone("volN_" + backup.Snapshot() + "_KDclone"));
    // With no LUNs in the clone, the volume split is the only step.
    EXPECT_EQ(0, sim::CallCount("LunCloneSplit"));
}

TEST(MountPersistent, FailedSplitIsReportedOnTheItemAndLeavesTheMount) {
    struct Case {
        const char *method;
        int lunSplits;
        int volumeSplits;
    };
    // LUN clones are split before their volume. If the LUN split fails, the volume split is not
    // tried (1 and 0); if the volume split fails, both have been called (1 and 1), as refused
    // calls count too.
    for (const Case &c : {Case{"LunCloneSplit", 1, 0}, Case{"VolumeCloneSplit", 1, 1}}) {
        // Each row has its own job and fresh call counts, otherwise the second row would see two
        // LUN splits.
        BackedUpJob backup({mounttest::kClusterLun});
        AskPersistent(backup, false);
        sim::FailNext(c.method, 35, "split refused");
        // A failed split does not fail the mount: the result is 0 and the item stays mapped, with
        // the error recorded beside that status.
        EXPECT_EQ(0, backup.Mount()) << c.method;
        EXPECT_EQ(KDSO::SNAP_STATUS_MAPPED, backup[0].Status()) << c.method;
        EXPECT_EQ(HOST_ERR_PERSISTENT_MOUNT_FAILED, backup[0].ErrorCode()) << c.method;
        EXPECT_NE(std::string::npos, backup[0].ErrorText().find("split refused")) << c.method;
        // Whichever step failed, the volume still depends on its snapshot. The name has no id, as
        // the mount was not dedicated.
        EXPECT_TRUE(IsClone("volA_" + backup.Snapshot() + "_KDclone")) << c.method;
        EXPECT_EQ(c.lunSplits, sim::CallCount("LunCloneSplit")) << c.method;
        EXPECT_EQ(c.volumeSplits, sim::CallCount("VolumeCloneSplit")) << c.method;
    }
}

} // namespace

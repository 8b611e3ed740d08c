// Mounts of snapshots on OCUM/DFM secondary copies.
#include "host/HostVocabulary.h"
#include "hostsim/OSUtil.h"
#include "hostsim/SnapItem.h"
#include "sim/Builder.h"
#include "sim/Counters.h"
#include "sim/Faults.h"
#include "sim/World.h"
#include "snapshot/mount/MapSnaps.h"

#include <gtest/gtest.h>

namespace {

//   pri   7-mode filer, registered 13: the primary
//   sec   7-mode filer, registered 14: the SnapVault secondary, volume secvol with snapA
//   dfm1  DFM server, registered 50: dataset 77 (nodes 1 "Primary data", 2 "Backup"),
//         backup 12 on node 2 at sec:secvol:snapA
void BuildSecondaryWorld() {
    // The calls after a Filer or Dfm describe that system, so their order decides what belongs
    // where. The backup comes after its dataset, and its location repeats the names given to the
    // secondary above.
    sim::Builder()
        .Filer("pri")
        .Login("root", "Pri-Pass-1")
        .Register(13)
        .Volume("privol")
        .Filer("sec")
        .Login("root", "Sec-Pass-2")
        .Register(14)
        .Volume("secvol")
        .File("/q1/data", "backed up")
        .Snapshot("snapA")
        .Dfm("dfm1")
        .Login("dfmadmin", "Dfm-Pass-5")
        .Dataset("77", "ds1")
        .DatasetNode(1, "Primary data")
        .DatasetMember("m1", "pri:/vol/privol/q1")
        .DatasetNode(2, "Backup")
        .Backup(12, "77", sim::BackupLocation{true, "sec", "secvol", "snapA", "/vol/secvol/q1"})
        .Register(50);
}

// Describes a backup whose source device is on the primary while the array is the secondary. The
// ids 12, 77 and 50 have to match the backup, dataset and DFM server of the world, and the copy's
// system, volume, snapshot and path have to match its backup location.
hostsim::ItemData SecondaryItem(const std::string &sourceDevice) {
    hostsim::ItemData data;
    data.sourceDevice = sourceDevice;
    data.arrayName = "sec";
    data.values[KDSO::GET_VALUE_VOLSNAP_OP_SOURCE] = 0;
    data.metadata = {{SM_MDT_EXT_BACKUP_INSTANCE, {"12"}},
                     {SM_MDT_DFM_DATASET_ID, {"77"}},
                     {SM_MDT_DFM_CONTROL_HOST_ID, {"50"}},
                     {SM_MDT_COPY_UUID, {"sec|secvol|snapA|/vol/secvol/q1"}},
                     {SM_MDT_SNAP_UUID, {"pri|privol|snapA|/vol/privol/q1"}}};
    return data;
}

TEST(MountSecondary, SevenModeNasSnapVaultSecondaryIsMountedFromAWritableClone) {
    BuildSecondaryWorld();
    hostsim::SnapItem item(
        SecondaryItem("{lunuuid:\\/vol\\/privol\\/q1,type:nfs,targethostname:pri}"));
    hostsim::OSUtil util(77);
    KDSO::SnapInfo *items[] = {&item};
    // The result is 0 when the single item is mounted and 1 when it fails, as in the next test.
    EXPECT_EQ(0, kdso_mapSnaps(items, 1, &util)) << item.ErrorText();
    EXPECT_EQ(KDSO::SNAP_STATUS_MAPPED, item.Status());
    // A snapshot is read-only, so write access needs a clone of the volume.
    EXPECT_EQ(1, sim::CallCount("CloneVolume"));
    // The clone is asked for its relationships (it has none), so nothing is restored.
    EXPECT_EQ(1, sim::CallCount("GetSecondarySnapVaultRelations"));
    EXPECT_EQ(0, sim::CallCount("InPlaceVolumeRestoreFromSnap2"));
}

TEST(MountSecondary, SnapVaultStepThatFailsEndsTheItemBeforeTheExport) {
    BuildSecondaryWorld();
    // Set after the world is built and before the mount, so the refusal meets the mount's own
    // query.
    sim::FailNext("GetSecondarySnapVaultRelations", 13, "refused");
    hostsim::SnapItem item(
        SecondaryItem("{lunuuid:\\/vol\\/privol\\/q1,type:nfs,targethostname:pri}"));
    hostsim::OSUtil util(77);
    KDSO::SnapInfo *items[] = {&item};
    EXPECT_EQ(1, kdso_mapSnaps(items, 1, &util));
    EXPECT_NE(KDSO::SNAP_STATUS_MAPPED, item.Status());
    // The relationship query comes before the export, so a failure there leaves no export behind.
    EXPECT_EQ(0, sim::CallCount("CreateNfsExport"));
}

} // namespace

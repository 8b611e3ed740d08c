// Mounts from end to end: a backed-up job's snapshots mounted as NFS exports of volume clones
// (both modes) and as LUN clones mapped to this machine, which then sees their devices.
#include "host/HostVocabulary.h"
#include "host/TextEscape.h"
#include "mount_test_world.h"
#include "sim/Builder.h"
#include "sim/Counters.h"
#include "sim/Faults.h"
#include "sim/HostDevices.h"
#include "sim/World.h"
#include "snapshot/mount/MapSnaps.h"
#include "unmount_methods.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

using mounttest::BackedUpJob;
using mounttest::kClusterLun;
using mounttest::kClusterNfs;
using mounttest::kFilerLun;
using mounttest::kFilerNfs;
typedef std::vector<std::string> Names;

const int kMapped = KDSO::SNAP_STATUS_MAPPED;
const int kMapFailed = KDSO::SNAP_STATUS_MAP_FAILED;
// An item ends in this state when its LUN clone stays on the array but the mount did not finish.
// The clone may even have a mapping by then, as in the test with the group of another machine.
const int kCloneMade = KDSO::SNAP_STATUS_CLONE_UNMAPPED;
const int kSnapped = KDSO::SNAP_STATUS_SNAPPED;

// Builds the identifier expected in snapDevice for an NFS mount. Path /vol/x/exp and host filer7
// give {vendor:netapp,type:nfs,lunuuid:/vol/x/exp,targethostname:filer7} as the text handed to
// formatString.
std::string Nfs(const std::string &path, const std::string &host) {
    return formatString("{vendor:netapp,type:nfs,lunuuid:" + path + ",targethostname:" + host +
                        "}");
}

// The LUN path behind a host device ("" when the name is no device).
std::string LunOfDevice(const std::string &device) {
    // The lock is held until the path has been copied into the result, so the pointer into the
    // shared device list is not used after other threads may change that list.
    sim::Lock lock(sim::WorldMutex());
    const sim::HostDevice *found = sim::FindHostDevice(sim::TheWorld(), device);
    return found ? found->lunPath : std::string();
}

// The list of refreshes grows during a test, so callers take this number before the mount and
// compare it with the number afterwards instead of expecting a fixed total.
std::size_t Refreshes() {
    sim::Lock lock(sim::WorldMutex());
    return sim::TheWorld().hostDevices.refreshes.size();
}

TEST(MountEndToEnd, EveryMethodMountsAndTheHostSeesTheLunClones) {
    BackedUpJob backup;
    const std::string snap = backup.Snapshot();
    // A volume clone is named after its source volume and the snapshot: volN and snapshot s1 give
    // volN_s1_KDclone. The junction, the export policy and the export path below are all derived
    // from this name.
    const std::string nfsClone = "volN_" + snap + "_KDclone";
    const std::string filerClone = "vol9_" + snap + "_KDclone";
    const std::size_t refreshes = Refreshes();
    ASSERT_EQ(0, backup.Mount());
    EXPECT_EQ(std::vector<int>(4, kMapped), backup.States());

    // LUN clones beside their source, mapped to this machine's group, seen as devices.
    const std::string lunClone = "/vol/volA/" + snap + "__vol_volA_lun1_0";
    const std::string filerLunClone = "/vol/vol7/" + snap + "__vol_vol7_lun7_0";
    EXPECT_EQ(Names{"kd_client1_iSCSI"}, mounttest::MappingsOf("svm1", lunClone));
    EXPECT_EQ(Names{"kd_client1_iSCSI"}, mounttest::MappingsOf("filer7", filerLunClone));
    // Going from the item's device back to the LUN path proves that each item got the device of
    // its own clone. Checking just that snapDevice is filled would miss two devices that were
    // swapped.
    EXPECT_EQ(lunClone, LunOfDevice(backup[kClusterLun].Data().snapDevice));
    EXPECT_EQ(filerLunClone, LunOfDevice(backup[kFilerLun].Data().snapDevice));

    // NFS: a volume clone exported to the mount host's address (client1 is 10.0.0.10).
    EXPECT_EQ(Names{nfsClone}, mounttest::CloneVolumesOf("svm1"));
    EXPECT_EQ("/" + nfsClone, mounttest::JunctionOf("svm1", nfsClone));
    EXPECT_EQ("KDExport_" + nfsClone, mounttest::ExportPolicyOf("svm1", nfsClone));
    // The extra parentheses around the two-element list are needed: without them the preprocessor
    // takes the comma inside the braces as the end of a macro argument.
    EXPECT_EQ((Names{"10.0.0.0/24", "10.0.0.10"}),
              mounttest::PolicyClients("svm1", "KDExport_" + nfsClone));
    // The cluster identifier holds the path below the junction, while the 7-mode one further down
    // holds the full /vol path. The host part is the Vserver in one case and the filer in the
    // other.
    EXPECT_EQ(Nfs("/" + nfsClone + "/data", "svm1"), backup[kClusterNfs].Data().snapDevice);

    EXPECT_EQ(Names{filerClone}, mounttest::CloneVolumesOf("filer7"));
    const std::string filerExport = "/vol/" + filerClone + "/exp";
    EXPECT_EQ((Names{"10.0.0.10", "adminhost"}),
              mounttest::ExportHosts("filer7", filerExport, false));
    // The last argument selects a different host list of the same export. The mount host has to be
    // in both, while adminhost belongs to the first list and must not turn up in this one.
    EXPECT_EQ(Names{"10.0.0.10"}, mounttest::ExportHosts("filer7", filerExport, true));
    EXPECT_EQ(Nfs(filerExport, "filer7"), backup[kFilerNfs].Data().snapDevice);

    // One bus refresh found both LUN devices at once; the wait never slept.
    EXPECT_EQ(refreshes + 1, Refreshes());
    EXPECT_EQ(0, sim::TheWorld().clock.sleeps);
}

TEST(MountEndToEnd, ClonesMappedToAGroupWithoutThisMachineNeverAppear) {
    BackedUpJob backup({kClusterLun});
    sim::Builder()
        .Cluster("cluster1")
        .Vserver("svm1")
        .Igroup("other", "iscsi", "linux", {"iqn.1994-05.com.example:other"});
    // The setting steers the clone into a group whose sole initiator belongs to another machine.
    // The mapping call therefore succeeds and the mount fails later, while it waits for a device
    // that cannot show up here.
    preparetest::SetAdditionalSetting("svm1_igroup", "other");
    // Time in this world is simulated, so the five-minute wait costs the test nothing. The start
    // is noted before the mount because the clock need not stand at zero.
    const std::int64_t start = sim::TheWorld().clock.nowMs;
    EXPECT_EQ(1, backup.Mount());
    // Running out of time does not undo the work: the clone and its mapping stay on the array, and
    // the state tells the host that there is still something to clean up.
    EXPECT_EQ(kCloneMade, backup[0].Status());
    const std::string clone = "/vol/volA/" + backup.Snapshot() + "__vol_volA_lun1_0";
    EXPECT_EQ(Names{"other"}, mounttest::MappingsOf("svm1", clone));
    EXPECT_TRUE(sim::HostDevicesOfLun(sim::TheWorld(), "svm1", clone).empty());
    EXPECT_EQ("", backup[0].Data().snapDevice);
    // The default budget: 5-second pauses until 300 seconds have passed.
    const sim::Clock &clock = sim::TheWorld().clock;
    EXPECT_EQ(300000, clock.nowMs - start);
    // 300000 ms in steps of 5000 ms make 60 pauses. With at(), a run that never paused for 5000 ms
    // throws and fails the test instead of quietly adding an empty entry.
    EXPECT_EQ(60, clock.sleepsByMs.at(5000));
    EXPECT_EQ(1, preparetest::Logged(backup[0], "iSnaps=0"));
}

TEST(MountEndToEnd, DeviceThatAppearsLateIsFoundOnALaterPass) {
    BackedUpJob backup({kClusterLun, kFilerLun});
    // Both devices stay hidden during the first two refreshes, so they are found together on the
    // third pass, and two pauses lie between the three passes.
    sim::TheWorld().hostDevices.refreshesBeforeVisible = 2;
    EXPECT_EQ(0, backup.Mount());
    EXPECT_EQ(std::vector<int>(2, kMapped), backup.States());
    EXPECT_EQ(2, sim::TheWorld().clock.sleeps) << "the wait ends with the last match";
}

struct FailureCase {
    const char *name;
    const char *method;
    // Passed to FailNext to narrow the fault to one object. It also picks the second item of the
    // call: a row with a target gets the cluster NFS export, a row without one gets the cluster
    // LUN.
    std::string target;
    int error;
    int code;
};

// A call of three items whose second fails: the first (a 7-mode NFS export) stays mounted,
// the third (a LUN) is never reached and says so, and the report runs without a device wait.
TEST(MountEndToEnd, FirstFailingItemEndsTheWalkAndTheReportStillRuns) {
    // The rows pin how an array error becomes a host code. Error 8 means out of space for both
    // kinds of clone, and 34, 33 and 2 have codes of their own for a volume clone, while 5 and 44
    // fall through to the general code of the failed step.
    const FailureCase cases[] = {
        {"volume clone unreachable", "CloneVolume", "/vol/volN/data", 34, HOST_ERR_SOCKET_CONNECT},
        {"volume clone login", "CloneVolume", "/vol/volN/data", 33, HOST_ERR_AUTHENTICATION},
        {"volume clone connection", "CloneVolume", "/vol/volN/data", 2,
         HOST_ERR_ARRAY_NOT_REACHABLE},
        {"volume clone space", "CloneVolume", "/vol/volN/data", 8, HOST_ERR_CLONE_OUT_OF_SPACE},
        {"volume clone other", "CloneVolume", "/vol/volN/data", 5, HOST_ERR_VOLUME_CLONE_FAILED},
        {"volume clone 44", "CloneVolume", "/vol/volN/data", 44, HOST_ERR_VOLUME_CLONE_FAILED},
        {"LUN clone space", "CloneLunFromSnap", "", 8, HOST_ERR_CLONE_OUT_OF_SPACE},
        {"LUN clone other", "CloneLunFromSnap", "", 5, HOST_ERR_LUN_CLONE_FAILED},
        {"mapping", "AssignLunToInitiator", "", 13, HOST_ERR_LUN_CLONE_MAP_FAILED},
        {"serial read", "GetLunSerialNumber", "", 16, HOST_ERR_LUN_SERIAL_FAILED},
    };
    for (const FailureCase &c : cases) {
        // The order counts: the world is emptied first, the job then puts its volumes and
        // snapshots into it, and the fault is set last so that it meets the mount and not the
        // preparation.
        sim::ResetWorld();
        const bool nas = c.target.size() > 0;
        BackedUpJob backup({kFilerNfs, nas ? kClusterNfs : kClusterLun, kFilerLun});
        // The first item's mount calls CloneVolume as well. The target keeps the fault away from
        // it, so that the failure strikes the second item.
        sim::FailNext(c.method, c.error, "injected", c.target);
        const std::size_t refreshes = Refreshes();
        // The result counts the failed second item and the third one that was not reached; the
        // first is mounted and does not count.
        EXPECT_EQ(2, backup.Mount()) << c.name;
        EXPECT_EQ(kMapped, backup[0].Status()) << c.name;
        EXPECT_EQ(c.code, backup[1].ErrorCode()) << c.name;
        EXPECT_EQ(kMapFailed, backup[1].Status()) << c.name << ": a clone made is removed again";
        EXPECT_EQ(kMapFailed, backup[2].Status()) << c.name;
        EXPECT_EQ(HOST_ERR_NAS_MOUNT_FAILED, backup[2].ErrorCode()) << c.name;
        // Texts number the items from 1, so item [2] is backup[1]. The item that was not reached
        // names the one that failed, not itself.
        EXPECT_EQ("Not mounted: the job stopped at item [2], whose mount failed.",
                  backup[2].ErrorText())
            << c.name;
        // This line is logged when the walk starts on an item. Its absence shows that the third
        // item was not begun at all, which its state alone would not prove.
        EXPECT_FALSE(preparetest::Logged(backup[2], "Mount request source is [0]"))
            << c.name << ": the walk went on";
        EXPECT_EQ(refreshes, Refreshes()) << c.name << ": no device wait";
    }
}

// An item the host hands over already mounted, after the item whose failure ends the walk, is
// not touched: it stays mounted and is told nothing.
TEST(MountEndToEnd, AnItemAlreadyMountedAfterTheFailureIsLeftAsItIs) {
    BackedUpJob backup({kFilerNfs, kClusterNfs, kFilerLun});
    backup[2].Update([](hostsim::ItemData &d) { d.status = KDSO::SNAP_STATUS_MAPPED; });
    sim::FailNext("CloneVolume", 5, "injected", "/vol/volN/data");
    // The result is 2 although one item failed: the third did not get mounted by this call and is
    // part of the number, even though it is mounted.
    EXPECT_EQ(2, backup.Mount());
    EXPECT_EQ(kMapFailed, backup[1].Status());
    EXPECT_EQ(kMapped, backup[2].Status());
    EXPECT_EQ(0, backup[2].ErrorCode()) << backup[2].ErrorText();
}

// An item after the one whose failure (or an unexpected error) ends the walk keeps the state
// the host handed it over with, unless it came as snapped: that one takes the failed mount's
// state. Each is told where the call stopped.
TEST(MountEndToEnd, AnItemNotReachedKeepsItsStateUnlessItCameSnapped) {
    struct Row {
        int given;
        int kept;
    };
    // Mapped is not among the given states because such an item is left without code and text,
    // which the test above covers. The states here all receive both, whether or not the state
    // itself changes.
    const Row rows[] = {
        {kSnapped, kMapFailed},
        {kCloneMade, kCloneMade},
        {KDSO::SNAP_STATUS_CLONE_MAPPED_TO_HOST, KDSO::SNAP_STATUS_CLONE_MAPPED_TO_HOST},
        {KDSO::SNAP_STATUS_CLONE_MAPPED_ELSEWHERE, KDSO::SNAP_STATUS_CLONE_MAPPED_ELSEWHERE},
        {KDSO::SNAP_STATUS_UNMAPPED, KDSO::SNAP_STATUS_UNMAPPED},
    };
    for (const Row &row : rows)
        for (const bool cutShort : {false, true}) {
            const std::string name =
                "state " + std::to_string(row.given) + (cutShort ? ", cut short" : ", failed");
            sim::ResetWorld();
            BackedUpJob backup({kFilerNfs, kClusterNfs, kFilerLun});
            // The lambda captures a plain copy of the number, so the update does not depend on the
            // loop's row.
            const int given = row.given;
            backup[2].Update([given](hostsim::ItemData &d) { d.status = given; });
            // The second CloneVolume call belongs to the second item, since the first item used
            // the first call. Both kinds of failure thus stop the walk at the same place, and just
            // the wording of the text may differ.
            if (cutShort)
                sim::AbandonAt("CloneVolume", 2);
            else
                sim::FailNext("CloneVolume", 5, "injected", "/vol/volN/data");
            EXPECT_EQ(2, backup.Mount()) << name;
            EXPECT_EQ(kMapFailed, backup[1].Status()) << name;
            EXPECT_EQ(row.kept, backup[2].Status()) << name;
            EXPECT_EQ(HOST_ERR_NAS_MOUNT_FAILED, backup[2].ErrorCode()) << name;
            EXPECT_EQ(cutShort ? "Not mounted: the mount call was cut short by an unexpected "
                                 "error at item [2]."
                               : "Not mounted: the job stopped at item [2], whose mount failed.",
                      backup[2].ErrorText())
                << name;
        }
}

TEST(MountEndToEnd, NullItemsAreSkippedAndNeverCounted) {
    BackedUpJob backup({kClusterNfs});
    KDSO::SnapInfo *items[] = {nullptr, backup.job.Items()[0]};
    // The result is not 0 here although the one real item is mounted. With null entries in the
    // list, the item's own state has to be read to know how it went.
    EXPECT_EQ(2, kdso_mapSnaps(items, 2, &backup.job.util));
    EXPECT_EQ(kMapped, backup[0].Status());
    KDSO::SnapInfo *lunItems[] = {nullptr};
    EXPECT_EQ(1, kdso_mapSnaps(lunItems, 1, &backup.job.util));
    // The length of the call log is taken after the earlier calls, so the comparison covers the
    // call with zero items alone: it returns 1 and must not contact the array.
    const int calls = static_cast<int>(sim::TheWorld().counters.log.size());
    EXPECT_EQ(1, kdso_mapSnaps(backup.job.Items(), 0, &backup.job.util));
    EXPECT_EQ(calls, static_cast<int>(sim::TheWorld().counters.log.size()));
}

TEST(MountEndToEnd, NullFirstItemStillWaitsForTheLunOfTheSecond) {
    BackedUpJob backup({kClusterLun});
    // A LUN needs the wait for its device, an NFS export does not. The null entries at both ends
    // make sure that this choice is not taken from the first or the last entry of the list.
    KDSO::SnapInfo *items[] = {nullptr, backup.job.Items()[0], nullptr};
    EXPECT_EQ(2, kdso_mapSnaps(items, 3, &backup.job.util));
    EXPECT_EQ(kMapped, backup[0].Status());
}

} // namespace

namespace {

TEST(MountEndToEnd, UnreadableRequestSourceFailsTheItemBeforeAnythingIsMade) {
    BackedUpJob backup({kClusterNfs});
    // Erasing the value makes the host's answer to this question fail. The mount has to ask before
    // it clones, otherwise a volume clone would be left behind by an item that could not go on.
    backup[0].Update(
        [](hostsim::ItemData &d) { d.values.erase(KDSO::GET_VALUE_VOLSNAP_OP_SOURCE); });
    EXPECT_EQ(1, backup.Mount());
    EXPECT_EQ(HOST_ERR_NAS_MOUNT_FAILED, backup[0].ErrorCode());
    // Position 0 means that the text begins with this sentence; more may follow it. A check
    // against npos would also accept it somewhere in the middle.
    EXPECT_EQ(0u, backup[0].ErrorText().find("Error: Failed to determine mount request source."));
    EXPECT_EQ(0, sim::CallCount("CloneVolume"));
}

} // namespace

namespace {

// The item's mode is read from a connection that was made: a failed connect fails the item
// (60522, the array's text) before anything is cloned, whatever mode the array has.
TEST(MountEndToEnd, ConnectionThatFailsBeforeTheModeIsKnownFailsTheItem) {
    for (const std::size_t source :
         {std::size_t(kClusterNfs), std::size_t(kClusterLun), std::size_t(kFilerNfs)}) {
        sim::ResetWorld();
        BackedUpJob backup({source});
        // Error 34 gives a different code here than in the CloneVolume rows above: failing to
        // connect at all is reported as array not reachable, not as a socket error.
        sim::FailNext("OpenConnection", 34, "injected unreachable");
        EXPECT_EQ(1, backup.Mount()) << source;
        EXPECT_EQ(kMapFailed, backup[0].Status()) << source;
        EXPECT_EQ(HOST_ERR_ARRAY_NOT_REACHABLE, backup[0].ErrorCode()) << source;
        EXPECT_NE(std::string::npos, backup[0].ErrorText().find("injected unreachable")) << source;
        EXPECT_EQ(0, sim::CallCount("CloneVolume")) << source;
        EXPECT_EQ(0, sim::CallCount("CloneLunFromSnap")) << source;
    }
}

} // namespace

namespace {

// Clone from a file (option 0x40000000): the LUN clone is made by the file-clone call, from
// what the snapshot holds, and is mapped and seen like any other.
TEST(MountEndToEnd, CloneFromAFileMakesTheLunCloneFromTheSnapshot) {
    BackedUpJob backup({kClusterLun});
    backup[0].Update(
        [](hostsim::ItemData &d) { d.optionBits |= SNAP_OPT_LREP_INQ_NAME_FROM_METADATA; });
    EXPECT_EQ(0, backup.Mount());
    EXPECT_EQ(kMapped, backup[0].Status());
    // Both counters are needed: the mount must use the file-clone call once and must not have
    // tried the ordinary snapshot clone as well.
    EXPECT_EQ(1, sim::CallCount("CloneLunFromAFileUsingSnap"));
    EXPECT_EQ(0, sim::CallCount("CloneLunFromSnap"));
    sim::ResetWorld();
    BackedUpJob again({kClusterLun});
    again[0].Update(
        [](hostsim::ItemData &d) { d.optionBits |= SNAP_OPT_LREP_INQ_NAME_FROM_METADATA; });
    // The file-clone call shares the error mapping of the ordinary one, so error 8 becomes out of
    // space here too. The world is reset first because the earlier mount left its clone and its
    // call counts there.
    sim::FailNext("CloneLunFromAFileUsingSnap", 8, "injected no space");
    EXPECT_EQ(1, again.Mount());
    EXPECT_EQ(HOST_ERR_CLONE_OUT_OF_SPACE, again[0].ErrorCode());
}

} // namespace

namespace {

// Every item a mount leaves unmounted says why: a code and a text naming the step, with the
// array's own text where it gave one.
struct ReasonCase {
    const char *name;
    std::vector<std::size_t> devices;
    std::function<void(BackedUpJob &)> setUp;
    // An index from 0, while the item numbers inside the expected texts count from 1.
    std::size_t item; // the item looked at
    int state;
    int code;
    std::string text; // found in the error text
};

// The world and item of a mount of a secondary copy (unmounttest::SecondaryMountMethods),
// with the code the host left on the item from an earlier phase.
void SecondaryItemWithCode(BackedUpJob &backup, const std::string &method, int code) {
    bool found = false;
    for (const unmounttest::MountMethod &each : unmounttest::SecondaryMountMethods())
        if (each.name == method) {
            each.setUp(backup);
            found = true;
        }
    ASSERT_TRUE(found) << method;
    // The code is written after the method's own setup, so that nothing the setup does to the item
    // can replace it before the mount.
    backup[0].Update([code](hostsim::ItemData &d) { d.errorCode = code; });
}

TEST(MountEndToEnd, ItemsNotMountedSayWhy) {
    const std::size_t native = mounttest::kClusterNative;
    // Rows that stop at another item check both directions: an item after the failure was never
    // begun and ends as failed, while a LUN before it already has its clone and keeps the state
    // that says so.
    const ReasonCase cases[] = {
        {"stored snapshot information unreadable",
         {kClusterNfs},
         [](BackedUpJob &b) {
             b[0].Update([](hostsim::ItemData &d) { d.metadata.erase(SM_MDT_SNAP_UUID); });
         },
         0,
         kMapFailed,
         HOST_ERR_SNAPSHOT_INFO_UNREADABLE,
         "Unable to get snapshot information stored in db."},
        {"snapshot-time clone the array does not list",
         {kClusterLun},
         [](BackedUpJob &b) {
             b[0].Update([](hostsim::ItemData &d) {
                 // The flag says that a LUN clone was taken instead of a snapshot. The array of
                 // this world has no such clone, so the mount finds nothing to work from.
                 d.stateFlags |= SNAP_STATE_LUN_CLONE_INSTEAD_OF_SNAPSHOT;
             });
         },
         0,
         kMapFailed,
         HOST_ERR_LUN_CLONE_FAILED,
         "Error:Unable to clone LUN from snap:["},
        {"LUN beside a native export",
         {native, kFilerLun},
         [](BackedUpJob &) {},
         1,
         kCloneMade,
         HOST_ERR_LUN_CLONE_MAP_FAILED,
         "this call also mounts a native export or a CIFS share"},
        {"cluster system name unreadable",
         {kClusterLun},
         [](BackedUpJob &) {
             sim::FailNext("GetSystemInformation", 13, "injected system read");
             // The default wait makes 60 pauses, far fewer than 1000 refreshes, so no device
             // appears in time. The item then has to report the earlier failed read of the system
             // name as its reason, not just a missing device.
             sim::TheWorld().hostDevices.refreshesBeforeVisible = 1000;
         },
         0,
         kCloneMade,
         HOST_ERR_LUN_CLONE_MAP_FAILED,
         "injected system read"},
        {"host device list unreadable before the clone",
         {kClusterLun},
         [](BackedUpJob &b) {
             b.job.util.Script().Push(hostsim::Op::getDeviceNames, hostsim::Answer::Fail());
         },
         0,
         kMapFailed,
         HOST_ERR_LUN_CLONE_FAILED,
         "Error:Unable to get the devicelist before the clone operation for host [client1]"},
        {"a code the host left from an earlier phase",
         {kClusterLun},
         [](BackedUpJob &b) {
             // The left code must give way to the one of the step that fails now. Otherwise the
             // host would report a snapshot failure for what went wrong in the mount.
             b[0].Update([](hostsim::ItemData &d) { d.errorCode = HOST_ERR_SNAPSHOT_FAILED; });
             b.job.util.Script().Push(hostsim::Op::getDeviceNames, hostsim::Answer::Fail());
         },
         0,
         kMapFailed,
         HOST_ERR_LUN_CLONE_FAILED,
         "Error:Unable to get the devicelist before the clone operation for host [client1]"},
        {"the code the host left is the one the failed step sets",
         {kClusterLun},
         [](BackedUpJob &b) {
             b[0].Update([](hostsim::ItemData &d) {
                 // The left code equals the one the failing step sets, so comparing the code
                 // before and after would show no change. The text proves that the new failure was
                 // noticed and recorded.
                 d.errorCode = HOST_ERR_NEW_SERIAL_FAILED;
                 d.optionBits |= SNAP_OPT_NEW_LUN_SERIAL;
             });
             sim::FailNext("LunSetSerialNumber", 13, "injected serial refusal");
         },
         0,
         kMapFailed,
         HOST_ERR_NEW_SERIAL_FAILED,
         "injected serial refusal"},
        {"cluster export policy refused",
         {kClusterNfs},
         [](BackedUpJob &) { sim::FailNext("CreateNfsExportCMode", 13, "injected policy"); },
         0,
         kMapFailed,
         HOST_ERR_VOLUME_CLONE_FAILED,
         "Error[injected policy]"},
        {"a SnapVault step failing on the code the host left",
         {kFilerNfs},
         [](BackedUpJob &b) {
             SecondaryItemWithCode(b, "SnapVaultSecondaryNfs", HOST_ERR_DFM_JOB_FAILED);
             // Set after the setup has run, so that the fault waits for the query made by the
             // mount itself.
             sim::FailNext("GetSecondarySnapVaultRelations", 13, "injected refusal");
         },
         0,
         kMapFailed,
         HOST_ERR_DFM_JOB_FAILED,
         "Unable to get SnapVault relationships for volume ["},
        {"a DFM layout step failing on the code the host left",
         {kFilerNfs},
         [](BackedUpJob &b) {
             SecondaryItemWithCode(b, "DfmSecondaryNfs", HOST_ERR_DFM_JOB_FAILED);
             sim::FailNext("DFMRestore", 13, "injected refusal");
         },
         0,
         kMapFailed,
         HOST_ERR_DFM_JOB_FAILED,
         "Error:Unable to restore qtree [sec:/vol/secvol/pri_root] to Volume ["},
        {"the job stopped at an earlier item",
         {kClusterNfs, kFilerLun},
         [](BackedUpJob &) { sim::FailNext("CloneVolume", 13, "injected"); },
         1,
         kMapFailed,
         HOST_ERR_NAS_MOUNT_FAILED,
         "Not mounted: the job stopped at item [1], whose mount failed."},
        {"a LUN queued before the job stopped",
         {kFilerLun, kClusterNfs},
         [](BackedUpJob &) { sim::FailNext("CloneVolume", 13, "injected"); },
         0,
         kCloneMade,
         HOST_ERR_LUN_CLONE_MAP_FAILED,
         "the job stopped at item [2], whose mount failed, before its device was looked for."},
    };
    for (const ReasonCase &c : cases) {
        sim::ResetWorld();
        BackedUpJob backup(c.devices);
        c.setUp(backup);
        // The number of unmounted items differs between the rows, since some calls have one item
        // and others two, so this asks just for a result other than 0.
        EXPECT_NE(0, backup.Mount()) << c.name;
        EXPECT_EQ(c.state, backup[c.item].Status()) << c.name;
        EXPECT_EQ(c.code, backup[c.item].ErrorCode()) << c.name;
        EXPECT_NE(std::string::npos, backup[c.item].ErrorText().find(c.text))
            << c.name << ": " << backup[c.item].ErrorText();
    }
}

// A snapshot whose stored information cannot be read (its location, or the server's answer
// to whether it is on a SnapVault node) fails with 60528 and its own text, also when the host
// handed the item over with that code from an earlier phase; the location's failure is also
// reported. Nothing is cloned.
TEST(MountEndToEnd, UnreadableStoredInformationFailsWithItsOwnTextBeforeAnythingIsMade) {
    struct Row {
        const char *name;
        std::size_t device;
        std::function<void(BackedUpJob &)> setUp;
        int codeBefore;
        std::string text;
        bool reported;
    };
    const auto noLocation = [](BackedUpJob &b) {
        b[0].Update([](hostsim::ItemData &d) { d.metadata.erase(SM_MDT_SNAP_UUID); });
    };
    // The SnapVault setup turns the item into a secondary copy; without it the mount would have no
    // backup instance to ask the server about. The fault follows, so that the mount's question
    // meets it.
    const auto noSnapVaultAnswer = [](BackedUpJob &b) {
        unmounttest::MethodNamed("SnapVaultSecondaryNfs").setUp(b);
        sim::FailNext("DFMBackupInstanceList", 13, "injected refusal");
    };
    const std::string noLocationText = "Unable to get snapshot information stored in db.";
    // The text is nested: the mount's sentence wraps the message of the failed query, which in
    // turn ends with the server's own words, injected refusal.
    const std::string noAnswerText =
        "Unable to find out if this snapshot is from a SnapVault node, error[Error:Unable to get "
        "the backup instance information for dataset [77] Backup instance [12]Error : [injected "
        "refusal]]";
    const Row rows[] = {
        {"location", kClusterNfs, noLocation, 0, noLocationText, true},
        {"location, code left", kClusterNfs, noLocation, HOST_ERR_SNAPSHOT_INFO_UNREADABLE,
         noLocationText, true},
        {"SnapVault node", kFilerNfs, noSnapVaultAnswer, 0, noAnswerText, false},
        {"SnapVault node, code left", kFilerNfs, noSnapVaultAnswer,
         HOST_ERR_SNAPSHOT_INFO_UNREADABLE, noAnswerText, false},
    };
    for (const Row &row : rows) {
        sim::ResetWorld();
        BackedUpJob backup({row.device});
        row.setUp(backup);
        const int code = row.codeBefore;
        backup[0].Update([code](hostsim::ItemData &d) {
            d.errorCode = code;
            // The old text is there to be replaced. The whole text is compared below, so a mount
            // that appended its reason to the old text, or kept the old text because the code had
            // not changed, would fail.
            d.errorText = code ? "left by an earlier phase" : "";
        });
        EXPECT_EQ(1, backup.Mount()) << row.name;
        EXPECT_EQ(kMapFailed, backup[0].Status()) << row.name;
        EXPECT_EQ(HOST_ERR_SNAPSHOT_INFO_UNREADABLE, backup[0].ErrorCode()) << row.name;
        EXPECT_EQ(row.text, backup[0].ErrorText()) << row.name;
        // The report lines are searched for a level 2 line with exactly the item's text. The
        // SnapVault rows expect none, so this also catches a report that should not be sent.
        bool reported = false;
        for (const hostsim::ReportLine &line : backup[0].Reports())
            reported = reported || (line.level == 2 && line.text == row.text);
        EXPECT_EQ(row.reported, reported) << row.name;
        EXPECT_EQ(0, sim::CallCount("CloneVolume")) << row.name;
    }
}

// A mount cut short by an unexpected error (a call that throws): what was mounted stays
// mounted with its identifier and counts; the others say the call was cut short.
TEST(MountEndToEnd, MountCutShortKeepsWhatWasMountedAndSaysWhyForTheRest) {
    BackedUpJob backup({kFilerNfs, kClusterNfs, kFilerLun});
    // The first item's own volume clone is call 1 and succeeds; call 2, for the second item,
    // throws. The third item is a LUN and would not call CloneVolume.
    sim::AbandonAt("CloneVolume", 2);
    EXPECT_EQ(2, backup.Mount());
    EXPECT_EQ(kMapped, backup[0].Status());
    // The identifier must survive the error that ended the call, because the host needs it to use
    // the export that is mounted.
    EXPECT_FALSE(backup[0].Data().snapDevice.empty());
    EXPECT_EQ(0, backup[0].ErrorCode());
    // The item at which the call broke off and the one behind it get the same state, code and
    // text, both naming item [2].
    for (std::size_t i : {std::size_t(1), std::size_t(2)}) {
        EXPECT_EQ(kMapFailed, backup[i].Status()) << i;
        EXPECT_EQ(HOST_ERR_NAS_MOUNT_FAILED, backup[i].ErrorCode()) << i;
        EXPECT_EQ("Not mounted: the mount call was cut short by an unexpected error at item [2].",
                  backup[i].ErrorText())
            << i;
    }
}

} // namespace

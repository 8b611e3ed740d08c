/*
 * Supplies the ways of mounting that the unmount tests run through, and the calls that unmount a
 * job or ask whether it is mounted. Each way pairs a device with a setUp function, the expected
 * result of the mount and, for a CIFS share, the line that the world loses along with the clone.
 * setUp runs after the job is built, because it may edit the first item or name a share after the
 * snapshot, and before the mount that depends on it.
 */
#include "unmount_methods.h"

#include "host/HostVocabulary.h"
#include "kd/KdNet.h"
#include "sim/Builder.h"
#include "sim/EsxHosts.h"
#include "sim/Find.h"
#include "sim/World.h"
#include "snapshot/mount/UnmapSnaps.h"

#include <gtest/gtest.h>

#include <cstdio>

namespace unmounttest {

namespace {

using mounttest::BackedUpJob;

const char *const kEsxInitiator = "iqn.1998-01.com.vmware:esx1";

// Tests call setUp without a null check, so a method with nothing to prepare still needs a
// function.
void Nothing(BackedUpJob &) {}

// The job id is set too, because the name of a dedicated clone can contain it, as in
// vol9_4711_<snapshot>_KDclone.
void Options(BackedUpJob &backup, std::uint32_t bits) {
    backup[0].Update([bits](hostsim::ItemData &d) {
        d.optionBits |= bits;
        d.values[KDSO::GET_VALUE_MOUNT_JOB_ID] = 4711;
    });
}

void Dedicated(BackedUpJob &backup) {
    Options(backup, SNAP_OPT_DEDICATED_CLONES);
}

void SecondaryCopy(BackedUpJob &backup) {
    Options(backup, SNAP_OPT_MOUNT_FROM_SECONDARY);
}

// The cluster LUN as a VMware agent names it (its serial in the lunuuid), on an ESX host.
void Vmware(BackedUpJob &backup) {
    sim::AddEsxInitiator(sim::TheWorld(), "esx1", kEsxInitiator, sim::InitiatorProtocol::Iscsi);
    sim::Builder().Cluster("cluster1").Vserver("svm1").LoggedIn(kEsxInitiator);
    std::string serial;
    {
        sim::Lock lock(sim::WorldMutex());
        serial = sim::FindLun(*sim::FindSystem(sim::TheWorld(), "svm1"), "/vol/volA/lun1")->serial;
    }
    std::string hex;
    char digits[3];
    // Writes two hex digits for each byte, so "A1" becomes "4131". The unsigned type matters: a
    // negative char would be widened to eight digits and cut to "ff".
    for (unsigned char c : serial) {
        std::snprintf(digits, sizeof(digits), "%02x", c);
        hex += digits;
    }
    const std::string source = "{lunuuid:600a09803830303030" + hex + ",type:iscsi,qmktype:vmware}";
    backup[0].AttachOSUtil(&backup.job.util);
    backup[0].Update([source](hostsim::ItemData &d) {
        d.sourceDevice = source;
        // The password is the text that the log test searches for. If it changes here alone, that
        // test passes without checking anything.
        d.hostIdentifier =
            "{vcname:vc1,esxname:esx1,vmkernel:10.0.9.1|,clusterId:c9,password:Esx-Secret-7}";
    });
}

void TesselSecondary(BackedUpJob &backup) {
    kdnet::AddName("esx1", {"10.0.9.2"});
    backup[0].Update([](hostsim::ItemData &d) {
        // Inserts before the closing brace: "{a:b}" becomes "{a:b,qmktype:vmware}". The string
        // must not be empty.
        d.sourceDevice.insert(d.sourceDevice.size() - 1, ",qmktype:vmware");
        d.optionBits |= SNAP_OPT_MOUNT_FROM_SECONDARY;
        d.values64[KDSO::GET_SNAP_ACTION_FLAGS] = SNAP_ACTION_VM_TEST_FAILOVER;
        d.hostIdentifier =
            "{vcname:vc1,esxname:esx1,vmkernel:10.0.9.1|,clusterId:c9,password:Esx-Secret-9}";
    });
}

// The share a CIFS mount needs: made by the storage administrator on the clone's path, as the
// snapshot's share name on that system.
std::string ClusterShareLine(BackedUpJob &backup) {
    return "share cluster1/svm1/" + backup.Snapshot() + "_share1_0 /volC_" + backup.Snapshot() +
           "_KDclone/dir";
}

// The filer's name stands in both places, and the path starts with /vol/ where the cluster's has
// the junction path.
std::string FilerShareLine(BackedUpJob &backup) {
    return "share filer7/filer7/" + backup.Snapshot() + "_share7_0 /vol/vol9_" + backup.Snapshot() +
           "_KDclone/cifs";
}

// The share is made before the clone exists, on the path the clone will take, so the path must
// follow the clone's naming exactly.
void ClusterShare(BackedUpJob &backup) {
    sim::Builder()
        .Cluster("cluster1")
        .Vserver("svm1")
        .Share(backup.Snapshot() + "_share1_0", "/volC_" + backup.Snapshot() + "_KDclone/dir");
}

void FilerShare(BackedUpJob &backup) {
    sim::Builder().Filer("filer7").Share(backup.Snapshot() + "_share7_0",
                                         "/vol/vol9_" + backup.Snapshot() + "_KDclone/cifs");
}

} // namespace

// The names also become gtest parameter names, so they must be unique and hold only letters,
// digits or underscores.
std::vector<MountMethod> MountMethods() {
    std::vector<MountMethod> methods = {
        {"ClusterLunBesideSource", mounttest::kClusterLun, Nothing, 0, nullptr},
        {"ClusterLunInVolumeClone", mounttest::kClusterLun, Dedicated, 0, nullptr},
        {"ClusterLunOfSecondaryCopy", mounttest::kClusterLun, SecondaryCopy, 0, nullptr},
        {"FilerLunBesideSource", mounttest::kFilerLun, Nothing, 0, nullptr},
        {"FilerLunInVolumeClone", mounttest::kFilerLun, Dedicated, 0, nullptr},
        {"ClusterNfs", mounttest::kClusterNfs, Nothing, 0, nullptr},
        {"ClusterNfsDedicated", mounttest::kClusterNfs, Dedicated, 0, nullptr},
        {"FilerNfs", mounttest::kFilerNfs, Nothing, 0, nullptr},
        {"VmwareLun", mounttest::kClusterLun, Vmware, 1, nullptr},
        {"TesselSecondaryNfs", mounttest::kClusterNfs, TesselSecondary, 0, nullptr},
        {"ClusterNativeExport", mounttest::kClusterNative, Nothing, 0, nullptr},
        {"FilerNativeExport", mounttest::kFilerNative, Nothing, 0, nullptr},
        {"ClusterCifsShare", mounttest::kClusterCifs, ClusterShare, 0, ClusterShareLine},
        {"FilerCifsShare", mounttest::kFilerCifs, FilerShare, 0, FilerShareLine},
    };
    for (const MountMethod &method : SecondaryMountMethods())
        methods.push_back(method);
    return methods;
}

MountMethod MethodNamed(const std::string &name) {
    for (const MountMethod &method : MountMethods())
        if (name == method.name)
            return method;
    // Marks the test as failed but does not stop it, so a usable method is still returned.
    ADD_FAILURE() << "no method " << name;
    return MountMethods().front();
}

int Unmount(BackedUpJob &backup) {
    return kdso_unmapSnaps(backup.job.Items(), backup.job.Count(), &backup.job.util);
}

int IsMapped(BackedUpJob &backup) {
    return kdso_isMapped(backup.job.Items(), backup.job.Count(), &backup.job.util);
}

} // namespace unmounttest

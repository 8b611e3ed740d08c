// Native NFS paths mounted from end to end: the path on a volume clone, exported read-write to
// the mount host only, and recorded so that the export can be removed again by that path.
#include "host/HostVocabulary.h"
#include "host/TextEscape.h"
#include "kd/KdNet.h"
#include "mount_test_world.h"
#include "ontap/ManageONTAP.h"
#include "sim/Counters.h"
#include "sim/Faults.h"
#include "sim/Find.h"
#include "sim/World.h"
#include "snapshot/mount/MapSnaps.h"

#include <gtest/gtest.h>

namespace {

using mounttest::BackedUpJob;
using mounttest::kClusterNative;
using mounttest::kFilerNative;
typedef std::vector<std::string> Names;

const int kMapped = KDSO::SNAP_STATUS_MAPPED;
const int kMapFailed = KDSO::SNAP_STATUS_MAP_FAILED;

// The hosts that may only read the export at path. A missing export gives the marker "<no export>"
// and not an empty list, so a check for an empty list also proves that the entry exists.
Names ReadOnlyHosts(const std::string &system, const std::string &path) {
    sim::Lock lock(sim::WorldMutex());
    const sim::Vserver *unit = sim::FindSystem(sim::TheWorld(), system);
    for (const sim::Export7 &entry : unit->exports)
        if (entry.path == path)
            return Names(entry.roHosts.begin(), entry.roHosts.end());
    return {"<no export>"};
}

// What the unmount does with the native path it reads back: removes the export by it.
int DeleteByNativePath(const std::string &system, const std::string &path) {
    // svm1 is reached through the cluster's management address with the vserver named; any other
    // system is taken to be the filer, addressed directly with an empty vserver. The path goes in
    // as both arguments of the delete, so nothing but the recorded path helps to find the export.
    const bool cluster = system == "svm1";
    ManageONTAP ontap(42);
    ontap.SetConnectType(MONTAP_CONNECT_HTTP);
    ontap.SetFileServerName(cluster ? "10.0.0.1" : "10.0.2.1");
    ontap.SetVserver(cluster ? "svm1" : "");
    ontap.SetLogin(cluster ? "admin" : "root");
    ontap.SetPassword(cluster ? "Cluster-Pass-1" : "Filer-Pass-3", false);
    return ontap.DeleteNfsExport(path, path);
}

// The three paths are kept apart because they differ on a cluster. For a clone C the export entry
// is /C, the recorded path is /svm1/C/data and the host mounts /C/data: the whole volume is
// exported and the host mounts a directory inside it. On the filer all three are /vol/C/exp.
struct NativeCase {
    std::size_t device;
    const char *system;
    const char *exportPath;  // the entry made, "%c" standing for the clone
    const char *nativePath;  // the path recorded
    const char *mountedPath; // the path the host mounts
};

// Puts the clone's name in place of the first "%c" only, so a pattern may hold one. For clone C,
// "/vol/%c/exp" becomes "/vol/C/exp"; a pattern without the mark comes back unchanged.
std::string WithClone(const std::string &pattern, const std::string &clone) {
    std::string out = pattern;
    const std::size_t at = out.find("%c");
    return at == std::string::npos ? out : out.replace(at, 2, clone);
}

class NativeExport : public ::testing::TestWithParam<NativeCase> {};

// Runs the whole round for both array modes: mount, check of the host lists and the snap device,
// then removal of the export through the recorded path alone.
TEST_P(NativeExport, ExportsTheCloneToTheMountHostAndRecordsWhereTheUnmountFindsIt) {
    const NativeCase &c = GetParam();
    BackedUpJob backup({c.device});
    // The clone is named after its source volume, which is volN on the cluster and vol9 on the
    // filer.
    const std::string clone = std::string(c.device == kClusterNative ? "volN_" : "vol9_") +
                              backup.Snapshot() + "_KDclone";
    ASSERT_EQ(0, backup.Mount()) << backup[0].ErrorText();
    EXPECT_EQ(kMapped, backup[0].Status());
    EXPECT_EQ(Names{clone}, mounttest::CloneVolumesOf(c.system));

    const std::string exportPath = WithClone(c.exportPath, clone);
    EXPECT_EQ(Names{"10.0.0.10"}, mounttest::ExportHosts(c.system, exportPath, false));
    EXPECT_EQ(Names{"10.0.0.10"}, mounttest::ExportHosts(c.system, exportPath, true));
    // An empty list here means that the export exists and grants nobody read-only access.
    EXPECT_TRUE(ReadOnlyHosts(c.system, exportPath).empty());
    EXPECT_EQ(formatString("{type:native_netapp,path:" + WithClone(c.nativePath, clone) +
                           ",targethostname:" + c.system +
                           ",exportpath:" + WithClone(c.mountedPath, clone) + "}"),
              backup[0].Data().snapDevice);
    // The native export never waits for devices.
    EXPECT_EQ(0, sim::TheWorld().clock.sleeps);

    // The path recorded reaches the export made, and only that one.
    const Names before = mounttest::ExportEntriesOf(c.system);
    // The entries are counted before and after the delete. Adding the deleted path back must
    // restore the old count, so exactly one entry went, and the last check shows that it was the
    // one the mount made.
    EXPECT_EQ(1, DeleteByNativePath(c.system, WithClone(c.nativePath, clone)));
    Names after = mounttest::ExportEntriesOf(c.system);
    after.push_back(exportPath);
    EXPECT_EQ(before.size(), after.size());
    EXPECT_EQ("<no export>", mounttest::ExportHosts(c.system, exportPath, false).front());
}

// If the recorded path no longer led to the entry in one of the modes, the delete would fail for
// that row.
INSTANTIATE_TEST_SUITE_P(BothModes, NativeExport,
                         ::testing::Values(NativeCase{kClusterNative, "svm1", "/%c",
                                                      "/svm1/%c/data", "/%c/data"},
                                           NativeCase{kFilerNative, "filer7", "/vol/%c/exp",
                                                      "/vol/%c/exp", "/vol/%c/exp"}));

std::string ClusterClone(BackedUpJob &backup) {
    return "volN_" + backup.Snapshot() + "_KDclone";
}

// For a GUI job the snap device names the filer, the volume and the path but no target host or
// export path, in line with no export being made.
TEST(NativeExportGui, RecordsThePathOnTheCloneAndExportsNothing) {
    BackedUpJob backup({kClusterNative});
    backup[0].Update([](hostsim::ItemData &d) {
        d.values[KDSO::GET_VALUE_VOLSNAP_OP_SOURCE] = KDSO::VOLSNAP_OP_SOURCE_GUI;
    });
    ASSERT_EQ(0, backup.Mount()) << backup[0].ErrorText();
    const std::string clone = ClusterClone(backup);
    EXPECT_EQ(formatString("{type:native_netapp,filer:svm1,volume:/svm1/" + clone + ",path:/svm1/" +
                           clone + "/data}"),
              backup[0].Data().snapDevice);
    EXPECT_EQ(0, sim::CallCount("CreateNfsExport"));
    EXPECT_TRUE(mounttest::ExportEntriesOf("svm1").empty());
}

// The mount host has a name but no address. The export falls back to the name, so that the host is
// still listed and the access is not left empty or open.
TEST(NativeExportHosts, UnresolvableMountHostGetsTheExportByItsName) {
    BackedUpJob backup({kFilerNative});
    kdnet::SetLocalHost("ghost", {});
    ASSERT_EQ(0, backup.Mount()) << backup[0].ErrorText();
    const std::string path = "/vol/vol9_" + backup.Snapshot() + "_KDclone/exp";
    EXPECT_EQ(Names{"ghost"}, mounttest::ExportHosts("filer7", path, false));
    EXPECT_EQ(Names{"ghost"}, mounttest::ExportHosts("filer7", path, true));
    EXPECT_TRUE(ReadOnlyHosts("filer7", path).empty());
}

// The setting is split at the comma into two hosts. The mount host's own address must not appear
// beside them, which the exact comparison of the list checks.
TEST(NativeExportHosts, SettingListReplacesTheExportAddresses) {
    BackedUpJob backup({kFilerNative});
    preparetest::SetAdditionalSetting("sMOIPAddressesForNASNfsMounts", "10.9.9.1,10.9.9.2");
    ASSERT_EQ(0, backup.Mount()) << backup[0].ErrorText();
    const std::string path = "/vol/vol9_" + backup.Snapshot() + "_KDclone/exp";
    EXPECT_EQ((Names{"10.9.9.1", "10.9.9.2"}), mounttest::ExportHosts("filer7", path, true));
}

// One array call to refuse, with the error number it returns.
struct NativeFailure {
    const char *name;
    const char *method; // the array call that fails
    int error;
};

class NativeExportFailure : public ::testing::TestWithParam<NativeFailure> {};

// The native item comes first and the NFS item second, so that a failure of the first shows
// whether the walk goes on. With neither mounted the result is 1.
TEST_P(NativeExportFailure, FailsTheItemWithTheArrayTextAndLeavesOnlyTheClone) {
    BackedUpJob backup({kClusterNative, mounttest::kClusterNfs});
    sim::FailNext(GetParam().method, GetParam().error, "array says no");
    EXPECT_EQ(1, backup.Mount());
    EXPECT_EQ(kMapFailed, backup[0].Status());
    EXPECT_EQ(HOST_ERR_NAS_MOUNT_FAILED, backup[0].ErrorCode());
    EXPECT_NE(std::string::npos, backup[0].ErrorText().find("array says no"));
    EXPECT_TRUE(backup[0].Data().snapDevice.empty());
    EXPECT_TRUE(mounttest::ExportEntriesOf("svm1").empty());
    // The walk ended: the NFS item after it was not touched.
    EXPECT_NE(kMapped, backup[1].Status());
    // Exactly one clone is left, that of the failed item: it was made before the failing step and
    // the mount does not take it back.
    EXPECT_EQ(Names{ClusterClone(backup)}, mounttest::CloneVolumesOf("svm1"));
}

// The first call fails while the path is being worked out, before any export is tried; the second
// is the creation of the export itself. Both must end in the same state.
INSTANTIATE_TEST_SUITE_P(Steps, NativeExportFailure,
                         ::testing::Values(NativeFailure{"path", "GetVserverAndVolName", 42},
                                           NativeFailure{"export", "CreateNfsExport", 13}),
                         [](const ::testing::TestParamInfo<NativeFailure> &info) {
                             return std::string(info.param.name);
                         });

TEST(NativeExportFromSnapshot, LiveVolumeIsNeverExportedInPlaceOfItsSnapshot) {
    // Wildcard content with volume clones avoided: no clone, and the snapshot of an ordinary
    // volume cannot be exported without exporting the volume itself.
    BackedUpJob backup({kClusterNative});
    // The setting and the volume flag set below together rule out a clone for this item. The mount
    // must then fail with the clone error without calling the array to clone or to export.
    preparetest::SetRegInt("nNetAppCModeWildcardAvoidVolumeClone", 1);
    backup[0].Update([](hostsim::ItemData &d) {
        d.values64[KDSO::GET_VALUE_VOLUME_FLAGS] = VOLUME_FLAG_CMODE_WILDCARD_CONTENT;
    });
    EXPECT_EQ(1, backup.Mount());
    EXPECT_EQ(HOST_ERR_VOLUME_CLONE_FAILED, backup[0].ErrorCode());
    EXPECT_EQ(0, sim::CallCount("CloneVolume"));
    EXPECT_EQ(0, sim::CallCount("CreateNfsExport"));
    EXPECT_TRUE(mounttest::ExportEntriesOf("svm1").empty());
}

} // namespace

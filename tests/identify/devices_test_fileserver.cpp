// File-server determination for each kind of source: identifier texts, the machine's SCSI
// devices (LUNs of both modes, foreign disks, other devices), replies the array distorts, and
// the form that starts from the host's INQUIRY data.
#include "identify/FileServer.h"

#include "devices_test_world.h"
#include "devicetree/KdDeviceTree.h"
#include "host/HostVocabulary.h"
#include "hostsim/OSUtil.h"
#include "hostsim/SnapItem.h"
#include "kd/EvDebug.h"
#include "sim/Counters.h"
#include "sim/Faults.h"
#include "sim/Find.h"
#include "sim/HostDevices.h"
#include "sim/World.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using devicetest::CommandsSent;
using devicetest::CountLoggedContaining;
using devicetest::DeviceOf;

constexpr unsigned char kInquiryOpcode = 0x12;
constexpr unsigned char kVendorOpcode = 0xC0;

// The texts start as "stale" so that an output the call forgets to assign differs from the
// expected value, even where that value is the empty string.
struct Found {
    bool result = false;
    std::string fileServer = "stale", path = "stale", volume = "stale", type = "stale";
};

class FileServerTest : public ::testing::Test {
  protected:
    void SetUp() override { devicetest::BuildDeviceWorld(); }

    // The general form: the source is told from the device text alone, or from the item's options
    // when one is given. Both the item and the last argument may be null.
    Found Determine(const std::string &device, KDSO::SnapInfo *item = nullptr) {
        Found found;
        found.result = DetermineFileServer(device, &util, false, found.fileServer, found.path,
                                           found.volume, found.type, item, nullptr);
        return found;
    }

    // The form that starts from the INQUIRY data on the item. The item has no default here because
    // without it the call has nothing to start from and returns false.
    Found Determine2(const std::string &device, KDSO::SnapInfo *item) {
        Found found;
        found.result = DetermineFileServer2(device, &util, true, found.fileServer, found.path,
                                            found.volume, found.type, item);
        return found;
    }

    // An item whose host already read the device's INQUIRY data.
    void GiveInquiryData(hostsim::SnapItem &item, const std::string &device) {
        // The simulated INQUIRY reply is brought to 256 bytes with zeros before it goes on the
        // item. ASSERT_TRUE leaves only this helper, so after a failure the calling test still
        // runs on, with an item that has no data.
        std::vector<std::uint8_t> data;
        std::string error;
        ASSERT_TRUE(sim::StandardInquiry(sim::TheWorld(), device, data, error)) << error;
        data.resize(256, 0);
        item.Update([&](hostsim::ItemData &d) { d.inquiry[0].assign(data.begin(), data.end()); });
    }

    // Gives a reference into the world, so a fault set through it acts on the determinations that
    // follow in the same test. An unknown name throws, which fails the test at once instead of
    // dereferencing null.
    sim::HostDevice &Device(const std::string &name) {
        sim::HostDevice *device = sim::FindHostDevice(sim::TheWorld(), name);
        if (!device)
            throw std::logic_error("no device " + name);
        return *device;
    }

    // To be called after a determination has returned. Both counts must be back at zero whatever
    // way the route ended, so tests for refused devices, thrown exceptions and failed commands
    // call it too.
    void ExpectDevicesReleased() {
        sim::Lock lock(sim::WorldMutex());
        EXPECT_EQ(sim::TheWorld().hostDevices.liveDevices, 0);
        EXPECT_EQ(sim::TheWorld().hostDevices.liveInterfaces, 0);
    }

    hostsim::OSUtil util{42};
};

// ---- identifier texts

struct TextCase {
    // Becomes the last part of the test's name unchanged, so it must be unique in the table and
    // hold only letters, digits and underscores.
    const char *name;
    const char *device;
    // A false result does not mean empty outputs: the columns below also list what a failed route
    // had already filled in.
    bool result;
    const char *fileServer;
    const char *path;
    const char *volume;
    const char *type;
};

// Takes the world setup and the Determine helper from the fixture and adds only the parameter, so
// table rows run under the same conditions as the single tests.
class IdentifierRoutes : public FileServerTest, public ::testing::WithParamInterface<TextCase> {};

TEST_P(IdentifierRoutes, GiveFileServerPathAndVolume) {
    const TextCase &c = GetParam();
    const Found found = Determine(c.device);
    EXPECT_EQ(found.result, c.result);
    EXPECT_EQ(found.fileServer, c.fileServer);
    EXPECT_EQ(found.path, c.path);
    EXPECT_EQ(found.volume, c.volume);
    EXPECT_EQ(found.type, c.type);
    // These answers come from the text alone. An INQUIRY here would mean that an identifier had
    // been taken for a device name.
    EXPECT_EQ(CommandsSent(kInquiryOpcode), 0);
}

// The native rows show the order of reading: filer, volume, path. With "volume:vol7" the route
// stops at the volume and leaves only fas1; with no path it stops one step later and leaves fas1
// and vol7. For UNC the server is what stands between the marker and the next backslash, so srv1
// wins over the targethostname h. An NFS path without "/vol/" still succeeds, with an empty
// volume.
INSTANTIATE_TEST_SUITE_P(
    Cases, IdentifierRoutes,
    ::testing::Values(
        TextCase{"nfs", "{lunuuid:/vol/vol1/qt1,type:nfs,targethostname:filer1}", true, "filer1",
                 "/vol/vol1/qt1", "vol1", "nfs"},
        TextCase{"nfs_volume_alone", "{lunuuid:/vol/vol1,type:nfs,targethostname:filer1}", true,
                 "filer1", "/vol/vol1", "vol1", "nfs"},
        TextCase{"nfs_without_vol", "{lunuuid:/vol1/qt1,type:nfs,targethostname:filer1}", true,
                 "filer1", "/vol1/qt1", "", "nfs"},
        // The volume follows "/vol/" wherever it stands, not a fixed position.
        TextCase{"nfs_vol_not_first", "{lunuuid:/export/vol/x,type:nfs,targethostname:svm1}", true,
                 "svm1", "/export/vol/x", "x", "nfs"},
        TextCase{"unc", "{lunuuid:\\\\UNC-NT_srv1\\\\share1,type:unc,targethostname:h}", true,
                 "srv1", "", "", "unc"},
        TextCase{"unc_without_share", "{lunuuid:\\\\UNC-NT_srv1,type:unc}", true, "srv1", "", "",
                 "unc"},
        TextCase{"unc_marker_first", "{lunuuid:UNC-NT_srv1\\\\share1,type:unc}", false, "", "", "",
                 "unc"},
        TextCase{"unc_too_short", "{lunuuid:\\\\UNC-N,type:unc}", false, "", "", "", "unc"},
        TextCase{"native", "{type:native_netapp,filer:fas1,volume:/vol/vol7,path:/vol/vol7/dir}",
                 true, "fas1", "/vol/vol7/dir", "vol7", "native_netapp"},
        TextCase{"native_volume_without_slash",
                 "{type:native_netapp,filer:fas1,volume:vol7,path:/vol/vol7/dir}", false, "fas1",
                 "", "", "native_netapp"},
        TextCase{"native_without_path", "{type:native_netapp,filer:fas1,volume:/vol/vol7,}", false,
                 "fas1", "", "vol7", "native_netapp"},
        TextCase{"unreadable_identifier", "{type:iscsi,targetidentifier:iqn.x}", false, "", "", "",
                 "iscsi"}),
    [](const ::testing::TestParamInfo<TextCase> &info) { return std::string(info.param.name); });

TEST_F(FileServerTest, UncFailureNamesThePath) {
    // The marker must follow a backslash. Here the value begins with it, so the text is refused
    // although server and share are both present.
    EXPECT_FALSE(Determine("{lunuuid:UNC-NT_srv1\\\\share1,type:unc}").result);
    // The identifier holds two backslashes before share1 and the message only one: the path is
    // logged after its escapes have been read.
    EXPECT_EQ(CountLoggedContaining("Error: Unexpected UNC path format [UNC-NT_srv1\\share1]."), 1);
}

TEST_F(FileServerTest, VmwareIdentifierWithoutNetAppVendorAsksNoArray) {
    const Found found =
        Determine("{lunuuid:0200000000600a0980383030533453417a58535a4a,targetidentifier:iqn.1992-"
                  "08.com.x:sn.1,type:iscsi,targethostname:10.0.1.5,qmktype:vmware,vendor:emc}");
    EXPECT_FALSE(found.result);
    // The vendor is compared before an array is contacted, so the refusal leaves its reason in the
    // log and no entry in the simulator's call log, which is checked below.
    EXPECT_EQ(CountLoggedContaining("expected vendor name \"netapp\" got vendor name [emc]"), 1);
    sim::Lock lock(sim::WorldMutex());
    EXPECT_TRUE(sim::TheWorld().counters.log.empty());
}

TEST_F(FileServerTest, SerialNumberOptionTakesTheLunIdRoute) {
    hostsim::SnapItem item;
    // The option on the item, not the form of the device text, selects the LUN-id route.
    item.Update([](hostsim::ItemData &d) { d.optionWord = SNAP_OPTIONS_IDENTIFY_BY_LUN_SERIAL; });
    const std::string device = DeviceOf("svm1", "/vol/vol1/lun1");
    // The WWID names no LUN of any array: the LUN-id route reports it on the item.
    EXPECT_FALSE(Determine("3600a0980" + std::string(24, '0'), &item).result);
    // The error code shows which route ran: a plain false could also come from a device that was
    // not found. That no INQUIRY was sent confirms it.
    EXPECT_EQ(item.ErrorCode(), 62008);
    EXPECT_EQ(CommandsSent(kInquiryOpcode), 0);
    // Without the option the device is asked itself.
    EXPECT_TRUE(Determine(device, nullptr).result);
}

// ---- the machine's SCSI devices

TEST_F(FileServerTest, ClusterLunIsReadFromItsVendorReply) {
    // A plain device name takes the SCSI route: an INQUIRY to learn the vendor and mode, then the
    // vendor command for host, path and volume.
    const Found found = Determine(DeviceOf("svm1", "/vol/vol1/lun1"));
    EXPECT_TRUE(found.result);
    EXPECT_EQ(found.fileServer, "svm1");
    EXPECT_EQ(found.path, "/vol/vol1/lun1");
    // The cluster reply carries the volume 20 bytes into its descriptor, an id before it.
    EXPECT_EQ(found.volume, "vol1");
    // A device name carries no type, yet the output must be cleared and not keep its earlier text.
    EXPECT_EQ(found.type, "");
    // Exactly one of each: the mode comes from the INQUIRY, so the vendor reply need not be asked
    // for twice to find the volume's offset.
    EXPECT_EQ(CommandsSent(kInquiryOpcode), 1);
    EXPECT_EQ(CommandsSent(kVendorOpcode), 1);
    ExpectDevicesReleased();
}

TEST_F(FileServerTest, SevenModeLunAndMultipathName) {
    const std::string node = DeviceOf("fas1", "/vol/vol1/lun0");
    // The device node and the multipath name lead to the same LUN, so both must give the same
    // answer.
    for (const std::string &name : {node, Device(node).multipathName}) {
        const Found found = Determine(name);
        EXPECT_TRUE(found.result) << name;
        EXPECT_EQ(found.fileServer, "fas1");
        EXPECT_EQ(found.path, "/vol/vol1/lun0");
        EXPECT_EQ(found.volume, "vol1");
    }
}

TEST_F(FileServerTest, ReportedHostNameIsTheArraysChoice) {
    // The name comes from the host descriptor of the reply. For svm2 the array reports
    // "svm2-data", which differs from the name the LUN was looked up by.
    EXPECT_EQ(Determine(DeviceOf("svm2", "/vol/vol2/lun2")).fileServer, "svm2-data");
}

TEST_F(FileServerTest, RepliesFollowTheWorld) {
    // The device name is taken once, before the changes. It stays valid while the LUN behind it is
    // renamed and then taken offline.
    const std::string device = DeviceOf("svm1", "/vol/vol1/lun1");
    {
        sim::Lock lock(sim::WorldMutex());
        sim::Vserver *svm1 = sim::FindVserver(sim::TheWorld(), "svm1");
        sim::FindLun(*svm1, "/vol/vol1/lun1")->path = "/vol/vol1/renamed";
    }
    // The second path proves that the answer is read from the array on this call. The block above
    // ends first, so the world's lock is released before the determination starts.
    EXPECT_EQ(Determine(device).path, "/vol/vol1/renamed");
    {
        sim::Lock lock(sim::WorldMutex());
        sim::Vserver *svm1 = sim::FindVserver(sim::TheWorld(), "svm1");
        // The lookup must use the new path, since the LUN no longer answers to the old one.
        sim::FindLun(*svm1, "/vol/vol1/renamed")->online = false;
    }
    EXPECT_FALSE(Determine(device).result);
    EXPECT_EQ(CountLoggedContaining("Fail to send scsi inquiry cdb, caught exception: "), 1);
}

TEST_F(FileServerTest, ForeignDiskGetsNoVendorCommand) {
    const Found found = Determine("/dev/sda");
    EXPECT_FALSE(found.result);
    // The vendor is logged as the full eight-character field, padding included.
    EXPECT_EQ(CountLoggedContaining("Found Device:[/dev/sda] Vendor:[ATA     ]"), 1);
    EXPECT_EQ(CountLoggedContaining("Not a netapp disk..."), 1);
    EXPECT_EQ(CommandsSent(kInquiryOpcode), 1);
    // The vendor command is specific to the array's own LUNs, so the route must stop after the
    // INQUIRY has shown another vendor.
    EXPECT_EQ(CommandsSent(kVendorOpcode), 0);
    ExpectDevicesReleased();
}

TEST_F(FileServerTest, DevicesThatCannotBeAsked) {
    // Two different refusals: the loop device exists but does not speak SCSI, while sdzz makes the
    // device tree throw. Neither may get as far as a command.
    EXPECT_FALSE(Determine("/dev/loop0").result);
    EXPECT_EQ(CountLoggedContaining("'/dev/loop0' is not SCSI device"), 1);
    EXPECT_FALSE(Determine("/dev/sdzz").result);
    EXPECT_EQ(CountLoggedContaining("KdDeviceTree::getDevice exception caught :"), 1);
    EXPECT_EQ(CommandsSent(kInquiryOpcode), 0);
    ExpectDevicesReleased();
}

TEST_F(FileServerTest, DeviceTreeExceptionIsCaught) {
    const std::string device = DeviceOf("svm1", "/vol/vol1/lun1");
    // The exception must end inside DetermineFileServer and turn into false plus a log line; if it
    // escaped, the test would fail on it.
    Device(device).throwOnOpen = true;
    EXPECT_FALSE(Determine(device).result);
    EXPECT_EQ(
        CountLoggedContaining("KdDeviceTree::getDevice exception caught :Device tree failure"), 1);
    ExpectDevicesReleased();
}

TEST_F(FileServerTest, FailedCommandsEndTheRoute) {
    const std::string device = DeviceOf("svm1", "/vol/vol1/lun1");
    for (int nth : {1, 2}) { // the INQUIRY, then the vendor command
        sim::FailNth("sendScsiCommand", nth, 5, "check condition", device);
        // Without clearing, the second round would also count the message of the first and find
        // two.
        kdlog::ClearCapture();
        EXPECT_FALSE(Determine(device).result) << nth;
        EXPECT_EQ(CountLoggedContaining("Fail to send scsi inquiry cdb, caught exception: check "
                                        "condition"),
                  1)
            << nth;
    }
    // One over both rounds: the failed INQUIRY of the first ended the route before the vendor
    // command, and the second got as far as sending it.
    EXPECT_EQ(CommandsSent(kVendorOpcode), 1);
    ExpectDevicesReleased();
}

struct FaultCase {
    const char *name;
    sim::ReplyFault fault;
    // "unknown" and "duplicate" succeed because a reply with extra descriptors is still complete;
    // a missing one is what makes it fail.
    bool result;
    const char *path;
};

class DistortedReplies : public FileServerTest, public ::testing::WithParamInterface<FaultCase> {};

TEST_P(DistortedReplies, OnlyACompleteReplyIdentifies) {
    const FaultCase &c = GetParam();
    const std::string device = DeviceOf("svm1", "/vol/vol1/lun1");
    Device(device).replyFault = c.fault;
    const Found found = Determine(device);
    EXPECT_EQ(found.result, c.result);
    // On failure the path stays empty even if the reply held one, as in the "no_volume" row:
    // outputs are filled only from a complete reply. In the "duplicate" row the later path
    // replaces the first, giving "/vol/other/lun".
    EXPECT_EQ(found.path, c.path);
    // The drive is logged once whether or not the reply could be used, so a failure can be traced
    // to its device.
    EXPECT_EQ(CountLoggedContaining("Drive:[" + device + "]"), 1);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DistortedReplies,
    ::testing::Values(
        FaultCase{"none", sim::ReplyFault::None, true, "/vol/vol1/lun1"},
        FaultCase{"no_host", sim::ReplyFault::OmitHostName, false, ""},
        FaultCase{"no_volume", sim::ReplyFault::OmitVolume, false, ""},
        FaultCase{"unknown", sim::ReplyFault::UnknownBetween, true, "/vol/vol1/lun1"},
        FaultCase{"duplicate", sim::ReplyFault::DuplicatePath, true, "/vol/other/lun"},
        FaultCase{"T_8", sim::ReplyFault::NoDescriptors, false, ""},
        FaultCase{"L_0", sim::ReplyFault::ZeroLength, false, ""},
        FaultCase{"T_huge", sim::ReplyFault::TotalPastBuffer, true, "/vol/vol1/lun1"},
        FaultCase{"T_negative", sim::ReplyFault::NegativeTotal, false, ""},
        FaultCase{"no_nul", sim::ReplyFault::UnterminatedEnd, true, "/vol/vol1/lun1"}),
    [](const ::testing::TestParamInfo<FaultCase> &info) { return std::string(info.param.name); });

TEST_F(FileServerTest, UnterminatedVolumeEndsAtTheBuffer) {
    const std::string device = DeviceOf("svm1", "/vol/vol1/lun1");
    Device(device).replyFault = sim::ReplyFault::UnterminatedEnd;
    const Found found = Determine(device);
    ASSERT_TRUE(found.result);
    // Only the start is fixed. With no NUL after it the volume runs on into whatever follows in
    // the buffer, so the checks below only demand that it stops before a NUL and stays shorter
    // than 4096.
    EXPECT_EQ(found.volume.substr(0, 4), "vol1");
    EXPECT_EQ(found.volume.find('\0'), std::string::npos);
    EXPECT_LT(found.volume.size(), 4096u);
}

// ---- starting from the host's INQUIRY data

TEST_F(FileServerTest, InquiryDataFormSendsOnlyTheVendorCommand) {
    const std::string device = DeviceOf("svm1", "/vol/vol1/lun1");
    hostsim::SnapItem item;
    GiveInquiryData(item, device);
    const Found found = Determine2(device, &item);
    EXPECT_TRUE(found.result);
    EXPECT_EQ(found.fileServer, "svm1");
    EXPECT_EQ(found.volume, "vol1");
    // The data on the item replaces the command: vendor and mode are known already, and only the
    // array's own reply is still needed.
    EXPECT_EQ(CommandsSent(kInquiryOpcode), 0);
    EXPECT_EQ(CommandsSent(kVendorOpcode), 1);
    EXPECT_EQ(CountLoggedContaining("LUN serial number"), 0);
    ExpectDevicesReleased();
}

TEST_F(FileServerTest, InquiryDataOfAnotherVendorOpensNothing) {
    hostsim::SnapItem item;
    // The data and the device disagree on purpose: the data is that of /dev/sda, the name that of
    // an array LUN. The refusal shows that the data decides.
    GiveInquiryData(item, "/dev/sda");
    EXPECT_FALSE(Determine2(DeviceOf("svm1", "/vol/vol1/lun1"), &item).result);
    EXPECT_EQ(CountLoggedContaining("Not a netapp disk..."), 1);
    sim::Lock lock(sim::WorldMutex());
    // Counts opens, not commands, because the vendor check has to come before the device is
    // touched at all.
    EXPECT_EQ(sim::TheWorld().hostDevices.opens, 0);
}

TEST_F(FileServerTest, InquiryDataFormWaitsForADeviceNotYetReady) {
    const std::string device = DeviceOf("fas1", "/vol/vol1/lun0");
    hostsim::SnapItem item;
    GiveInquiryData(item, device);
    // Two failed opens are followed by one that works, so this form must try at least three times.
    Device(device).openFailures = 2;
    EXPECT_TRUE(Determine2(device, &item).result);
    // Set again so that the general form meets the same condition.
    Device(device).openFailures = 2;
    EXPECT_FALSE(Determine(device).result); // the general form tries once
}

TEST_F(FileServerTest, InquiryDataFormNeedsTheData) {
    hostsim::SnapItem item;
    // An item without data and no item at all are both refused before a device is opened.
    EXPECT_FALSE(Determine2(DeviceOf("svm1", "/vol/vol1/lun1"), &item).result);
    EXPECT_FALSE(Determine2(DeviceOf("svm1", "/vol/vol1/lun1"), nullptr).result);
    sim::Lock lock(sim::WorldMutex());
    EXPECT_EQ(sim::TheWorld().hostDevices.opens, 0);
}

TEST_F(FileServerTest, InquiryDataFormAsksTheDeviceForNasIdentifiers) {
    const std::string nfs = "{lunuuid:/vol/vol1/qt1,type:nfs,targethostname:filer1}";
    hostsim::SnapItem item;
    GiveInquiryData(item, DeviceOf("svm1", "/vol/vol1/lun1"));
    EXPECT_TRUE(Determine(nfs).result);
    // This form does not read identifier texts: the whole text is taken as a device name, although
    // the general form has just accepted it.
    EXPECT_FALSE(Determine2(nfs, &item).result); // no device of that name
    sim::Lock lock(sim::WorldMutex());
    // The general form opened nothing for the NFS text, so the opens counted here are those of the
    // second call, which used up its attempts before giving up.
    EXPECT_EQ(sim::TheWorld().hostDevices.opens, KdDeviceTree::kOpenAttempts);
}

} // namespace

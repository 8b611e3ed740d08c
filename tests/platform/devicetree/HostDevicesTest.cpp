// The machine's devices in the world: LUNs appear on a bus refresh when mapped to the
// machine's initiators and vanish when they are not; answers follow the world.
#include "sim/HostDevices.h"
#include "sim/Builder.h"
#include "sim/Find.h"
#include "sim/World.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

typedef std::vector<std::string> Names;

const char *const kIqn = "iqn.1994-05.com.redhat:client1";

class HostDevicesTest : public ::testing::Test {
  protected:
    // Starts with no LUN in reach of the machine: lun1 is unmapped, lun2 is mapped to an igroup
    // without the machine's initiator, and lun0 of the filer needs an FC initiator that the
    // machine does not have yet. Each test adds the mapping or initiator it needs and then
    // refreshes.
    void SetUp() override {
        sim::Builder()
            .Cluster("cluster1")
            .Vserver("svm1")
            .Volume("vol1")
            .Lun("lun1")
            .Igroup("ig1", "iscsi", "linux", {kIqn})
            .Lun("lun2")
            .Igroup("other", "fcp", "linux", {"20:00:00:25:b5:00:00:01"})
            .Map("other", 1)
            .Filer("fas1")
            .Volume("vol7")
            .Lun("lun0")
            .Igroup("fc7", "fcp", "linux", {"21:00:00:24:FF:4A:BC:01"})
            .Map("fc7", 0);
        sim::AddHostInitiator(world, kIqn, sim::InitiatorProtocol::Iscsi);
    }

    // Both names must exist in the world, since the lookups are dereferenced directly. The
    // reference leads into the world's own data, so a write through it is what the next refresh or
    // inquiry sees. Erasing from the volume's vector of LUNs can invalidate it.
    sim::Lun &LunOf(const std::string &system, const std::string &path) {
        return *sim::FindLun(*sim::FindSystem(world, system), path);
    }
    // Only changes the array's side; the device list follows at the next refresh.
    void Map(const std::string &system, const std::string &path, const std::string &igroup) {
        LunOf(system, path).mappings.push_back(sim::LunMapping{igroup, 0});
    }
    // With false, each path is listed under its own name. Left at its default, the argument folds
    // the paths of a LUN into one multipath name.
    Names All() { return sim::ListHostDevices(world, "NetApp", false); }

    sim::World &world = sim::TheWorld();
};

TEST_F(HostDevicesTest, MappedLunAppearsOnTheNextRefreshAndVanishesWhenUnmapped) {
    Map("svm1", "/vol/vol1/lun1", "ig1");
    // Mapping alone does not create a device.
    EXPECT_EQ(All(), Names{});
    sim::RefreshHostDevices(world);
    // Names for LUNs start at /dev/sdb, even here where nothing occupies /dev/sda.
    EXPECT_EQ(All(), Names{"/dev/sdb"});
    EXPECT_EQ(sim::HostDevicesOfLun(world, "svm1", "/vol/vol1/lun1"), Names{"/dev/sdb"});

    LunOf("svm1", "/vol/vol1/lun1").mappings.clear();
    EXPECT_EQ(All(), Names{"/dev/sdb"}); // until the next refresh
    sim::RefreshHostDevices(world);
    EXPECT_EQ(All(), Names{});
}

TEST_F(HostDevicesTest, OnlyTheMachinesInitiatorsReachLuns) {
    // lun2 is mapped to an igroup of another host; an initiator given to the refresh does not
    // make it the machine's.
    sim::RefreshHostDevices(world, "", {"20:00:00:25:b5:00:00:01"}, {});
    EXPECT_EQ(All(), Names{});
    // FC names match without regard to case and colons.
    sim::AddHostInitiator(world, "21000024ff4abc01", sim::InitiatorProtocol::Fc);
    sim::RefreshHostDevices(world);
    EXPECT_EQ(sim::HostDevicesOfLun(world, "fas1", "/vol/vol7/lun0"), Names{"/dev/sdb"});
}

TEST_F(HostDevicesTest, GoneOrOfflineLunsAreDropped) {
    Map("svm1", "/vol/vol1/lun1", "ig1");
    Map("svm1", "/vol/vol1/lun2", "ig1");
    sim::RefreshHostDevices(world);
    ASSERT_EQ(All(), (Names{"/dev/sdb", "/dev/sdc"}));
    // Two ways to lose a LUN in one refresh: lun1 goes offline but keeps its mapping, and lun2 is
    // erased altogether. Index 1 is lun2 because SetUp creates it second.
    LunOf("svm1", "/vol/vol1/lun1").online = false;
    std::vector<sim::Lun> &luns = sim::FindVolume(*sim::FindSystem(world, "svm1"), "vol1")->luns;
    luns.erase(luns.begin() + 1);
    sim::RefreshHostDevices(world);
    EXPECT_EQ(All(), Names{});
    // Names are handed out again once free.
    LunOf("svm1", "/vol/vol1/lun1").online = true;
    sim::RefreshHostDevices(world);
    EXPECT_EQ(All(), Names{"/dev/sdb"});
}

TEST_F(HostDevicesTest, LunsWithoutUuidAreToldApartByPath) {
    Map("svm1", "/vol/vol1/lun1", "ig1");
    Map("svm1", "/vol/vol1/lun2", "ig1");
    // With both UUIDs empty, a comparison by UUID alone would take the two LUNs for the same one
    // and give them a single device.
    LunOf("svm1", "/vol/vol1/lun1").uuid.clear();
    LunOf("svm1", "/vol/vol1/lun2").uuid.clear();
    sim::RefreshHostDevices(world);
    EXPECT_EQ(sim::HostDevicesOfLun(world, "svm1", "/vol/vol1/lun1"), Names{"/dev/sdb"});
    EXPECT_EQ(sim::HostDevicesOfLun(world, "svm1", "/vol/vol1/lun2"), Names{"/dev/sdc"});
    // A second refresh must recognise both devices as already present, not add them again under
    // new names.
    sim::RefreshHostDevices(world);
    EXPECT_EQ(All().size(), 2u);
}

TEST_F(HostDevicesTest, PathsShareOneMultipathName) {
    // One LUN now yields two devices, /dev/sdb and /dev/sdc.
    world.hostDevices.pathsPerLun = 2;
    Map("svm1", "/vol/vol1/lun1", "ig1");
    sim::RefreshHostDevices(world);
    // A copy, because the serial in the world is replaced further down while the multipath name
    // goes on using this one.
    const std::string serial = LunOf("svm1", "/vol/vol1/lun1").serial;
    std::string hex;
    // Each byte of the serial becomes two lower-case hex digits, so 'A' (0x41) adds "41". The
    // unsigned type keeps bytes from 0x80 up from being sign-extended into more than two digits,
    // and pair has room for two digits and the terminator.
    for (unsigned char c : serial) {
        char pair[3];
        std::snprintf(pair, sizeof pair, "%02x", c);
        hex += pair;
    }
    const std::string multipath = "/dev/mapper/3600a0980" + hex;
    EXPECT_EQ(All(), (Names{"/dev/sdb", "/dev/sdc"}));
    // The vendor is matched without regard to case, and both paths collapse into one entry.
    EXPECT_EQ(sim::ListHostDevices(world, "netapp"), Names{multipath});
    // The multipath name leads to the first of its paths.
    EXPECT_EQ(sim::FindHostDevice(world, multipath)->name, "/dev/sdb");
    // The name stays when the serial changes; the answers do not.
    LunOf("svm1", "/vol/vol1/lun1").serial = "NEWSERIAL123";
    std::vector<std::uint8_t> data;
    std::string error;
    ASSERT_TRUE(sim::StandardInquiry(world, multipath, data, error));
    // The serial starts at byte 36 of the inquiry data, and the new one is 12 characters long,
    // hence 36 to 48.
    EXPECT_EQ(std::string(data.begin() + 36, data.begin() + 48), "NEWSERIAL123");
    EXPECT_EQ(sim::ListHostDevices(world, "NetApp"), Names{multipath});
}

TEST_F(HostDevicesTest, NewLunsCanTakeSeveralRefreshes) {
    // The first two refreshes leave the new LUN out and the third one shows it.
    world.hostDevices.refreshesBeforeVisible = 2;
    Map("svm1", "/vol/vol1/lun1", "ig1");
    sim::RefreshHostDevices(world);
    sim::RefreshHostDevices(world);
    EXPECT_EQ(All(), Names{});
    sim::RefreshHostDevices(world);
    EXPECT_EQ(All(), Names{"/dev/sdb"});
    // Refreshes that brought nothing new are recorded too.
    EXPECT_EQ(world.hostDevices.refreshes.size(), 3u);
}

TEST_F(HostDevicesTest, RefreshIsRecorded) {
    // The arguments are kept as given, although neither the initiator nor the device exists in
    // this world.
    sim::RefreshHostDevices(world, "{esxname:e1}", {"iqn.a"}, {"/dev/sdq"});
    ASSERT_EQ(world.hostDevices.refreshes.size(), 1u);
    EXPECT_EQ(world.hostDevices.refreshes[0].hostIdentifier, "{esxname:e1}");
    EXPECT_EQ(world.hostDevices.refreshes[0].initiators, Names{"iqn.a"});
    EXPECT_EQ(world.hostDevices.refreshes[0].devices, Names{"/dev/sdq"});
}

TEST_F(HostDevicesTest, ListsByVendor) {
    sim::AddForeignDisk(world, "/dev/sda", "ATA", "Disk", "S1");
    sim::AddNonScsiDevice(world, "/dev/loop0");
    Map("svm1", "/vol/vol1/lun1", "ig1");
    sim::RefreshHostDevices(world);
    // The loop device shows up in neither vendor's list.
    EXPECT_EQ(sim::ListHostDevices(world, "ata"), Names{"/dev/sda"});
    EXPECT_EQ(All(), Names{"/dev/sdb"});
    EXPECT_TRUE(sim::RemoveHostDevice(world, "/dev/sda"));
    // The first call already took the disk away, and removing a name that is not there reports
    // false.
    EXPECT_FALSE(sim::RemoveHostDevice(world, "/dev/sda"));
}

TEST_F(HostDevicesTest, InquiryNamesTheProductOfEachMode) {
    Map("svm1", "/vol/vol1/lun1", "ig1");
    // Brings the filer's lun0 within reach, so that one refresh yields a LUN of each mode.
    sim::AddHostInitiator(world, "21:00:00:24:ff:4a:bc:01", sim::InitiatorProtocol::Fc);
    sim::RefreshHostDevices(world);
    std::vector<std::uint8_t> data;
    std::string error;
    ASSERT_TRUE(sim::StandardInquiry(
        world, sim::HostDevicesOfLun(world, "svm1", "/vol/vol1/lun1")[0], data, error));
    // Bytes 8 to 15 hold the vendor and bytes 16 to 31 the product, both padded with spaces, so
    // the padding is part of the comparison.
    EXPECT_EQ(std::string(data.begin() + 8, data.begin() + 32), "NETAPP  LUN C-Mode      ");
    ASSERT_TRUE(sim::StandardInquiry(
        world, sim::HostDevicesOfLun(world, "fas1", "/vol/vol7/lun0")[0], data, error));
    EXPECT_EQ(std::string(data.begin() + 8, data.begin() + 32), "NETAPP  LUN             ");
    EXPECT_EQ(std::string(data.begin() + 36, data.begin() + 48),
              LunOf("fas1", "/vol/vol7/lun0").serial);
}

// The descriptors of a vendor reply: type, length and payload, read back plainly.
struct Descriptor {
    int type;
    // Leaves out the 4-byte descriptor header, so an offset in here is 4 less than the offset in
    // the descriptor.
    std::string payload;
};

// Walks the reply from one descriptor to the next by their lengths. It reads the header without
// checking the size, so the reply must come from a call that succeeded.
std::vector<Descriptor> Descriptors(const std::vector<std::uint8_t> &reply) {
    std::vector<Descriptor> out;
    // Bytes 2 and 3 give the end of the descriptors, high byte first, counted from the start of
    // the reply: 0x01 0x20 means they stop at byte 288.
    const std::size_t end = static_cast<std::size_t>(reply[2]) << 8 | reply[3];
    // The first descriptor follows the 8-byte reply header, and the walk stops once no complete
    // descriptor header fits before the end.
    for (std::size_t at = 8; at + 4 <= end;) {
        // The length covers the descriptor's own 4-byte header. A descriptor at 8 with length 24
        // has its payload in bytes 12 to 31, and the next one starts at 32.
        const std::size_t length = static_cast<std::size_t>(reply[at + 2]) << 8 | reply[at + 3];
        out.push_back({reply[at], std::string(reply.begin() + static_cast<long>(at) + 4,
                                              reply.begin() + static_cast<long>(at + length))});
        at += length;
    }
    return out;
}

// Reads from the offset up to the first NUL and so drops the padding behind the text. The offset
// must lie within the payload.
std::string CString(const std::string &payload, std::size_t at) {
    return std::string(payload.c_str() + at);
}

TEST_F(HostDevicesTest, VendorReplyCarriesHostPathAndVolume) {
    Map("svm1", "/vol/vol1/lun1", "ig1");
    sim::AddHostInitiator(world, "21:00:00:24:ff:4a:bc:01", sim::InitiatorProtocol::Fc);
    sim::RefreshHostDevices(world);
    std::vector<std::uint8_t> reply;
    std::string error;
    ASSERT_TRUE(sim::VendorInquiry(world, sim::HostDevicesOfLun(world, "svm1", "/vol/vol1/lun1")[0],
                                   reply, error));
    std::vector<Descriptor> cluster = Descriptors(reply);
    ASSERT_EQ(cluster.size(), 3u);
    EXPECT_EQ(cluster[0].type, 0x00);
    EXPECT_EQ(CString(cluster[0].payload, 0), "svm1");
    EXPECT_EQ(cluster[1].type, 0x10);
    EXPECT_EQ(CString(cluster[1].payload, 0), "/vol/vol1/lun1");
    EXPECT_EQ(cluster[2].type, 0x11);
    // The place of the volume name depends on the mode: payload offset 16 for a cluster, 4 for the
    // filer below. The check at 4 makes sure the cluster reply does not carry the name in the
    // filer's place as well.
    EXPECT_EQ(CString(cluster[2].payload, 16), "vol1"); // +20 of the descriptor
    EXPECT_NE(CString(cluster[2].payload, 4), "vol1");

    // Replaces the host name that the reply reports. The key is in upper case while the system is
    // called fas1, so case is ignored here too.
    world.hostDevices.inquiryNames["FAS1"] = "fas1-a";
    ASSERT_TRUE(sim::VendorInquiry(world, sim::HostDevicesOfLun(world, "fas1", "/vol/vol7/lun0")[0],
                                   reply, error));
    std::vector<Descriptor> sevenMode = Descriptors(reply);
    ASSERT_EQ(sevenMode.size(), 3u);
    EXPECT_EQ(CString(sevenMode[0].payload, 0), "fas1-a");
    EXPECT_EQ(CString(sevenMode[2].payload, 4), "vol7"); // +8 of the descriptor
}

TEST_F(HostDevicesTest, DevicesThatDoNotAnswer) {
    sim::AddForeignDisk(world, "/dev/sda", "ATA", "Disk", "S1");
    sim::AddNonScsiDevice(world, "/dev/loop0");
    std::vector<std::uint8_t> data;
    std::string error;
    // A foreign disk answers the standard inquiry but not the vendor one. The loop device and a
    // name that does not exist answer neither.
    EXPECT_TRUE(sim::StandardInquiry(world, "/dev/sda", data, error));
    EXPECT_EQ(std::string(data.begin() + 8, data.begin() + 16), "ATA     ");
    EXPECT_FALSE(sim::VendorInquiry(world, "/dev/sda", data, error));
    EXPECT_FALSE(sim::StandardInquiry(world, "/dev/loop0", data, error));
    EXPECT_FALSE(sim::StandardInquiry(world, "/dev/sdz", data, error));
    EXPECT_FALSE(error.empty());
}

} // namespace

// The device tree: opening the machine's devices with and without retries, their SCSI
// interface, and the commands it answers.
#include "devicetree/KdDeviceTree.h"

#include "sim/Builder.h"
#include "sim/Faults.h"
#include "sim/HostDevices.h"
#include "sim/World.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// A standard INQUIRY: opcode 0x12, byte 1 clear so that no vital product data page is asked for,
// and 0xFF in byte 4, which allows a reply of up to 255 bytes.
const unsigned char kInquiry[6] = {0x12, 0x00, 0x00, 0x00, 0xFF, 0x00};
const unsigned char kVendor[10] = {0xC0, 0x00, 0x01, 0x0A, 0x98, 0x0A, 0x00, 0x10, 0x00, 0x00};

class DeviceTreeTest : public ::testing::Test {
  protected:
    // The order matters. The initiator must be known before the refresh, because only LUNs mapped
    // to the machine's initiators become devices, and the foreign disk takes /dev/sda first. The
    // mapped LUN then shows up as /dev/sdb, the name held in kLun.
    void SetUp() override {
        sim::Builder()
            .Cluster("cluster1")
            .Vserver("svm1")
            .Volume("vol1")
            .Lun("lun1")
            .Igroup("ig1", "iscsi", "linux", {"iqn.host"})
            .Map("ig1", 0);
        sim::AddHostInitiator(world, "iqn.host", sim::InitiatorProtocol::Iscsi);
        sim::AddForeignDisk(world, "/dev/sda", "ATA", "Disk", "S1");
        sim::AddNonScsiDevice(world, "/dev/loop0");
        sim::RefreshHostDevices(world);
        // A fatal failure in SetUp keeps the test body from running, so the tests can dereference
        // what FindHostDevice returns for kLun.
        ASSERT_NE(sim::FindHostDevice(world, kLun), nullptr);
    }

    // Opens the device and asks it for its SCSI interface by name. The result is empty when the
    // device does not open, and the error stays behind in the local variable. The device handle is
    // local too, so a caller uses the interface after that handle has gone.
    SP<KdDeviceScsiIface> Scsi(const std::string &path) {
        CUxError error;
        SP<KdDevice> device = KdDeviceTree::getDeviceCheckNoRetry(path, error);
        if (!device)
            return SP<KdDeviceScsiIface>();
        SP<KdDeviceIface> iface = device->getInterface("KdDeviceScsiIface");
        return SP<KdDeviceScsiIface>(dynamic_cast<KdDeviceScsiIface *>(iface.get()));
    }

    // Fills in the arguments that the tests do not vary. The result is the number of bytes in the
    // reply, or -1 with the reason in error.
    int Send(KdDeviceScsiIface &scsi, const unsigned char *cdb, int length, unsigned char *data,
             int size, CUxError &error) {
        return scsi.sendScsiCommand(cdb, length, data, size, 0, 1, nullptr, 0, 10, error);
    }

    const char *const kLun = "/dev/sdb";
    sim::World &world = sim::TheWorld();
};

TEST_F(DeviceTreeTest, NoRetryFormTriesOnce) {
    // One failure is used up by the first open, so the second call below succeeds without further
    // setup.
    sim::FindHostDevice(world, kLun)->openFailures = 1;
    CUxError error;
    EXPECT_TRUE(KdDeviceTree::getDeviceCheckNoRetry(kLun, error).isNull());
    EXPECT_NE(error.AsString().find("not ready"), std::string::npos);
    EXPECT_EQ(world.hostDevices.opens, 1);
    EXPECT_EQ(world.clock.sleeps, 0);
    EXPECT_FALSE(KdDeviceTree::getDeviceCheckNoRetry(kLun, error).isNull());
    // The same error object held "not ready" a moment ago, so a successful open has to clear it.
    EXPECT_FALSE(error.IsError());
}

TEST_F(DeviceTreeTest, RetryFormWaitsOnTheWorldsClock) {
    // Opens 1 and 2 fail and are each followed by a pause, and open 3 succeeds: three opens, two
    // pauses.
    sim::FindHostDevice(world, kLun)->openFailures = 2;
    CUxError error;
    SP<KdDevice> device = KdDeviceTree::getDevice(kLun, error);
    ASSERT_FALSE(device.isNull());
    EXPECT_EQ(device->getPath(), kLun);
    EXPECT_EQ(world.hostDevices.opens, 3);
    // Sleeps are counted by their length, so this checks how long the pauses were as well as how
    // many there were.
    EXPECT_EQ(world.clock.sleepsByMs[KdDeviceTree::kRetryPauseMs], 2);

    // The number only has to exceed kOpenAttempts, so that the call runs out of attempts. The
    // count of opens carries on from the 3 above.
    sim::FindHostDevice(world, kLun)->openFailures = 100;
    EXPECT_TRUE(KdDeviceTree::getDevice(kLun, error).isNull());
    EXPECT_EQ(world.hostDevices.opens, 3 + KdDeviceTree::kOpenAttempts);
}

TEST_F(DeviceTreeTest, MissingDeviceAndFaultsGiveNoDevice) {
    CUxError error;
    EXPECT_TRUE(KdDeviceTree::getDeviceCheckNoRetry("/dev/sdq", error).isNull());
    EXPECT_TRUE(error.IsError());
    // The injected text must come back as the whole error, with nothing added around it.
    sim::FailNext("getDevice", 5, "bus reset", kLun);
    EXPECT_TRUE(KdDeviceTree::getDeviceCheckNoRetry(kLun, error).isNull());
    EXPECT_EQ(error.AsString(), "bus reset");
}

TEST_F(DeviceTreeTest, DeviceToldToThrowRaisesKdException) {
    sim::FindHostDevice(world, kLun)->throwOnOpen = true;
    CUxError error;
    EXPECT_THROW(KdDeviceTree::getDevice(kLun, error), KdException);
    // The exception must not leave a half-opened device behind.
    EXPECT_EQ(world.hostDevices.liveDevices, 0);
}

TEST_F(DeviceTreeTest, ScsiInterfaceOnlyForScsiDisks) {
    CUxError error;
    SP<KdDevice> loop = KdDeviceTree::getDeviceCheckNoRetry("/dev/loop0", error);
    ASSERT_FALSE(loop.isNull());
    // A device that opens but lacks the interface answers with an empty pointer, and so does a
    // disk asked for a name it does not offer.
    EXPECT_TRUE(loop->getInterface("KdDeviceScsiIface").isNull());
    SP<KdDevice> disk = KdDeviceTree::getDeviceCheckNoRetry("/dev/sda", error);
    EXPECT_TRUE(disk->getInterface("KdDeviceBlockIface").isNull());
    SP<KdDeviceIface> iface = disk->getInterface("KdDeviceScsiIface");
    ASSERT_FALSE(iface.isNull());
    EXPECT_STREQ(iface->getName(), "KdDeviceScsiIface");
    // The two devices are loop and disk. The two refused requests created no interface, so only
    // iface counts.
    EXPECT_EQ(world.hostDevices.liveDevices, 2);
    EXPECT_EQ(world.hostDevices.liveInterfaces, 1);
    loop.reset();
    disk.reset();
    // The interface is let go after its device, and both counts must still come down to zero.
    iface.reset();
    EXPECT_EQ(world.hostDevices.liveDevices, 0);
    EXPECT_EQ(world.hostDevices.liveInterfaces, 0);
}

TEST_F(DeviceTreeTest, InquiryHonoursTheAllocationLength) {
    SP<KdDeviceScsiIface> scsi = Scsi(kLun);
    ASSERT_FALSE(scsi.isNull());
    unsigned char data[256];
    // The fill value shows which bytes a command wrote: a byte that still reads 0xEE was left
    // alone.
    std::memset(data, 0xEE, sizeof data);
    // Byte 4 allows 0x10, that is 16 bytes, far less than the buffer holds.
    const unsigned char shortInquiry[6] = {0x12, 0x00, 0x00, 0x00, 0x10, 0x00};
    CUxError error;
    EXPECT_EQ(Send(*scsi, shortInquiry, 6, data, sizeof data, error), 16);
    EXPECT_EQ(std::string(reinterpret_cast<char *>(data + 8), 8), "NETAPP  ");
    EXPECT_EQ(data[16], 0xEE);
    // Now the buffer size is the smaller limit: the command allows 255 bytes but the caller offers
    // 40. Byte 40 still holds the fill value, since the first reply ended at byte 15.
    EXPECT_EQ(Send(*scsi, kInquiry, 6, data, 40, error), 40);
    EXPECT_EQ(data[40], 0xEE);
}

TEST_F(DeviceTreeTest, VendorCommandOnlyForLuns) {
    unsigned char data[4096];
    CUxError error;
    SP<KdDeviceScsiIface> lun = Scsi(kLun);
    // The descriptors start after an 8-byte header, so a longer reply has something in it beyond
    // the header.
    EXPECT_GT(Send(*lun, kVendor, 10, data, sizeof data, error), 8);
    EXPECT_EQ(data[8], 0x00); // the host-name descriptor first
    SP<KdDeviceScsiIface> disk = Scsi("/dev/sda");
    EXPECT_EQ(Send(*disk, kVendor, 10, data, sizeof data, error), -1);
    EXPECT_TRUE(error.IsError());
}

TEST_F(DeviceTreeTest, OtherCommandsAreRefused) {
    SP<KdDeviceScsiIface> scsi = Scsi(kLun);
    unsigned char data[4096];
    CUxError error;
    // Bit 0 of byte 1 asks for a vital product data page, here 0x80, instead of the standard data.
    const unsigned char vpdPage[6] = {0x12, 0x01, 0x80, 0x00, 0xFF, 0x00};
    // Differs from kVendor only in byte 2, so the opcode 0xC0 alone is not enough to be answered.
    const unsigned char otherVendor[10] = {0xC0, 0x00, 0x02, 0x0A, 0x98,
                                           0x0A, 0x00, 0x10, 0x00, 0x00};
    const unsigned char readCapacity[10] = {0x25, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    EXPECT_EQ(Send(*scsi, vpdPage, 6, data, sizeof data, error), -1);
    EXPECT_EQ(Send(*scsi, otherVendor, 10, data, sizeof data, error), -1);
    EXPECT_EQ(Send(*scsi, readCapacity, 10, data, sizeof data, error), -1);
    // The length has to fit the command too: these are the bytes of a good INQUIRY, passed with a
    // length of 7. The next call has the right length but no buffer for the reply.
    EXPECT_EQ(Send(*scsi, kInquiry, 7, data, sizeof data, error), -1);
    EXPECT_EQ(Send(*scsi, kInquiry, 6, nullptr, 0, error), -1);
    EXPECT_EQ(error.AsString(), "Invalid SCSI command for [/dev/sdb]");
}

TEST_F(DeviceTreeTest, CommandsAreRecordedAndCanBeFailed) {
    SP<KdDeviceScsiIface> scsi = Scsi(kLun);
    unsigned char data[4096];
    CUxError error;
    sim::FailNext("sendScsiCommand", 5, "medium error", kLun);
    EXPECT_EQ(Send(*scsi, kInquiry, 6, data, sizeof data, error), -1);
    EXPECT_EQ(error.AsString(), "medium error");
    EXPECT_EQ(Send(*scsi, kInquiry, 6, data, sizeof data, error), 96);
    // The failed command is recorded as well, in the order sent, with its outcome.
    ASSERT_EQ(world.hostDevices.scsiCommands.size(), 2u);
    EXPECT_EQ(world.hostDevices.scsiCommands[0].device, kLun);
    EXPECT_EQ(world.hostDevices.scsiCommands[0].cdb,
              std::vector<std::uint8_t>(kInquiry, kInquiry + 6));
    EXPECT_FALSE(world.hostDevices.scsiCommands[0].succeeded);
    EXPECT_TRUE(world.hostDevices.scsiCommands[1].succeeded);
}

TEST_F(DeviceTreeTest, UnmappedLunStopsAnsweringAnOpenDevice) {
    SP<KdDeviceScsiIface> scsi = Scsi(kLun);
    {
        // The world is changed under its mutex, and the braces release it before the command goes
        // out.
        sim::Lock lock(sim::WorldMutex());
        world.arrays[0].vservers[0].volumes[0].luns.clear();
    }
    unsigned char data[4096];
    CUxError error;
    // No refresh has run, so the device is still listed and open. The command fails because the
    // LUN is looked up again when it is sent.
    EXPECT_EQ(Send(*scsi, kInquiry, 6, data, sizeof data, error), -1);
    EXPECT_NE(error.AsString().find("gone"), std::string::npos);
}

} // namespace

// The identification entry points end to end: host items, the machine's devices and the
// arrays behind them.
#include "identify/IdentifyEntryPoints.h"

#include "devices_test_world.h"
#include "hostsim/OSUtil.h"
#include "hostsim/SnapItem.h"
#include "sim/HostDevices.h"
#include "sim/World.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using devicetest::CommandsSent;
using devicetest::DeviceOf;

const char *const kVpdTag = "KDSnapEngineNetApp::kdso_processVPDInfo";

// Builds a simulated set of devices and arrays, lets a test add host items and runs them through
// one identification call. The order of the Item calls is the order in which the entry point sees
// the items.
class IdentifyEntryPoints : public ::testing::Test {
  protected:
    void SetUp() override { devicetest::BuildDeviceWorld(); }

    // An item for the device whose host read its INQUIRY data (when the device has any).
    hostsim::SnapItem &Item(const std::string &device) {
        // Each item is allocated separately, so the returned reference stays valid when a later
        // call makes the vector grow.
        items_.push_back(std::make_unique<hostsim::SnapItem>());
        hostsim::SnapItem &item = *items_.back();
        std::vector<std::uint8_t> data;
        std::string error;
        const bool scsi = sim::StandardInquiry(sim::TheWorld(), device, data, error);
        // Brings the data to a fixed 256 bytes, padded with zeros. It is stored only when the
        // device answered, so other sources leave the item without INQUIRY data.
        data.resize(256, 0);
        item.Update([&](hostsim::ItemData &d) {
            d.sourceDevice = device;
            // A start value that the call does not set itself in these tests; an item that still
            // has 99 afterwards was never processed.
            d.status = 99;
            if (scsi)
                d.inquiry[0].assign(data.begin(), data.end());
        });
        return item;
    }

    // Hands over plain pointers, while items_ keeps ownership. The result is 0 when all items were
    // identified; the tests below tell 1 and 2 apart.
    int Process() {
        std::vector<KDSO::SnapInfo *> items;
        for (const auto &item : items_)
            items.push_back(item.get());
        return kdso_processVPDInfo(items.data(), static_cast<std::int16_t>(items.size()), &util);
    }

    // Counts the commands run through the SDK, which is how the tests see whether an array was
    // registered on the way.
    int SdkExecutes() {
        sim::Lock lock(sim::WorldMutex());
        int count = 0;
        for (const sim::SdkCall &call : sim::TheWorld().product.sdkCalls)
            count += call.function == "UxSDKUxExecute_NOSTL";
        return count;
    }

    // The codes set on the item, without the clearing a name look-up does on its way.
    static std::vector<int> Codes(const hostsim::SnapItem &item) {
        // A code of 0 is the clearing, so it is skipped; the rest stay in the order in which they
        // were set.
        std::vector<int> codes;
        for (const hostsim::ErrorSet &error : item.Data().errors)
            if (error.code != 0)
                codes.push_back(error.code);
        return codes;
    }

    hostsim::OSUtil util{42};
    std::vector<std::unique_ptr<hostsim::SnapItem>> items_;
};

TEST(IdentifyVersion, IsOneOneZero) {
    // The start values of 7 differ from all expected numbers, so an output that is not written is
    // noticed.
    std::int16_t major = 7, minor = 7, revision = 7;
    kdso_version(&major, &minor, &revision);
    EXPECT_EQ(major, 1);
    EXPECT_EQ(minor, 1);
    EXPECT_EQ(revision, 0);
    // Null outputs are accepted and simply not written.
    kdso_version(nullptr, nullptr, nullptr);
}

TEST_F(IdentifyEntryPoints, IsSupportedByDeviceType) {
    const std::string lun = DeviceOf("svm1", "/vol/vol1/lun1");
    // With 1 as the second argument the answer is 1 and no INQUIRY is sent to the device. With 2
    // the device itself is judged: 0 for the LUN and for the NFS description, 2 for a disk of
    // another kind and for a null name.
    EXPECT_EQ(kdso_isSupported(lun.c_str(), 1, &util, nullptr, 0), 1);
    EXPECT_EQ(CommandsSent(0x12), 0);
    EXPECT_EQ(kdso_isSupported(lun.c_str(), 2, &util, nullptr, 0), 0);
    EXPECT_EQ(kdso_isSupported("/dev/sda", 2, &util, nullptr, 0), 2);
    EXPECT_EQ(
        kdso_isSupported("{lunuuid:/vol/v/q,type:nfs,targethostname:svm1}", 2, &util, nullptr, 0),
        0);
    EXPECT_EQ(kdso_isSupported(nullptr, 2, &util, nullptr, 0), 2);
}

TEST_F(IdentifyEntryPoints, EveryLunIdentified) {
    const std::string svm1 = DeviceOf("svm1", "/vol/vol1/lun1");
    hostsim::SnapItem &a = Item(svm1);
    hostsim::SnapItem &b = Item(DeviceOf("fas1", "/vol/vol1/lun0"));
    // The third item names the same LUN as the first, but through its multipath device, and must
    // lead to the same path.
    hostsim::SnapItem &c = Item(sim::FindHostDevice(sim::TheWorld(), svm1)->multipathName);
    EXPECT_EQ(Process(), 0);
    for (hostsim::SnapItem *item : {&a, &b, &c}) {
        const hostsim::ItemData data = item->Data();
        EXPECT_EQ(data.status, 2);
        EXPECT_EQ(data.groupId, 0u);
        EXPECT_TRUE(Codes(*item).empty());
        EXPECT_FALSE(data.arrayNamesSet.empty());
    }
    EXPECT_EQ(a.Data().filerName, "svm1");
    EXPECT_EQ(a.Data().lunPath, "/vol/vol1/lun1");
    EXPECT_EQ(a.Data().volumeName, "vol1");
    EXPECT_EQ(b.Data().filerName, "fas1");
    EXPECT_EQ(b.Data().lunPath, "/vol/vol1/lun0");
    EXPECT_EQ(c.Data().lunPath, "/vol/vol1/lun1");
    EXPECT_EQ(CommandsSent(0x12), 0); // the host's INQUIRY data is used
    // Both arrays are already known, so no command has to be run to register one.
    EXPECT_EQ(SdkExecutes(), 0);
}

TEST_F(IdentifyEntryPoints, StopsAtTheFirstDeviceThatIsNotNetApp) {
    hostsim::SnapItem &a = Item(DeviceOf("svm1", "/vol/vol1/lun1"));
    hostsim::SnapItem &b = Item("/dev/sda");
    hostsim::SnapItem &c = Item(DeviceOf("fas1", "/vol/vol1/lun0"));
    // The result 2 stands for a device that does not belong to a known array, as opposed to 1 for
    // other failures. The item before it keeps its results.
    EXPECT_EQ(Process(), 2);
    EXPECT_EQ(a.Data().lunPath, "/vol/vol1/lun1");
    const std::string message =
        "[/dev/sda] is not a NetApp device OR the NetApp filer credentials haven't been entered "
        "OR the NetApp filer credential have been entered incorrectly. Please check the "
        "subclient content/NetApp filer credentials.";
    // Status 2 is also what identified items get, so the status alone does not show a failure; the
    // error code and the return value do.
    EXPECT_EQ(b.Status(), 2);
    EXPECT_EQ(b.ErrorCode(), 60514);
    EXPECT_EQ(b.ErrorText(), message);
    ASSERT_EQ(b.Reports().size(), 1u);
    EXPECT_EQ(b.Reports()[0].level, 1);
    EXPECT_EQ(b.Reports()[0].text, message);
    // The item after the failure is not touched at all.
    EXPECT_EQ(c.Status(), 99);
    EXPECT_TRUE(c.Data().statusHistory.empty());
    EXPECT_EQ(c.Script().Calls(hostsim::Op::GetSourceDevice), 0);
}

TEST_F(IdentifyEntryPoints, CodeSetByTheVmwareRouteIsKept) {
    // This source is a description in braces and not a device path, so the item gets no INQUIRY
    // data and is resolved from the text.
    hostsim::SnapItem &item =
        Item("{lunuuid:0200000000600a0980383030533453417a58535a4a,targetidentifier:iqn.1992-08."
             "com.netapp:sn.none,type:iscsi,targethostname:10.9.9.9,qmktype:vmware,vendor:netapp}");
    hostsim::SnapItem &next = Item(DeviceOf("svm1", "/vol/vol1/lun1"));
    EXPECT_EQ(Process(), 1);
    // The more exact code is already on the item, so the general 60514 must not be set over it.
    // The result is 1, not 2, and the next item stays untouched.
    EXPECT_EQ(Codes(item), std::vector<int>{62005});
    EXPECT_EQ(next.Status(), 99);
}

TEST_F(IdentifyEntryPoints, UnregisteredVserverIsRegisteredOnce) {
    hostsim::SnapItem &a = Item(DeviceOf("svm2", "/vol/vol2/lun2"));
    hostsim::SnapItem &b = Item(DeviceOf("svm1", "/vol/vol1/lun1"));
    EXPECT_EQ(Process(), 0);
    EXPECT_EQ(a.Data().filerName, "svm2-data");
    // Identified, and the first message stays on the item.
    EXPECT_EQ(Codes(a), std::vector<int>{62005});
    EXPECT_EQ(a.ErrorCode(), 62005);
    EXPECT_EQ(a.ErrorText(),
              std::string(kVpdTag) +
                  ": Error:Unable to set the login credentials for array [svm2-data]. If the sub "
                  "client contents are LUNs which is from a vfiler/vserver, the corresponding "
                  "\t\t\tvfiler/vserver would be added automatically else please make sure the "
                  "array information has been entered for device [" +
                  DeviceOf("svm2", "/vol/vol2/lun2") + "] in the DB using array management.");
    EXPECT_TRUE(Codes(b).empty());
    EXPECT_EQ(b.Data().lunPath, "/vol/vol1/lun1");
    // Only svm2 had to be registered; svm1 was known and adds no command.
    EXPECT_EQ(SdkExecutes(), 1);
}

TEST_F(IdentifyEntryPoints, FailedRegistrationStopsTheCall) {
    {
        sim::Lock lock(sim::WorldMutex());
        // Has to be set before Item is called, since Item copies the INQUIRY data at that moment.
        // The device then reports an array name that cannot be registered.
        sim::TheWorld().hostDevices.inquiryNames["fas1"] = "ghost";
    }
    hostsim::SnapItem &a = Item(DeviceOf("fas1", "/vol/vol1/lun0"));
    hostsim::SnapItem &b = Item(DeviceOf("svm1", "/vol/vol1/lun1"));
    EXPECT_EQ(Process(), 1);
    // The first code comes from the missing login, the second from the failed registration.
    // ErrorText gives the later message, and each of the two also makes a report.
    EXPECT_EQ(Codes(a), (std::vector<int>{62005, 62005}));
    EXPECT_EQ(a.ErrorText(),
              std::string(kVpdTag) + ": Error:Unable to add the array [ghost] in array management");
    ASSERT_EQ(a.Reports().size(), 2u);
    EXPECT_EQ(a.Reports()[1].level, 2);
    EXPECT_EQ(b.Status(), 99);
}

TEST_F(IdentifyEntryPoints, UnreadableSourceDeviceStops) {
    hostsim::SnapItem &a = Item(DeviceOf("svm1", "/vol/vol1/lun1"));
    // Always makes each attempt fail, so a retry would not help either.
    a.Script().Always(hostsim::Op::GetSourceDevice, hostsim::Answer::Fail());
    EXPECT_EQ(Process(), 1);
    EXPECT_EQ(a.Status(), 2);
    // Without a device name nothing is set as an error on the item, not even a clearing; the log
    // line is the only trace besides the status and the result.
    EXPECT_TRUE(a.Data().errors.empty());
    ASSERT_EQ(a.Logs().size(), 1u);
    EXPECT_EQ(a.Logs()[0].level, 2);
    EXPECT_EQ(a.Logs()[0].text, "Error:Unable to get the src device to be processed");
}

TEST_F(IdentifyEntryPoints, LongSourceDeviceNameIsReadInFull) {
    hostsim::SnapItem &a = Item(DeviceOf("svm1", "/vol/vol1/lun1"));
    // Only the first answer is scripted: it asks for 5000 bytes. The second call, with a larger
    // buffer, is answered normally, which makes the 2 calls counted below.
    a.Script().Push(hostsim::Op::GetSourceDevice, hostsim::Answer::TooSmall(5000));
    EXPECT_EQ(Process(), 0);
    EXPECT_EQ(a.Script().Calls(hostsim::Op::GetSourceDevice), 2);
}

TEST_F(IdentifyEntryPoints, NoItemsMeansNoneIdentified) {
    hostsim::SnapItem &a = Item(DeviceOf("svm1", "/vol/vol1/lun1"));
    KDSO::SnapInfo *items[] = {&a};
    // A count of 0, a negative count and a null list all give 1, not 0, so an empty call is never
    // taken for success. The item is valid, yet its source device is not even asked for.
    EXPECT_EQ(kdso_processVPDInfo(items, 0, &util), 1);
    EXPECT_EQ(kdso_processVPDInfo(items, -1, &util), 1);
    EXPECT_EQ(kdso_processVPDInfo(nullptr, 1, &util), 1);
    EXPECT_EQ(a.Status(), 99);
    EXPECT_EQ(a.Script().Calls(hostsim::Op::GetSourceDevice), 0);
}

} // namespace

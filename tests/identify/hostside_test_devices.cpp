// getDeviceList, getDeviceListV2, GetLocalDeviceforLun and DumpOSDevices.
#include "hostside_test_support.h"

#include "devices_test_world.h"

#include "hostsim/LogWriter.h"
#include "identify/HostDevices.h"
#include "identify/HostInitiators.h"
#include "kd/KDPlatformInfo.h"
#include "kd/KdThread.h"
#include "sim/Builder.h"

namespace {

using hostside::Names;
using hostsim::Answer;
using hostsim::Op;

class DeviceList : public hostside::HostSideTest {
  protected:
    // Returns a copy taken under the lock, so the assertions can read it after the mutex is
    // released.
    sim::Clock Clock() {
        sim::Lock lock(sim::WorldMutex());
        return sim::TheWorld().clock;
    }
};

// A separator ends an item instead of standing between two: "sdb|sdc|" gives two names with no
// empty third, while "|" gives one empty name and "sdb||sdc" keeps the empty one in the middle.
TEST_F(DeviceList, ReplyIsSplitAtEverySeparator) {
    const std::pair<std::string, Names> cases[] = {
        {"sdb|sdc|", {"sdb", "sdc"}},
        {"sdb||sdc", {"sdb", "", "sdc"}},
        {"", {}},
        {"|", {""}},
        {"/dev/mapper/3600a0980aa", {"/dev/mapper/3600a0980aa"}},
    };
    for (const auto &c : cases) {
        util.Script().Push(Op::getDeviceList, Answer::Text(c.first));
        // The stale entry shows that the list is replaced, also when the reply is empty.
        Names devices{"stale"};
        ASSERT_TRUE(getDeviceList(devices, &util, "client1", "NetApp")) << c.first;
        EXPECT_EQ(c.second, devices) << c.first;
    }
    // An empty reply counts as an answer: had it been retried, there would be a pause here.
    EXPECT_EQ(0, Clock().sleeps);
}

// The pause lies between attempts and none follows the last: 20 attempts leave 19 gaps of 5000 ms,
// or 95 seconds on the simulated clock.
TEST_F(DeviceList, HostThatNeverAnswersCostsTwentyAttemptsAndNineteenPauses) {
    util.Script().Always(Op::getDeviceList, Answer::Fail(-1));
    Names devices;
    EXPECT_FALSE(getDeviceList(devices, &util, "client1", "NetApp"));
    EXPECT_EQ(20, util.Script().Calls(Op::getDeviceList));
    const sim::Clock clock = Clock();
    EXPECT_EQ(19, clock.sleeps);
    EXPECT_EQ(19, clock.sleepsByMs.at(5000));
}

TEST_F(DeviceList, GrownBufferServesTheAttemptAndTheNext) {
    // The name is 12 + 5000 = 5012 characters long, so it fits the 6000 that the scripted host
    // asks for.
    const std::string longName = "/dev/mapper/" + std::string(5000, 'x');
    util.Script().Push(Op::getDeviceList, Answer::TooSmall(6000), 2);
    util.Script().Push(Op::getDeviceList, Answer::Text(longName));
    Names devices;
    ASSERT_TRUE(getDeviceList(devices, &util, "client1", "NetApp"));
    EXPECT_EQ((Names{longName}), devices);
    EXPECT_EQ(3, util.Script().Calls(Op::getDeviceList)) << "three calls in one attempt";
    EXPECT_EQ(0, Clock().sleeps);

    // Only the call counter restarts. The clock runs on, but it stood at 0 sleeps, so the single
    // sleep below belongs to this second part.
    util.Script().ResetCalls();
    // Three refusals use up the first attempt's three calls. After one pause the second attempt
    // gets the name on its first call, which makes four calls in all.
    util.Script().Push(Op::getDeviceList, Answer::TooSmall(6000), 3);
    util.Script().Push(Op::getDeviceList, Answer::Text(longName));
    ASSERT_TRUE(getDeviceList(devices, &util, "client1", "NetApp"));
    EXPECT_EQ(4, util.Script().Calls(Op::getDeviceList));
    EXPECT_EQ(1, Clock().sleeps) << "still too small after three calls is a failed attempt";
}

class DeviceNames : public hostside::HostSideTest {
  protected:
    // The level is set through a free function and not through the fixture, so it is put back to 0
    // lest a test's -1 silence the writer for the tests after it.
    void TearDown() override { hostsim::SetLogWriterLevel(0); }

    // Matches tag and full text, so a line with the same words from another source is not counted.
    int WriterLines(const std::string &text) {
        int found = 0;
        for (const kdlog::Line &line : kdlog::Captured())
            if (line.tag == hostsim::kLogWriterTag && line.text == text)
                ++found;
        return found;
    }
};

TEST_F(DeviceNames, ListIsTheHostsOwnAndItsCountGoesToTheSharedWriter) {
    util.Script().Push(Op::getDeviceNames, Answer::Text("/dev/sdb|/dev/sdc"));
    const std::string host = "{vcname:vc1,esxname:esx1,password:Esx-Pass-77}";
    Names devices{"stale"};
    ASSERT_TRUE(getDeviceListV2(devices, &util, host, "NetApp"));
    EXPECT_EQ((Names{"/dev/sdb", "/dev/sdc"}), devices);
    EXPECT_EQ(1, devicetest::CountLoggedContaining("Devices count[2]."));
    EXPECT_FALSE(hostside::AnyLogContains("Esx-Pass-77"));

    // At level -1 the call still succeeds, but its count line no longer reaches the log.
    hostsim::SetLogWriterLevel(-1);
    ASSERT_TRUE(getDeviceListV2(devices, &util, "client1", "NetApp"));
    EXPECT_EQ(0, WriterLines("HostIdentifier[client1], Devices count[0]."));
}

// Unlike getDeviceList, a failure here is not retried: one call is made, and the caller's list
// keeps its old content. The null object is refused without another call, so the count stays at 1.
TEST_F(DeviceNames, FailureOrNoUtilityObjectGivesFalse) {
    util.Script().Push(Op::getDeviceNames, Answer::Fail());
    Names devices{"kept"};
    EXPECT_FALSE(getDeviceListV2(devices, &util, "client1", "NetApp"));
    EXPECT_EQ((Names{"kept"}), devices);
    EXPECT_FALSE(getDeviceListV2(devices, nullptr, "client1", "NetApp"));
    EXPECT_EQ(1, util.Script().Calls(Op::getDeviceNames));
}

// Two LUNs of svm1 mapped to the machine, each seen as one multipath device.
class LocalDevice : public hostside::HostSideTest {
  protected:
    // The initiator name must equal the one in the igroup, and the refresh must come last, since a
    // mapped LUN becomes a device only when the bus is refreshed.
    void SetUp() override {
        hostside::BuildCluster()
            .Lif("svm1-iscsi", "10.1.1.3", sim::Role::Iscsi)
            .Igroup("ig1", "iscsi", "linux", {"iqn.h:client1"})
            .Volume("vol1")
            .Lun("lun1")
            .Map("ig1", 0)
            .Lun("lun2")
            .Map("ig1", 1);
        sim::AddHostInitiator(sim::TheWorld(), "iqn.h:client1", sim::InitiatorProtocol::Iscsi);
        refreshSystemBus(&util, {}, {}, "client1");
    }

    // Clears found so that a match from an earlier look-up cannot satisfy the next assertion. The
    // devices list is passed both ways: when empty it is filled from the host, otherwise it is
    // used as given.
    bool Find(const std::string &fileServer, const std::string &lunPath, Names &devices) {
        found.clear();
        return GetLocalDeviceforLun(found, &util, 77, devices, "client1", fileServer, lunPath,
                                    "vol1");
    }

    // Takes the expected name from the world itself: the first device node of the LUN leads to its
    // multipath name, which is the form the look-up returns. The node is read under the lock
    // because FindHostDevice hands out a pointer into shared state.
    std::string DeviceOf(const std::string &lunPath) {
        const Names names = sim::HostDevicesOfLun(sim::TheWorld(), "svm1", lunPath);
        sim::Lock lock(sim::WorldMutex());
        return names.empty() ? std::string()
                             : sim::FindHostDevice(sim::TheWorld(), names[0])->multipathName;
    }

    std::string found;
};

TEST_F(LocalDevice, DeviceOfTheLunIsFoundByNameOrAddressAndExactPath) {
    Names devices;
    ASSERT_TRUE(Find("svm1", "/vol/vol1/lun2", devices));
    EXPECT_EQ(DeviceOf("/vol/vol1/lun2"), found);
    EXPECT_EQ(2u, devices.size()) << "the list is filled for the next look-up";

    ASSERT_TRUE(Find("10.1.1.3", "/vol/vol1/lun1", devices)) << "the vserver's address";
    EXPECT_EQ(DeviceOf("/vol/vol1/lun1"), found);

    // Paths are compared with regard to case, so LUN1 does not match lun1.
    EXPECT_FALSE(Find("svm1", "/vol/vol1/LUN1", devices));
    EXPECT_FALSE(Find("svm2", "/vol/vol1/lun1", devices));
    // Four look-ups cost one host call: the first fills the list and the other three reuse it, the
    // two failing ones included.
    EXPECT_EQ(1, util.Script().Calls(Op::getDeviceList));
}

// The reverse of the look-up by address: here the device reports the address and the caller gives
// the name, so the two have to be resolved to the same vserver.
TEST_F(LocalDevice, ArrayReportedByAddressMatchesItsHostName) {
    {
        sim::Lock lock(sim::WorldMutex());
        sim::TheWorld().hostDevices.inquiryNames["svm1"] = "10.1.1.3";
    }
    Names devices;
    ASSERT_TRUE(Find("svm1", "/vol/vol1/lun1", devices));
    EXPECT_EQ(DeviceOf("/vol/vol1/lun1"), found);
}

TEST_F(LocalDevice, GivenListIsUsedWithoutAskingOrDumping) {
    // Dumping is switched on, so the empty process history below is due to the given list and not
    // to the setting.
    kdsettings::SetAgentInt("nNetAppDumpOSDevices", 1);
    Names devices{DeviceOf("/vol/vol1/lun1")};
    ASSERT_TRUE(Find("svm1", "/vol/vol1/lun1", devices));
    EXPECT_EQ(0, util.Script().Calls(Op::getDeviceList));
    EXPECT_TRUE(kdprocess::History().empty());

    // An empty list makes the function ask the host again. The dump follows even though lun3 does
    // not exist and the look-up fails.
    devices.clear();
    EXPECT_FALSE(Find("svm1", "/vol/vol1/lun3", devices));
    EXPECT_EQ(1u, kdprocess::History().size()) << "a fresh list is dumped";
}

// Each call lacks one thing: the host identifier, the utility object, the volume name. All are
// turned down before the host is asked for its devices.
TEST_F(LocalDevice, RefusesIncompleteRequests) {
    Names devices;
    EXPECT_FALSE(
        GetLocalDeviceforLun(found, &util, 77, devices, "", "svm1", "/vol/vol1/lun1", "vol1"));
    EXPECT_FALSE(GetLocalDeviceforLun(found, nullptr, 77, devices, "client1", "svm1",
                                      "/vol/vol1/lun1", "vol1"));
    EXPECT_FALSE(
        GetLocalDeviceforLun(found, &util, 77, devices, "client1", "svm1", "/vol/vol1/lun1", ""));
    EXPECT_EQ(0, util.Script().Calls(Op::getDeviceList));
    EXPECT_TRUE(found.empty());
}

// Serves both as the key of the scripted output and as the expected history entry, so it has to
// equal the command of DumpOSDevices character for character.
const char *const kDumpCommand = "{ echo MULTIPATH -ll ; multipath -ll ; echo DMSETUP LS ; "
                                 "dmsetup ls ; echo DMSETUP TABLE ; dmsetup table ; }";

// One run of DumpOSDevices: what the setting and the process give, then the expected return value
// and whether a process is started at all.
struct DumpCase {
    const char *name;
    int setting; // 0: absent
    int exitCode;
    std::string error;
    bool result;
    bool ran;
};

// Only the value 1 starts the command; with the setting absent or 2 nothing runs and the result is
// still true. A run succeeds only with exit code 0 and nothing on standard error, so "multipath:
// not found" fails it despite exit code 0.
TEST(DumpOSDevices, RunsTheFixedCommandOnlyWhenAskedAndJudgesItsOutput) {
    const DumpCase cases[] = {
        {"setting absent", 0, 0, "", true, false},
        {"setting 2", 2, 0, "", true, false},
        {"clean run", 1, 0, "", true, true},
        {"exit code 1", 1, 1, "", false, true},
        {"text on standard error", 1, 0, "multipath: not found", false, true},
    };
    for (const DumpCase &c : cases) {
        // Settings and process history live in the world, so without this reset each case would
        // inherit the setting and the commands of the one before.
        sim::ResetWorld();
        kdlog::ClearCapture();
        if (c.setting)
            kdsettings::SetAgentInt("nNetAppDumpOSDevices", c.setting);
        kdprocess::SetOutput(kDumpCommand, c.exitCode, "mpatha (3600a0980)", c.error);
        EXPECT_EQ(c.result, DumpOSDevices(77)) << c.name;
        EXPECT_EQ(c.ran ? Names{kDumpCommand} : Names{}, kdprocess::History()) << c.name;
        // The command's output is logged only after a successful run; a failed or skipped one
        // leaves no such line.
        EXPECT_EQ(c.ran && c.result ? 1 : 0,
                  devicetest::CountLoggedContaining("mpatha (3600a0980)"))
            << c.name;
    }
}

} // namespace

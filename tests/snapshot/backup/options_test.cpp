// Volume options set before a NAS volume's snapshot: "no_i2p" off (read first) and
// "no_atime_update" on (written blindly), both best effort and both behind a setting.
#include "snapshot/backup/VolumeAccessOptions.h"

#include "hostsim/OSUtil.h"
#include "hostsim/SnapItem.h"
#include "sim/Builder.h"
#include "sim/Counters.h"
#include "sim/Faults.h"
#include "sim/Find.h"
#include "snap_test_support.h"

#include <gtest/gtest.h>
#include <optional>

namespace {

// Each test gets a fresh world with one volume per mode and one ManageONTAP object aimed at each
// system. The tests compare absolute call counts, so they depend on that fresh start and on
// arranging volumes without going through ManageONTAP.
class VolumeOptionsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        sim::ResetWorld();
        sim::Builder()
            .Cluster("cluster1")
            .Address("10.0.0.1")
            .Login("admin", "Cluster-Pass-1")
            .Vserver("svm1")
            .Login("vsadmin", "Vserver-Pass-2")
            .Lif("svm1-nfs", "10.0.1.1", sim::Role::Nfs)
            .Volume("vol1")
            .Filer("filer7")
            .Address("10.0.2.1")
            .Login("root", "Filer-Pass-3")
            .Volume("vol7");
        // The cluster-mode object signs in with the vserver's own login, not with the cluster's
        // admin login.
        Aim(cluster, "svm1", "vsadmin", "Vserver-Pass-2");
        Aim(filer, "filer7", "root", "Filer-Pass-3");
    }

    // Sets only the target and its credentials; the functions under test receive the object in
    // this state, with no separate connect step.
    static void Aim(ManageONTAP &ontap, const std::string &name, const std::string &login,
                    const std::string &password) {
        ontap.SetFileServerName(name);
        ontap.SetLogin(login);
        ontap.SetPassword(password, false);
    }

    // Writes straight into the simulated volume, so arranging a case adds nothing to the
    // SetVolumeOption count the tests check. The system and the volume must exist, because both
    // lookups are dereferenced unchecked.
    static void SetOption(const std::string &system, const std::string &volume,
                          const std::string &value) {
        sim::Lock lock(sim::WorldMutex());
        sim::FindVolume(*sim::FindSystem(sim::TheWorld(), system), volume)->options["no_i2p"] =
            value;
    }

    // Gives nullopt when the volume has no entry for the option, which keeps "not set" apart from
    // "off". The NotSet row and the skipped access-time test depend on that difference.
    static std::optional<std::string> Option(const std::string &system, const std::string &volume,
                                             const std::string &option) {
        sim::Lock lock(sim::WorldMutex());
        const sim::Volume *found =
            sim::FindVolume(*sim::FindSystem(sim::TheWorld(), system), volume);
        const auto it = found->options.find(option);
        return it == found->options.end() ? std::nullopt : std::optional<std::string>(it->second);
    }

    // The level check stands before the tag filter, so it covers every line on the item, including
    // those logged under another tag. A wrong level fails the test but does not stop it.
    std::vector<std::string> LogTexts(const std::string &tag) const {
        std::vector<std::string> texts;
        for (const hostsim::LogLine &line : item.Logs()) {
            EXPECT_EQ(line.level, 2) << line.text;
            if (line.tag == tag)
                texts.push_back(line.text);
        }
        return texts;
    }

    hostsim::SnapItem item;
    hostsim::OSUtil util{42};
    ManageONTAP cluster{42};
    ManageONTAP filer{42};
};

// One row of the table: the starting state and the planned failures first, then what must be seen.
// The counts include calls that fail, so ReadFails still has one read and WriteFails one write.
struct NoI2PCase {
    const char *name;
    std::optional<std::string> initial; // the volume's "no_i2p" (none: not set)
    const char *skipSetting;            // sSkipI2PCheck (null: absent)
    bool failRead;
    bool failWrite;
    int reads;
    int writes;
    std::optional<std::string> after;
    const char *logged; // the item's line, or null
};

// GoogleTest finds this by argument lookup and prints the row's name where it would otherwise dump
// the struct's bytes.
void PrintTo(const NoI2PCase &c, std::ostream *os) {
    *os << c.name;
}

class NoI2PTable : public VolumeOptionsTest, public ::testing::WithParamInterface<NoI2PCase> {};

TEST_P(NoI2PTable, ReadsThenTurnsOffWhatIsNotOff) {
    const NoI2PCase &c = GetParam();
    // Without an initial value the option stays out of the volume's map, so the read meets a
    // volume that has no such entry.
    if (c.initial)
        SetOption("svm1", "vol1", *c.initial);
    if (c.skipSetting)
        snaptest::SetAdditionalSetting("sSkipI2PCheck", c.skipSetting);
    // Failures have to be armed before the call under test, as they apply to calls still to come.
    if (c.failRead)
        sim::FailNext("GetVolumeOption", 52, "volume offline");
    if (c.failWrite)
        sim::FailNext("SetVolumeOption", 95, "read-only");

    // Cluster-mode callers name the volume by a path in its namespace.
    SetOffNoI2P(&util, &item, cluster, "/vol1/dir");

    EXPECT_EQ(sim::CallCount("GetVolumeOption"), c.reads);
    EXPECT_EQ(sim::CallCount("SetVolumeOption"), c.writes);
    EXPECT_EQ(Option("svm1", "vol1", "no_i2p"), c.after);
    const std::vector<std::string> logs = LogTexts("SetOffNoI2P");
    // A null text demands that nothing was logged under the tag. That holds for an option already
    // off, one not set, a failed read and a skipped check.
    if (c.logged)
        EXPECT_EQ(logs, std::vector<std::string>{c.logged});
    else
        EXPECT_TRUE(logs.empty());
    // Even the row whose write fails must leave the item without an error code or a changed
    // status.
    EXPECT_EQ(item.ErrorCode(), 0);
    EXPECT_EQ(item.Status(), 0);
}

// The comparison with "off" is case-sensitive: "Off" costs one write and ends as "off", while
// "off" costs none. The setting skips the check for "TRUE" and "yes", but "no" leaves it running.
INSTANTIATE_TEST_SUITE_P(
    Cases, NoI2PTable,
    ::testing::Values(
        NoI2PCase{"AlreadyOff", "off", nullptr, false, false, 1, 0, "off", nullptr},
        NoI2PCase{"OtherCase", "Off", nullptr, false, false, 1, 1, "off",
                  "Set no_i2p option off for volume [/vol1/dir]."},
        NoI2PCase{"On", "on", "no", false, false, 1, 1, "off",
                  "Set no_i2p option off for volume [/vol1/dir]."},
        NoI2PCase{"NotSet", std::nullopt, nullptr, false, false, 1, 0, std::nullopt, nullptr},
        NoI2PCase{"ReadFails", "on", nullptr, true, false, 1, 0, "on", nullptr},
        NoI2PCase{"WriteFails", "on", nullptr, false, true, 1, 1, "on",
                  "Failed to set no_i2p option off for volume [/vol1/dir]. Continuing"},
        NoI2PCase{"SkippedTrue", "on", "TRUE", false, false, 0, 0, "on", nullptr},
        NoI2PCase{"SkippedYes", "on", "yes", false, false, 0, 0, "on", nullptr}),
    [](const ::testing::TestParamInfo<NoI2PCase> &info) { return std::string(info.param.name); });

// The option is changed on "vol7", while "vol7-shown" appears only in the log text. The last
// argument replaces the function's own name as the log tag.
TEST_F(VolumeOptionsTest, SevenModeVolumeByNameUnderTheCallersTag) {
    SetOption("filer7", "vol7", "on");
    SetOffNoI2P(&util, &item, filer, "vol7", "vol7-shown", "Caller::Tag");
    EXPECT_EQ(Option("filer7", "vol7", "no_i2p"), std::optional<std::string>("off"));
    EXPECT_EQ(LogTexts("Caller::Tag"),
              std::vector<std::string>{"Set no_i2p option off for volume [vol7-shown]."});
}

TEST_F(VolumeOptionsTest, AccessTimeUpdateIsSetWithoutReading) {
    SetOnNoAccessTimeUpdate(&util, &item, filer, "vol7");
    EXPECT_EQ(sim::CallCount("GetVolumeOption"), 0);
    EXPECT_EQ(Option("filer7", "vol7", "no_atime_update"), std::optional<std::string>("on"));
    EXPECT_EQ(LogTexts("SetOnNoAccessTimeUpdate"),
              std::vector<std::string>{"Set 'no_atime_update' on for volume [vol7]."});
}

// The write fails because the filer has no such volume. LogTexts also checks the level, so the
// failure is logged at the same level as a success.
TEST_F(VolumeOptionsTest, AccessTimeUpdateFailureOnlyLogs) {
    SetOnNoAccessTimeUpdate(&util, &item, filer, "no-such-volume");
    EXPECT_EQ(
        LogTexts("SetOnNoAccessTimeUpdate"),
        std::vector<std::string>{
            "Could not set 'no_atime_update' option on for volume [no-such-volume]. Continuing"});
    EXPECT_EQ(item.ErrorCode(), 0);
}

// "y" is enough to skip. The option must stay absent, which shows that nothing was written, not
// even "off".
TEST_F(VolumeOptionsTest, AccessTimeUpdateSkippedBySetting) {
    snaptest::SetAdditionalSetting("sSkipNoAtimeUpdateCheck", "y");
    SetOnNoAccessTimeUpdate(&util, &item, filer, "vol7");
    EXPECT_EQ(sim::CallCount("SetVolumeOption"), 0);
    EXPECT_EQ(Option("filer7", "vol7", "no_atime_update"), std::nullopt);
}

} // namespace

/*
 * Tests the readers for the three places where settings live: additional settings reached through
 * the utility object, section-based settings, and values kept per array. Each test first stores
 * values in the simulated host and then reads them back through the function under test. A main
 * concern is what an output variable holds after a failed read, because callers rely on it for
 * their defaults.
 */
#include "host/SettingsReaders.h"
#include "HostTestSupport.h"
#include "kd/KDPlatformInfo.h"

using hostsim::Op;

namespace {

class SettingsReadersTest : public HostFixture {
  protected:
    // The base set-up resets the world, but the section-based settings have a reset of their own.
    // It runs before and after each test, so nothing stored here reaches a later test.
    void SetUp() override {
        HostFixture::SetUp();
        kdsettings::Reset();
    }
    void TearDown() override { kdsettings::Reset(); }

    static void SetAdditional(const std::string &key, const std::string &value) {
        // The product settings belong to the shared world, so they are changed under its mutex.
        // The lock ends with this function, before the reader under test runs.
        sim::Lock lock(sim::WorldMutex());
        sim::TheWorld().product.additionalSettings[key] = value;
    }
};

TEST_F(SettingsReadersTest, StringSwitchRule) {
    struct Case {
        const char *text;
        bool on;
    };
    // On means a first letter y or Y, whatever follows, or the whole word "true" in any case. So
    // "y-anything" is on, while "truex", " true" with its leading space, and "1" are off. A null
    // pointer counts as off.
    const Case cases[] = {{"Y", true},    {"yes", true},    {"y-anything", true}, {"true", true},
                          {"TrUe", true}, {"no", false},    {"n", false},         {"1", false},
                          {"", false},    {"truex", false}, {" true", false},     {nullptr, false}};
    for (const Case &c : cases)
        EXPECT_EQ(c.on, IsSettingOn(c.text)) << (c.text ? c.text : "(null)");
}

TEST_F(SettingsReadersTest, AdditionalSettingIsJudgedByTheBuffer) {
    SetAdditional("sSkipBusyCheck", "Yes");
    SetAdditional("sSkipI2PCheck", "false");
    EXPECT_TRUE(IsAdditionalSettingOn(&util, "sSkipBusyCheck"));
    EXPECT_FALSE(IsAdditionalSettingOn(&util, "sSkipI2PCheck"));
    EXPECT_FALSE(IsAdditionalSettingOn(&util, "sTestNonPersistentMount")); // absent
    // One host call per question: the result is not cached, and an absent setting is not asked for
    // twice.
    EXPECT_EQ(3, util.Script().Calls(Op::getAdditionalSetting));
}

TEST_F(SettingsReadersTest, LongAdditionalSettingIsCutToTheBuffer) {
    SetAdditional("sIgroupOstype", std::string(100, 'w'));
    std::string value;
    EXPECT_TRUE(ReadAdditionalSetting(&util, "sIgroupOstype", 64, value));
    // Of the 64 bytes, one goes to the terminating zero, so 63 characters remain. The cut text
    // still counts as success.
    EXPECT_EQ(std::string(63, 'w'), value);
    EXPECT_FALSE(ReadAdditionalSetting(&util, "missing", 4096, value));
    // A missing setting empties the string, so a default put there beforehand is lost.
    EXPECT_EQ("", value);
}

TEST_F(SettingsReadersTest, IntegerSettingsLiveUnderTheQuillmarkSection) {
    // The section name starts with a tilde, and a sub-section is joined to it with a slash:
    // "agent" reads from "~Quillmark/agent". The value under "Quillmark" without the tilde must
    // not be found.
    kdsettings::SetInt("~Quillmark", "nEnableMultiTenancy", 2);
    kdsettings::SetInt("~Quillmark/agent", "nNetappUseAllESXInitiators", 1);
    kdsettings::SetInt("Quillmark", "nWrongSection", 9);

    int value = 5;
    EXPECT_TRUE(GetRegInt(nullptr, "nEnableMultiTenancy", &value));
    EXPECT_EQ(2, value);
    EXPECT_TRUE(GetRegInt("agent", "nNetappUseAllESXInitiators", &value));
    EXPECT_EQ(1, value);

    value = 5;
    EXPECT_FALSE(GetRegInt(nullptr, "nWrongSection", &value));
    EXPECT_FALSE(GetRegInt(nullptr, "nAbsent", &value));
    // Both failed reads leave the variable alone, so a caller can set its default before the call.
    EXPECT_EQ(5, value);
}

TEST_F(SettingsReadersTest, StringSettingsUseTheSectionNameOfThePlatform) {
    kdsettings::SetString(KDPlatformInfo::getSectionName("Quillmark", nullptr), "sKey", "text");
    char buffer[64] = "";
    EXPECT_TRUE(GetRegStr(nullptr, "sKey", buffer, sizeof buffer));
    EXPECT_STREQ("text", buffer);
    EXPECT_FALSE(GetRegStr(nullptr, "sAbsent", buffer, sizeof buffer));
}

TEST_F(SettingsReadersTest, PerArrayValuesByItemAndByControlHostId) {
    sim::RegisteredArray entry = Entry("svm1", "vsadmin", "Secret-pw3", 21);
    entry.aliases = {"svm1.example.com"};
    entry.filerConfig["SMCONFIG_NAME_USE_TUNNELING"] = 1;
    entry.filerConfigString["SMCONFIG_NAME_NETAPP_METROCLUSTER_PARTNER"] = "cluster2";
    hostsim::RegisterArray(entry);
    // The item knows the array by an alias in different letter case, yet must reach the entry
    // "svm1". The calls with the utility object reach the same entry by its control host id, 21.
    item.Update([](hostsim::ItemData &d) { d.arrayName = "SVM1.example.com"; });

    int tunneling = 0;
    EXPECT_TRUE(ReadArrayConfig(&item, "SMCONFIG_NAME_USE_TUNNELING", tunneling));
    EXPECT_EQ(1, tunneling);
    std::string partner;
    EXPECT_TRUE(
        ReadArrayConfigString(&util, 21, "SMCONFIG_NAME_NETAPP_METROCLUSTER_PARTNER", partner));
    EXPECT_EQ("cluster2", partner);

    int active = 7;
    EXPECT_FALSE(ReadArrayConfig(&util, 21, "SMCONFIG_IS_MCC_PARTNER_ACTIVE_KEY", active));
    EXPECT_EQ(7, active); // the default stays
    EXPECT_TRUE(WriteArrayConfig(&util, 21, "SMCONFIG_IS_MCC_PARTNER_ACTIVE_KEY", 1));
    // Written by control host id and read back through the item, which shows that both ways lead
    // to the same stored value.
    EXPECT_TRUE(ReadArrayConfig(&item, "SMCONFIG_IS_MCC_PARTNER_ACTIVE_KEY", active));
    EXPECT_EQ(1, active);

    EXPECT_FALSE(WriteArrayConfig(&util, 99, "SMCONFIG_IS_MCC_PARTNER_ACTIVE_KEY", 1));
    EXPECT_FALSE(
        ReadArrayConfigString(&util, 99, "SMCONFIG_NAME_NETAPP_METROCLUSTER_PARTNER", partner));
    // No array has id 99, so the read fails and keeps the earlier text, unlike
    // ReadAdditionalSetting, which clears its output.
    EXPECT_EQ("cluster2", partner);
}

} // namespace

/*
 * Checks that KDPlatformInfo returns the values the kdsettings helpers store: integers, strings
 * and the host name. Each test stores a value, reads it through a KDPlatformInfo, and checks both
 * the result and the caller's variable or buffer, because a failed read must leave the caller's
 * default alone. Values stored with the SetAgent calls are read back under the section
 * "~Quillmark", so the tests rely on that exact name.
 */
#include "KdFixture.h"

#include "kd/KDPlatformInfo.h"

#include <cstring>
#include <string>

namespace {

class SettingsTest : public KdTest {};

TEST_F(SettingsTest, IntegersPresentAbsentAndUnreadableKeepTheDefault) {
    kdsettings::SetAgentInt("nEnableMultiTenancy", 2);
    kdsettings::SetAgentString("nNotANumber", "12abc");
    KDPlatformInfo info;

    int value = 5;
    EXPECT_TRUE(info.getRegInt("~Quillmark", "nEnableMultiTenancy", &value));
    EXPECT_EQ(value, 2);

    struct Absent {
        const char *section;
        const char *name;
    };
    // The cases are a name never stored, the section without its tilde, text that only begins with
    // digits, and a null section. The value goes back to 5 before each read, so a write by one
    // case cannot hide in the next.
    for (const Absent &key :
         {Absent{"~Quillmark", "nMissing"}, Absent{"Quillmark", "nEnableMultiTenancy"},
          Absent{"~Quillmark", "nNotANumber"}, Absent{nullptr, "x"}}) {
        SCOPED_TRACE(key.name);
        value = 5;
        EXPECT_FALSE(info.getRegInt(key.section, key.name, &value));
        EXPECT_EQ(value, 5);
    }
    // The key is still stored here, so the null output pointer alone causes the refusal.
    EXPECT_FALSE(info.getRegInt("~Quillmark", "nEnableMultiTenancy", nullptr));

    kdsettings::Remove("~Quillmark", "nEnableMultiTenancy");
    EXPECT_FALSE(info.getRegInt("~Quillmark", "nEnableMultiTenancy", &value));
}

TEST_F(SettingsTest, SectionNamesMeetTheIntegerSection) {
    EXPECT_EQ(KDPlatformInfo::getSectionName("Quillmark", nullptr), "~Quillmark");
    EXPECT_EQ(KDPlatformInfo::getSectionName("Quillmark", "sub"), "~Quillmark/sub");
    kdsettings::SetAgentInt("nValue", -7);
    char buffer[16];
    KDPlatformInfo info;
    // The value went in as an integer and comes out as text, so both kinds of read must reach the
    // same entry.
    ASSERT_NE(info.getString(KDPlatformInfo::getSectionName("Quillmark", nullptr).c_str(), "nValue",
                             buffer, sizeof buffer),
              0);
    EXPECT_STREQ(buffer, "-7");
}

TEST_F(SettingsTest, GetStringNeverWritesPastSize) {
    kdsettings::SetAgentString("sLong", "0123456789");
    KDPlatformInfo info;
    struct Case {
        int size;
        int result;
        const char *text;
    };
    // The size includes the terminator. The text has 10 characters, so 11 holds it all, 4 leaves
    // room for "012", and 1 for the terminator alone. A cut text still counts as success; size 0
    // fails and writes nothing.
    for (const Case &c : {Case{64, 1, "0123456789"}, Case{11, 1, "0123456789"}, Case{4, 1, "012"},
                          Case{1, 1, ""}, Case{0, 0, nullptr}}) {
        SCOPED_TRACE(c.size);
        char buffer[80];
        std::memset(buffer, '#', sizeof buffer);
        EXPECT_EQ(info.getString("~Quillmark", "sLong", buffer, c.size) != 0, c.result != 0);
        if (c.text) {
            EXPECT_STREQ(buffer, c.text);
        }
        // Each byte from the given size on must still hold the filler. For size 4 that is bytes 4
        // to 79.
        for (std::size_t i = static_cast<std::size_t>(c.size); i < sizeof buffer; ++i)
            ASSERT_EQ(buffer[i], '#') << "written at " << i;
    }
    char untouched[8] = "keep";
    EXPECT_EQ(info.getString("~Quillmark", "sMissing", untouched, sizeof untouched), 0);
    EXPECT_STREQ(untouched, "keep");
}

TEST_F(SettingsTest, HivehubHostNameComesFromTheWorld) {
    KDPlatformInfo info;
    char name[256];
    info.getHivehubHostName(name, sizeof name);
    EXPECT_STREQ(name, "commserve");
    kdsettings::SetHivehubHostName("cs.example.local");
    // Six bytes hold five characters and the terminator, hence "cs.ex".
    char small[6];
    info.getHivehubHostName(small, sizeof small);
    EXPECT_STREQ(small, "cs.ex");
}

} // namespace

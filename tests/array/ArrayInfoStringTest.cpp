#include "array/ArrayInfoString.h"

#include "ArrayTestWorld.h"
#include "host/TextEscape.h"
#include "hostsim/ArrayManagement.h"
#include "kd/EvDebug.h"

#include <gtest/gtest.h>

namespace {

// What ParseArrayInfo1 gives; the optional outs start as the caller's values below.
struct Parsed {
    std::string name, user, password;
    int controlHostId = -5;
    std::string vserver = "kept";
    int hostFlags = -6;
    int hostOption = -7;
    std::string uniqueId = "kept";
};

// Passes all four optional outs and expects success: even a text with none of the keys parses as
// true, so a test has to judge the result by the fields alone.
Parsed Parse(const std::string &text) {
    Parsed p;
    EXPECT_TRUE(ParseArrayInfo1(1, text, p.name, p.user, p.password, p.controlHostId, &p.vserver,
                                &p.hostFlags, &p.hostOption, &p.uniqueId));
    return p;
}

struct ParseCase {
    const char *what;
    const char *text;
    Parsed expected;
};

// Takes the fields by position, so a row must also spell out the start values of outs it expects
// untouched: -5, kept, -6, -7 and kept.
Parsed Fields(std::string name, std::string user, std::string password, int id, std::string vserver,
              int flags, int option, std::string uniqueId) {
    Parsed p;
    p.name = name;
    p.user = user;
    p.password = password;
    p.controlHostId = id;
    p.vserver = vserver;
    p.hostFlags = flags;
    p.hostOption = option;
    p.uniqueId = uniqueId;
    return p;
}

// A key counts only where an item starts, and arrayId only after a comma, not right behind the
// opening brace. A value stops at the first comma or closing brace, but the password runs to
// ,engineName: or, without it, to the brace. So
// hostPassword:x,hostid:99,engineName:NetApp,hostid:12 gives the password x,hostid:99 and the id
// 12. A number with no comma or brace after it reads as 0, while a text value cut off that way
// leaves its out alone.
const ParseCase kParseCases[] = {
    {"the host's layout",
     "{hostid:12,vServer:svm1,hostFlags:4,hostOption:0,uniqueId:u-1,arrayId:svm1,"
     "hostUserName:vsadmin,hostPassword:pw,engineName:NetApp}",
     Fields("svm1", "vsadmin", "pw", 12, "svm1", 4, 0, "u-1")},
    {"a password holding a comma and a brace, items read after it",
     "{vServer:v,arrayId:fs1,hostUserName:root,hostPassword:a,b}c,engineName:NetApp,hostid:12,"
     "hostFlags:4}",
     Fields("fs1", "root", "a,b}c", 12, "v", 4, -7, "kept")},
    {"a password holding hostid: does not give the control-host id",
     "{vServer:v,arrayId:fs1,hostUserName:root,hostPassword:x,hostid:99,engineName:NetApp,"
     "hostid:12}",
     Fields("fs1", "root", "x,hostid:99", 12, "v", -6, -7, "kept")},
    {"a password holding hostFlags: and hostOption: leaves them unset",
     "{vServer:v,arrayId:fs1,hostUserName:root,hostPassword:x,hostFlags:1,hostOption:2,"
     "engineName:NetApp}",
     Fields("fs1", "root", "x,hostFlags:1,hostOption:2", -5, "v", -6, -7, "kept")},
    {"a password holding vServer: and arrayId: changes neither",
     "{hostid:3,hostPassword:z,hostUserName:root,arrayId:other,vServer:evil,engineName:NetApp,"
     "arrayId:fs1}",
     Fields("fs1", "", "z,hostUserName:root,arrayId:other,vServer:evil", 3, "kept", -6, -7,
            "kept")},
    {"a key word inside another key is not that key", "{myhostid:5,xvServer:evil,arrayId:fs1}",
     Fields("fs1", "", "", -5, "kept", -6, -7, "kept")},
    {"arrayId as the first item is not read", "{arrayId:fs1,hostUserName:root}",
     Fields("", "root", "", -5, "kept", -6, -7, "kept")},
    {"missing keys leave the outs", "{engineName:NetApp}",
     Fields("", "", "", -5, "kept", -6, -7, "kept")},
    {"hostid last, closed by the brace", "{uniqueId:u,arrayId:fs1,hostid:42}",
     Fields("fs1", "", "", 42, "kept", -6, -7, "u")},
    {"hostid without an end is 0, a text without an end unchanged", "{vServer:v,hostid:42",
     Fields("", "", "", 0, "v", -6, -7, "kept")},
    {"a vserver without an end stays", "{hostid:1,vServer:abc",
     Fields("", "", "", 1, "kept", -6, -7, "kept")},
    {"an escaped comma still ends the value; \\t becomes a tab",
     "{hostid:1,arrayId:a\\,b,hostUserName:t\\tu,hostPassword:p,engineName:NetApp}",
     Fields("a", "t\tu", "p", 1, "kept", -6, -7, "kept")},
    {"a password without engineName runs to the brace", "{hostid:1,arrayId:fs1,hostPassword:p,q}",
     Fields("fs1", "", "p,q", 1, "kept", -6, -7, "kept")},
    {"numbers without digits are 0", "{hostid:abc,hostFlags:,hostOption:-2}",
     Fields("", "", "", 0, "kept", 0, -2, "kept")},
};

class ParseArrayInfoTable : public ::testing::TestWithParam<ParseCase> {};

TEST_P(ParseArrayInfoTable, ReadsKeysOnlyWhereItemsStart) {
    const ParseCase &c = GetParam();
    const Parsed p = Parse(c.text);
    EXPECT_EQ(p.name, c.expected.name) << c.what;
    EXPECT_EQ(p.user, c.expected.user) << c.what;
    EXPECT_EQ(p.password, c.expected.password) << c.what;
    EXPECT_EQ(p.controlHostId, c.expected.controlHostId) << c.what;
    EXPECT_EQ(p.vserver, c.expected.vserver) << c.what;
    EXPECT_EQ(p.hostFlags, c.expected.hostFlags) << c.what;
    EXPECT_EQ(p.hostOption, c.expected.hostOption) << c.what;
    EXPECT_EQ(p.uniqueId, c.expected.uniqueId) << c.what;
}

INSTANTIATE_TEST_SUITE_P(ArrayInfoString, ParseArrayInfoTable, ::testing::ValuesIn(kParseCases));

// The text has no login keys, so the old values can only vanish if ParseArrayInfo clears its outs
// itself. The optional outs of ParseArrayInfo1 keep what the caller put in.
TEST(ArrayInfoString, ShortFormEmptiesItsOutsFirst) {
    std::string name = "old", user = "old", password = "old";
    EXPECT_TRUE(ParseArrayInfo(1, "{hostid:1,arrayId:fs1}", name, user, password));
    EXPECT_EQ(name, "fs1");
    EXPECT_EQ(user, "");
    EXPECT_EQ(password, "");
}

// Every password survives the host's escaping and the parse unchanged, and nothing inside it
// is taken for a key.
TEST(ArrayInfoString, HostEntriesRoundTrip) {
    // Each one holds something that could upset the format: separators, whole false items, braces,
    // or backslashes, a tab and a quote that escaping has to bring back unchanged.
    const char *const passwords[] = {"p,a}s:s",       "x,hostid:99,hostFlags:1",
                                     "\\back\\slash", "tab\there\"q/",
                                     "{braces}",      "a,vServer:e"};
    for (const char *password : passwords) {
        sim::RegisteredArray entry;
        entry.name = "fs1";
        entry.userName = "root";
        entry.password = password;
        entry.controlHostId = 12;
        entry.vserver = "svm1";
        entry.hostFlags = 4;
        entry.uniqueId = "u-1";
        const Parsed p = Parse(hostsim::ArrayInfoString(entry));
        EXPECT_EQ(p.password, password);
        EXPECT_EQ(p.name, "fs1");
        EXPECT_EQ(p.user, "root");
        // The second password holds hostid:99 and hostFlags:1; a reader that looked inside it
        // could return those instead of 12 and 4.
        EXPECT_EQ(p.controlHostId, 12);
        EXPECT_EQ(p.vserver, "svm1");
        EXPECT_EQ(p.hostFlags, 4);
        EXPECT_EQ(p.uniqueId, "u-1");
    }
}

struct MaskCase {
    const char *what;
    const char *text;
    const char *logged;
};

const MaskCase kMaskCases[] = {
    {"masked up to engineName", "{arrayId:fs1,hostPassword:secret,engineName:NetApp}",
     "ArrayInfo [{arrayId:fs1,hostPassword:********,engineName:NetApp}]."},
    {"a mask that does not tell the length",
     "{arrayId:fs1,hostPassword:a-much-longer-secret,engineName:NetApp}",
     "ArrayInfo [{arrayId:fs1,hostPassword:********,engineName:NetApp}]."},
    {"a brace in the password without engineName", "{arrayId:fs1,hostPassword:ab}cd}",
     "ArrayInfo [{arrayId:fs1,hostPassword:********]."},
    {"no end at all", "{arrayId:fs1,hostPassword:abcd",
     "ArrayInfo [{arrayId:fs1,hostPassword:********]."},
    {"a password that holds the end key",
     "{arrayId:fs1,hostPassword:ab,engineName:cd,engineName:NetApp}",
     "ArrayInfo [{arrayId:fs1,hostPassword:********,engineName:NetApp}]."},
    {"a false key and engineName in the login before the password",
     "{arrayId:a,hostUserName:hostPassword:x,engineName:y,hostPassword:real,engineName:NetApp}",
     "ArrayInfo [{arrayId:a,hostUserName:hostPassword:********,engineName:NetApp}]."},
    {"no password", "{arrayId:fs1}", "ArrayInfo [{arrayId:fs1}]."},
    {"the password read after a false key inside a key",
     "{arrayId:fs1,xhostPassword:a,engineName:b,hostPassword:secret}",
     "ArrayInfo [{arrayId:fs1,xhostPassword:********,engineName:b,hostPassword:********}]."},
    {"the password read after a false key, without an end",
     "{a:hostPassword:x,engineName:y,hostPassword:secret",
     "ArrayInfo [{a:hostPassword:********,engineName:y,hostPassword:********]."},
    {"a password closed by the brace after a false key and an engine key",
     ",ame:h,hostPhostPassword:,engineName:h,hostPassword:,en}ineName:",
     "ArrayInfo [,ame:h,hostPhostPassword:********,engineName:h,hostPassword:********}ineName:]."},
};

class PrintArrayInfoTable : public ::testing::TestWithParam<MaskCase> {};

TEST_P(PrintArrayInfoTable, MasksTheWholePassword) {
    const MaskCase &c = GetParam();
    kdlog::ClearCapture();
    EXPECT_TRUE(PrintArrayInfo(c.text));
    const std::vector<kdlog::Line> lines = kdlog::Captured();
    // Stops on a wrong count, since lines[0] may not be read from an empty vector.
    ASSERT_EQ(lines.size(), 1u) << c.what;
    EXPECT_EQ(lines[0].text, c.logged) << c.what;
    EXPECT_EQ(lines[0].level, 0) << c.what;
}

INSTANTIATE_TEST_SUITE_P(ArrayInfoString, PrintArrayInfoTable, ::testing::ValuesIn(kMaskCases));

struct PasswordPlace {
    const char *text;
    bool found;
    const char *value; // the text from begin to end
};

// The parser reads its password where FindArrayInfoPassword finds it.
TEST(ArrayInfoString, FindsThePasswordWhereTheParserReadsIt) {
    const PasswordPlace places[] = {
        {"{hostid:1,arrayId:fs1,hostPassword:p\\w,engineName:NetApp}", true, "p\\w"},
        {"{hostid:1,xhostPassword:a,engineName:b,hostPassword:c,d}", true, "c,d"},
        {",ame:h,hostPhostPassword:,engineName:h,hostPassword:,en}ineName:", true, ",en"},
        {"{hostid:1,hostPassword:no end", true, "no end"},
        {"{hostPassword:first item,engineName:NetApp}", false, ""},
        {"{hostid:1,arrayId:fs1}", false, ""},
    };
    for (const PasswordPlace &place : places) {
        const std::string text = place.text;
        std::size_t begin = 0, end = 0;
        ASSERT_EQ(place.found, FindArrayInfoPassword(text, begin, end)) << text;
        const Parsed parsed = Parse(text);
        if (!place.found) {
            EXPECT_EQ("", parsed.password) << text;
            continue;
        }
        EXPECT_EQ(place.value, text.substr(begin, end - begin)) << text;
        const bool hasEnd = end < text.size();
        EXPECT_EQ(hasEnd ? deformatString(place.value) : "", parsed.password) << text;
    }
}

// The passwords of the world are what the leak check looks for: none may show, whatever it
// holds.
TEST(ArrayInfoString, PrintsNoPasswordOfTheWorld) {
    arraytest::BuildStandardWorld();
    // The password gets both a brace and a false end key, so a mask that stopped at the first of
    // either would leave a later part of it in the log.
    arraytest::EditEntry("filer7", [](sim::RegisteredArray &entry) {
        entry.password = "Filer}Pass,engineName:Tail";
    });
    const std::string text = *hostsim::ArrayInfoByName("filer7");
    EXPECT_TRUE(PrintArrayInfo(text));
    // Cut at the first ,engineName:, the text has no end key left, so the mask has to run to the
    // end of the text.
    EXPECT_TRUE(PrintArrayInfo(text.substr(0, text.find(",engineName:"))));
    EXPECT_EQ(arraytest::CountLoggedContaining("Filer"), 0);
    EXPECT_EQ(arraytest::CountLoggedContaining("Pass,engine"), 0);
    EXPECT_EQ(arraytest::CountLoggedContaining("Tail"), 0);
}

} // namespace

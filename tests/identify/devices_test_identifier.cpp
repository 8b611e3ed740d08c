// Device identifiers and VMware host identifiers.
#include "identify/DeviceIdentifier.h"

#include "LogCapture.h"
#include "kd/EvDebug.h"
#include "sim/Counters.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct IdentifierCase {
    const char *name;
    const char *text;
    bool result;
    const char *identifier;
    const char *target;
    const char *host;
    const char *type;
    const char *agent;
    // Exact number of calls to NormalizeIPv6Address, so a row fails both when a needed call is
    // missing and when a host without colons is sent through it.
    int normaliserCalls;
};

// A LUN UUID whose 24 digits from position 18 encode the serial 800S4SAzXSZJ.
#define LUN_UUID "0200000000600a0980383030533453417a58535a4a"

const IdentifierCase kIdentifierCases[] = {
    {"nfs", "{lunuuid:/vol/vol1/q1,type:nfs,targethostname:filer1}", true, "/vol/vol1/q1", "",
     "filer1", "nfs", "", 0},
    {"unc", "{lunuuid:\\\\UNC-NT_srv1\\\\share1,type:unc,targethostname:srv1}", true,
     "\\UNC-NT_srv1\\share1", "", "srv1", "unc", "", 0},
    {"iscsi port cut when last",
     "{lunuuid:" LUN_UUID ",targetidentifier:iqn.1992-08.com.netapp:sn.1,"
     "type:iscsi,targethostname:10.1.1.1:3260}",
     true, "800S4SAzXSZJ", "iqn.1992-08.com.netapp:sn.1", "10.1.1.1", "iscsi", "", 0},
    {"iscsi port kept when not last",
     "{lunuuid:" LUN_UUID ",targetidentifier:iqn.1992-08.com.netapp:sn.1,"
     "type:iscsi,targethostname:10.1.1.1:3260,qmktype:vmware}",
     true, "800S4SAzXSZJ", "iqn.1992-08.com.netapp:sn.1", "10.1.1.1:3260", "iscsi", "vmware", 1},
    {"nfs bracketed IPv6", "{type:nfs,targethostname:[FE80:0:0::0001]}", true, "", "", "fe80::1",
     "nfs", "", 1},
    {"iscsi bracketed IPv6 with port",
     "{lunuuid:" LUN_UUID ",type:iscsi,targethostname:[fe80::1]:3260}", true, "800S4SAzXSZJ", "",
     "fe80::1", "iscsi", "", 1},
    {"iscsi bare IPv6 keeps its groups", "{lunuuid:" LUN_UUID ",type:iscsi,targethostname:fe80::1}",
     true, "800S4SAzXSZJ", "", "fe80::1", "iscsi", "", 1},
    {"fc WWPN without colons",
     "{lunuuid:" LUN_UUID ",targetidentifier:20:00:00:a0:98:aa:bb:cc,"
     "type:fc,qmktype:vmware}",
     true, "800S4SAzXSZJ", "200000A098AABBCC", "", "fc", "vmware", 0},
    {"target upper-cased when last",
     "{lunuuid:" LUN_UUID ",type:iscsi,"
     "targetidentifier:20:00:00:a0:98:aa:bb:cc}",
     true, "800S4SAzXSZJ", "20:00:00:A0:98:AA:BB:CC", "", "iscsi", "", 0},
    {"native_netapp", "{type:native_netapp,filer:fas1,volume:/vol/vol7,path:/vol/vol7/dir}", true,
     "", "", "", "native_netapp", "", 0},
    {"no type is a LUN type", "{lunuuid:" LUN_UUID ",targethostname:fas1}", true, "800S4SAzXSZJ",
     "", "fas1", "", "", 0},
    {"first lunuuid wins", "{lunuuid:/vol/a,type:nfs,lunuuid:/vol/b}", true, "/vol/a", "", "",
     "nfs", "", 0},
    {"odd spacing is kept in values", "{lunuuid: /vol/v ,type:nfs,targethostname: filer1 }", true,
     " /vol/v ", "", " filer1 ", "nfs", "", 0},
    {"escaped value", "{lunuuid:\\/vol\\/vol1\\/q\\tx,type:nfs}", true, "/vol/vol1/q\tx", "", "",
     "nfs", "", 0},
    {"key without terminator is absent", "{type:nfs,lunuuid:/vol/x", true, "", "", "", "nfs", "",
     0},
    {"LUN type without lunuuid", "{type:iscsi,targetidentifier:iqn.x,targethostname:h}", false, "",
     "iqn.x", "h", "iscsi", "", 0},
    {"LUN type with a short lunuuid", "{lunuuid:0200000000600a098038,type:iscsi}", false, "", "",
     "", "iscsi", "", 0},
    {"LUN type with non-hex digits", "{lunuuid:0200000000600a0980zz3030533453417a58535a4a,type:fc}",
     false, "", "", "", "fc", "", 0},
    {"empty text", "", false, "", "", "", "", "", 0},
};

class ParseDeviceIdentifierTable : public ::testing::TestWithParam<IdentifierCase> {};

TEST_P(ParseDeviceIdentifierTable, SplitsTheFiveValues) {
    const IdentifierCase &c = GetParam();
    // All five outputs must be written, on failure as well: the rows for a bad lunuuid expect an
    // empty identifier but keep the type and whatever else was read.
    std::string identifier = "stale", target = "stale", host = "stale", type = "stale",
                agent = "stale";
    // For LUN types, and for a missing type, the result hangs on decoding lunuuid. NFS and UNC
    // keep the value as it is, so the NFS row without a lunuuid still succeeds.
    EXPECT_EQ(ParseDeviceIdentifier(7, c.text, identifier, target, host, type, agent), c.result);
    EXPECT_EQ(identifier, c.identifier);
    EXPECT_EQ(target, c.target);
    EXPECT_EQ(host, c.host);
    EXPECT_EQ(type, c.type);
    EXPECT_EQ(agent, c.agent);
    EXPECT_EQ(sim::CallCount("NormalizeIPv6Address"), c.normaliserCalls);
}

INSTANTIATE_TEST_SUITE_P(Cases, ParseDeviceIdentifierTable, ::testing::ValuesIn(kIdentifierCases),
                         [](const ::testing::TestParamInfo<IdentifierCase> &info) {
                             std::string name;
                             // gtest takes only letters, digits and underscores in a name, so "nfs
                             // bracketed IPv6" becomes "nfs_bracketed_IPv6". Two rows that differ
                             // only in punctuation would collide. The cast keeps a negative char
                             // out of isalnum, where it is undefined.
                             for (const char *p = info.param.name; *p; ++p)
                                 name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
                             return name;
                         });

TEST(GetIdentifierFromUUID, SerialEndsAtAZeroByte) {
    std::string serial;
    ASSERT_TRUE(GetIdentifierFromUUID(1, "0200000000600a09803830305300000000000000000000", "iscsi",
                                      serial));
    // 38 30 30 53 read as "800S"; the 00 after them ends the serial, so the padding does not
    // become part of it.
    EXPECT_EQ(serial, "800S");
}

TEST(GetIdentifierFromUUID, NfsAndUncKeepTheValue) {
    std::string value = "stale";
    // "short" could not hold a serial and would fail as a LUN type. For unc and nfs the value is
    // copied without a length check, and an empty one overwrites the previous output.
    ASSERT_TRUE(GetIdentifierFromUUID(1, "short", "unc", value));
    EXPECT_EQ(value, "short");
    ASSERT_TRUE(GetIdentifierFromUUID(1, "", "nfs", value));
    EXPECT_EQ(value, "");
}

TEST(GetIdentifierFromUUID, UppercaseDigitsRead) {
    std::string serial;
    // Case matters only in the decoded text, not in the digits: 7A and 7a both give the lower-case
    // 'z'.
    ASSERT_TRUE(
        GetIdentifierFromUUID(1, "0200000000600A0980383030533453417A58535A4A", "fc", serial));
    EXPECT_EQ(serial, "800S4SAzXSZJ");
}

// Serial bytes whose hexadecimal digits include f or F, in either case: 'o' is 0x6f, '_' is
// 0x5f. The LUN UUID is 18 characters of prefix, then the 24 digits of the serial.
struct SerialDigitsCase {
    const char *serialHex;
    const char *serial;
};

// gtest calls this to print the parameter in failure messages; without it the struct would appear
// as raw bytes. It must stay in the namespace of the type to be found.
void PrintTo(const SerialDigitsCase &c, std::ostream *os) {
    *os << c.serialHex;
}

class SerialWithDigitF : public ::testing::TestWithParam<SerialDigitsCase> {};

TEST_P(SerialWithDigitF, GivesThatSerial) {
    const SerialDigitsCase &c = GetParam();
    std::string serial;
    // Twelve bytes follow the prefix. In the mixed row, 6f 5F 4D 6f gives "o_Mo", so upper and
    // lower case may alternate within one text.
    ASSERT_TRUE(
        GetIdentifierFromUUID(1, std::string("0200000000600a0980") + c.serialHex, "iscsi", serial));
    EXPECT_EQ(serial, c.serial);
}

INSTANTIATE_TEST_SUITE_P(
    GetIdentifierFromUUID, SerialWithDigitF,
    ::testing::Values(SerialDigitsCase{"6f6f5f5f4a4b4c4d4e4f5051", "oo__JKLMNOPQ"},
                      SerialDigitsCase{"6F6F5F5F4A4B4C4D4E4F5051", "oo__JKLMNOPQ"},
                      SerialDigitsCase{"383030536f5F4D6f3f5f2d41", "800So_Mo?_-A"}));

struct EsxCase {
    const char *text;
    const char *vcName;
    const char *esxName;
    // "caller" in a row means that the text gave no cluster id and the caller's value has to
    // survive.
    const char *clusterId;
    std::vector<std::string> addresses;
};

class EsxHostIdentifier : public ::testing::TestWithParam<EsxCase> {};

TEST_P(EsxHostIdentifier, SplitsTheHostIdentifier) {
    const EsxCase &c = GetParam();
    // The cluster id starts with a value of its own, since it is left alone when the key is
    // absent; the two names are cleared in that case.
    std::string esx = "stale", vc = "stale", cluster = "caller";
    // The old entry must be gone afterwards: the function replaces the list and does not append to
    // it.
    std::vector<std::string> addresses{"stale"};
    getESXFromHostIdentifier(c.text, esx, vc, cluster, addresses);
    EXPECT_EQ(vc, c.vcName);
    EXPECT_EQ(esx, c.esxName);
    EXPECT_EQ(cluster, c.clusterId);
    EXPECT_EQ(addresses, c.addresses);
}

// Addresses are split at '|', and a trailing '|' adds no empty entry, so the first and third rows
// give the same two. The row that puts esxname before vcname and lacks the closing brace yields
// nothing at all.
INSTANTIATE_TEST_SUITE_P(
    Cases, EsxHostIdentifier,
    ::testing::Values(EsxCase{"{vcname:vc1,esxname:esx1,vmkernel:10.0.0.1|10.0.0.2|,clusterId:c7}",
                              "vc1",
                              "esx1",
                              "c7",
                              {"10.0.0.1", "10.0.0.2"}},
                      EsxCase{"{vcname:vc1}", "vc1", "", "caller", {}},
                      EsxCase{"{vcname:vc1,esxname:esx1,vmkernel:10.0.0.1|10.0.0.2}",
                              "vc1",
                              "esx1",
                              "caller",
                              {"10.0.0.1", "10.0.0.2"}},
                      EsxCase{"{esxname:esx1,vcname:vc1,clusterId:c7", "", "", "caller", {}},
                      EsxCase{"", "", "", "caller", {}}));

TEST(PrintVMWareHostIdentifier, MasksThePasswordUpToTheClosingBrace) {
    kdlog::ClearCapture();
    // The password "s3cr,et},x:1" has twelve characters and the log shows twelve stars, so its
    // length stays visible but none of its text.
    EXPECT_TRUE(PrintVMWareHostIdentifier("{vcname:vc1,password:s3cr,et},x:1}"));
    const std::vector<kdlog::Line> lines = kdlog::Captured();
    // Stops the test before lines[0] is read from an empty list.
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].tag, "KDSnapEngineNetapp::PrintVMWareHostIdentifier");
    // The password holds '}' and ','; everything after the key up to the last brace is masked.
    EXPECT_EQ(lines[0].text, "VmWare Host Identifier [{vcname:vc1,password:************}].");
}

TEST(MaskVMWareHostIdentifier, Cases) {
    EXPECT_EQ(MaskVMWareHostIdentifier("{vcname:vc1,esxname:e1}"), "{vcname:vc1,esxname:e1}");
    // Keys after the password are masked with it, because a comma may belong to the password:
    // "abc,esxname:e1" is fourteen characters and gives fourteen stars.
    EXPECT_EQ(MaskVMWareHostIdentifier("{vcname:vc1,password:abc,esxname:e1}"),
              "{vcname:vc1,password:**************}");
    // The key is found in either case and its spelling is kept. In the next check there is no
    // closing brace, so the mask runs to the end of the text.
    EXPECT_EQ(MaskVMWareHostIdentifier("{Password:abc}"), "{Password:***}");
    EXPECT_EQ(MaskVMWareHostIdentifier("{password:abc"), "{password:***");
}

TEST(PrintVMWareHostIdentifier, LongTextIsCutButStillMasked) {
    kdlog::ClearCapture();
    // 8 + 4090 + 10 + 9 + 1 = 4118 characters, more than the 4095 that are logged.
    const std::string text = "{vcname:" + std::string(4090, 'v') + ",password:topsecret}";
    PrintVMWareHostIdentifier(text);
    const std::vector<std::string> texts = kdtest::LoggedTexts();
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0].find("top"), std::string::npos);
    // The limit counts the identifier alone; the words and brackets around it come on top.
    EXPECT_EQ(texts[0].size(), std::string("VmWare Host Identifier [].").size() + 4095);
}

} // namespace

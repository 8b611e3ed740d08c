// The map-info document: its reader, the protocol numbers, the OS translation and the
// names of the provisioning initiator groups.
#include "provisioning/MapInfo.h"

#include "LogCapture.h"

#include <gtest/gtest.h>

namespace {

struct OsCase {
    const char *hostOs;
    const char *osType;
};

// xlateOsType rewrites its argument in place, so each row compares the string after the call.
class ProvisionOsTypes : public ::testing::TestWithParam<OsCase> {};

TEST_P(ProvisionOsTypes, TheFirstMatchingRowWins) {
    std::string text = GetParam().hostOs;
    xlateOsType(text);
    EXPECT_EQ(GetParam().osType, text);
}

// "Linux guest on Windows" matches two rows and gives windows, so the Windows row must stay ahead
// of the Linux one. "WINDOWS" shows that case is ignored. An OS that matches nothing becomes empty
// instead of keeping its text, and the map later refuses it for that.
INSTANTIATE_TEST_SUITE_P(Table, ProvisionOsTypes,
                         ::testing::Values(OsCase{"Microsoft Windows Server 2016", "windows"},
                                           OsCase{"SunOS 5.11", "solaris"},
                                           OsCase{"Red Hat Enterprise Linux 8", "linux"},
                                           OsCase{"HP-UX B.11.31", "hpux"},
                                           OsCase{"AIX 7.2", "aix"},
                                           OsCase{"Linux guest on Windows", "windows"},
                                           OsCase{"WINDOWS", "windows"}, OsCase{"VMware ESXi", ""},
                                           OsCase{"", ""}));

struct ProtocolCase {
    const char *text;
    int protocol;
};

class ProvisionProtocols : public ::testing::TestWithParam<ProtocolCase> {};

TEST_P(ProvisionProtocols, ReadsADecimalNumberThatFitsIn16Bits) {
    EXPECT_EQ(GetParam().protocol, ParseMapProtocol(GetParam().text));
}

// Leading blanks and trailing text are accepted, so " 4" and "4fc" both give 4, while text without
// a number gives 0. Values outside 16 bits also give 0 and must not wrap: 65539, 65540 and -65533
// would otherwise turn into 3, 4 and 3. The largest accepted value is 32767. The 5 is returned as
// it is, because refusing unsupported protocols is left to the map.
INSTANTIATE_TEST_SUITE_P(
    Table, ProvisionProtocols,
    ::testing::Values(ProtocolCase{"3", 3}, ProtocolCase{" 4", 4}, ProtocolCase{"4fc", 4},
                      ProtocolCase{"5", 5}, ProtocolCase{"iscsi", 0}, ProtocolCase{"", 0},
                      ProtocolCase{"65539", 0}, ProtocolCase{"65540", 0}, ProtocolCase{"-65533", 0},
                      ProtocolCase{"99999999999999999999", 0}, ProtocolCase{"32767", 32767}));

TEST(ProvisionIgroupNames, NamedAfterTheHostAndTheProtocol) {
    EXPECT_EQ("myhost_igroup_provisioning_iscsi", ProvisioningIgroupName("myhost", 3));
    EXPECT_EQ("myhost_igroup_provisioning_fc", ProvisioningIgroupName("myhost", 4));
}

TEST(ProvisionMapInfo, ReadsEveryHostInOrder) {
    std::vector<mapInfo> hosts;
    // The reader accepts single quotes. Within endpoints, the empty object, the number 7 and the
    // object without an endpoint member are skipped, which leaves w1 and w2 in their order.
    ASSERT_TRUE(ParseMapInfo(
        "{'hosts': [{'hostname': 'a', 'hostos': 'AIX 7.2', 'protocol': ' 4',"
        "            'endpoints': [{'endpoint': 'w1'}, {}, 7, {'other': 1}, {'endpoint': 'w2'}]},"
        "           {'hostname': 'b', 'protocol': 3, 'endpoints': {'endpoint': 'x'}},"
        "           'not a host'], 'ignored': true}",
        5, hosts));
    // The plain string still takes up an entry, one with an empty host name, so the count is three
    // and not two.
    ASSERT_EQ(3u, hosts.size());
    EXPECT_EQ("a", hosts[0].hostname);
    EXPECT_EQ("AIX 7.2", hosts[0].hostos);
    EXPECT_EQ(4, hosts[0].protocol);
    EXPECT_EQ((std::vector<std::string>{"w1", "w2"}), hosts[0].endpoints);
    // A number as protocol, a missing OS and endpoints that are no array keep the defaults.
    EXPECT_EQ("b", hosts[1].hostname);
    // Only a quoted protocol is read; the bare number 3 leaves the field at 0.
    EXPECT_EQ(0, hosts[1].protocol);
    EXPECT_EQ("", hosts[1].hostos);
    EXPECT_TRUE(hosts[1].endpoints.empty());
    EXPECT_EQ("", hosts[2].hostname);
}

struct DocumentCase {
    const char *name;
    const char *document;
    bool parsed;
    std::size_t hosts;
};

class ProvisionMapDocuments : public ::testing::TestWithParam<DocumentCase> {};

TEST_P(ProvisionMapDocuments, ParsedOrRefused) {
    std::vector<mapInfo> hosts;
    EXPECT_EQ(GetParam().parsed, ParseMapInfo(GetParam().document, 5, hosts));
    EXPECT_EQ(GetParam().hosts, hosts.size());
    // A refused document logs the message exactly once and a parsed one not at all.
    EXPECT_EQ(GetParam().parsed ? 0 : 1,
              kdtest::CountLogged("Unable to parse the input json string"));
}

// A missing hosts member is a parse failure, whereas an empty array or a value of another type
// parses to zero hosts. Callers therefore have to check the list as well as the return value. The
// cut-off document still yields the one host that was complete.
INSTANTIATE_TEST_SUITE_P(
    Documents, ProvisionMapDocuments,
    ::testing::Values(DocumentCase{"Empty", "{}", false, 0},
                      DocumentCase{"NotJson", "hosts: client1", false, 0},
                      DocumentCase{"NoHosts", "{\"hosts\": []}", true, 0},
                      DocumentCase{"HostsNotAnArray", "{\"hosts\": {}}", true, 0},
                      DocumentCase{"CutOffAfterHosts",
                                   "{\"hosts\": [{\"hostname\": \"a\"}], \"more\": [1, 2", true,
                                   1}),
    [](const ::testing::TestParamInfo<DocumentCase> &info) { return info.param.name; });

// A null document is turned away with its own log message, different from the one for text that
// cannot be parsed.
TEST(ProvisionMapInfo, NoDocumentIsRefused) {
    std::vector<mapInfo> hosts;
    EXPECT_FALSE(ParseMapInfo(nullptr, 5, hosts));
    EXPECT_EQ(1, kdtest::CountLogged("Invalid parameters"));
}

} // namespace

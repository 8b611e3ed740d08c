// The stored form of export and share access rules (SM_MDT_FS_INFO): what preparation writes
// and what the mount parses back. The texts are stored by the host, so they are checked
// byte for byte.
#include "snapshot/ShareMetadata.h"

#include <gtest/gtest.h>

namespace {

using Strings = std::set<std::string>;

// The arguments follow the order of the stored fields after the leading persistent flag: anon,
// nosuid, read-only, read-write, root, security. The four host and security sets have the same
// type, so the compiler does not notice if two are swapped.
NFSSecurityRuleInfo_t SevenModeRule(const std::string &anon, bool noSuid, Strings ro, Strings rw,
                                    Strings root, Strings security) {
    NFSSecurityRuleInfo_t rule;
    rule.sAnon = anon;
    rule.bNoSuid = noSuid;
    rule.setRoHosts = ro;
    rule.setRwHosts = rw;
    rule.setRootHosts = root;
    rule.setSecurity = security;
    return rule;
}

// The arguments leave out two stored fields: anon is fixed below, and the nosuid flag keeps its
// default, which the expected texts show as false.
NFSExportRuleInfo_t ClusterRule(int index, const std::string &client, Strings ro, Strings rw,
                                Strings su, Strings protocols) {
    NFSExportRuleInfo_t rule;
    rule.iRuleIndex = index;
    rule.sAnon = "65534";
    rule.sClientMatch = client;
    rule.setRoRules = ro;
    rule.setRwRules = rw;
    rule.setSuperUser = su;
    rule.setProtocols = protocols;
    return rule;
}

// Takes the fields in the order in which a stored triple holds them: access, user or group, user
// name.
CIFSShareACL_t Acl(const std::string &access, const std::string &group, const std::string &user) {
    CIFSShareACL_t acl;
    acl.sAccess = access;
    acl.sUserOrGroup = group;
    acl.sUserName = user;
    return acl;
}

CIFSShareInfo_t ShareWith(std::vector<std::string> properties) {
    CIFSShareInfo_t share;
    // The path is filled in but appears in none of the expected texts: the stored value carries
    // the properties and not the share's path.
    share.sSharePath = "\\\\svm1\\share1";
    share.vProperties = properties;
    return share;
}

// Gathers the return value and the four outputs of one parse, so that a test can look at them
// together.
struct NfsParse {
    bool persistent = false;
    bool sevenMode = true;
    std::vector<NFSSecurityRuleInfo_t> sevenModeRules;
    std::vector<NFSExportRuleInfo_t> clusterRules;
    bool result = false;
};

// The form flag is both input and output of the parser: it goes in as the caller's assumption and
// comes back as what the text showed. It must therefore be set before the call.
NfsParse ParseNfs(const char *text, bool sevenModeIn) {
    NfsParse parsed;
    parsed.sevenMode = sevenModeIn;
    parsed.result = ParseNFSAccessPermissions(7, text, parsed.persistent, parsed.sevenModeRules,
                                              parsed.clusterRules, parsed.sevenMode);
    return parsed;
}

// ---- NFS

TEST(NfsAccessMetadata, SevenModeRuleIsWrittenAndParsedBack) {
    const std::string value = ComposeNfsSevenModeInfo(
        7, {SevenModeRule("65534", true, {"h1", "h2"}, {}, {"h3"}, {"sys"})});
    // An empty set still leaves its field in place, here the read-write hosts between two bars. A
    // 7-mode rule thus has six bars whatever its sets hold, and the parser relies on that number.
    EXPECT_EQ(value, "true|65534|true|h1,h2||h3|sys");

    // Starts from the wrong form, so the true checked below can come only from the text.
    const NfsParse parsed = ParseNfs(value.c_str(), false);
    ASSERT_TRUE(parsed.result);
    EXPECT_TRUE(parsed.sevenMode);
    EXPECT_TRUE(parsed.persistent);
    ASSERT_EQ(parsed.sevenModeRules.size(), 1u);
    const NFSSecurityRuleInfo_t &rule = parsed.sevenModeRules[0];
    EXPECT_EQ(rule.sAnon, "65534");
    EXPECT_TRUE(rule.bNoSuid);
    EXPECT_EQ(rule.setRoHosts, (Strings{"h1", "h2"}));
    EXPECT_TRUE(rule.setRwHosts.empty());
    EXPECT_EQ(rule.setRootHosts, (Strings{"h3"}));
    EXPECT_EQ(rule.setSecurity, (Strings{"sys"}));
    EXPECT_TRUE(parsed.clusterRules.empty());
}

TEST(NfsAccessMetadata, ClusterRulesAreJoinedByDollarAndParsedInOrder) {
    // The rules are given as 3 and then 1 and must keep that order, while the values inside a
    // field come out sorted because they are held in a std::set: sys and krb5 are written as
    // krb5,sys.
    const std::string value = ComposeNfsClusterInfo(
        7, {ClusterRule(3, "10.0.0.0/24", {"sys"}, {"sys", "krb5"}, {"none"}, {"nfs3", "nfs4"}),
            ClusterRule(1, "0.0.0.0/0", {"any"}, {}, {}, {"nfs"})});
    EXPECT_EQ(value, "##cmode##|3|65534|false|10.0.0.0/24|sys|krb5,sys|none|nfs3,nfs4"
                     "$##cmode##|1|65534|false|0.0.0.0/0|any|||nfs");

    const NfsParse parsed = ParseNfs(value.c_str(), true);
    ASSERT_TRUE(parsed.result);
    EXPECT_FALSE(parsed.sevenMode);
    // A cluster entry has no field for the persistent flag; the parser reports true for this form.
    EXPECT_TRUE(parsed.persistent);
    ASSERT_EQ(parsed.clusterRules.size(), 2u);
    EXPECT_EQ(parsed.clusterRules[0].iRuleIndex, 3);
    EXPECT_EQ(parsed.clusterRules[0].sClientMatch, "10.0.0.0/24");
    EXPECT_EQ(parsed.clusterRules[0].setRwRules, (Strings{"krb5", "sys"}));
    EXPECT_EQ(parsed.clusterRules[0].setProtocols, (Strings{"nfs3", "nfs4"}));
    EXPECT_EQ(parsed.clusterRules[1].iRuleIndex, 1);
    EXPECT_TRUE(parsed.clusterRules[1].setRwRules.empty());
    EXPECT_EQ(parsed.clusterRules[1].setProtocols, (Strings{"nfs"}));
}

TEST(NfsAccessMetadata, ExportWithoutRulesGivesTheEmptyValue) {
    // With no rule there is no marker and no bar either, so the form cannot be read back from the
    // value. The parser then has to depend on the form its caller passes in.
    EXPECT_EQ(ComposeNfsSevenModeInfo(7, {}), "");
    EXPECT_EQ(ComposeNfsClusterInfo(7, {}), "");
}

TEST(NfsAccessMetadata, NullTextIsTheOnlyFailure) {
    EXPECT_FALSE(ParseNfs(nullptr, true).result);
}

// A text and the form assumed by the caller, followed by the expected form, the number of rules of
// each kind and the persistent flag.
struct FormCase {
    const char *text;
    bool sevenModeIn;
    bool sevenModeOut;
    std::size_t sevenModeRules;
    std::size_t clusterRules;
    bool persistent;
};

// GoogleTest finds this by argument-dependent lookup and names a failing case by its text instead
// of dumping the bytes of the struct.
void PrintTo(const FormCase &c, std::ostream *os) {
    *os << '"' << c.text << '"';
}

class NfsFormTable : public ::testing::TestWithParam<FormCase> {};

TEST_P(NfsFormTable, FormAndRulesFollowTheText) {
    const FormCase &c = GetParam();
    const NfsParse parsed = ParseNfs(c.text, c.sevenModeIn);
    // Malformed texts succeed as well; what is wrong with them shows in the number of rules.
    ASSERT_TRUE(parsed.result);
    EXPECT_EQ(parsed.sevenMode, c.sevenModeOut);
    EXPECT_EQ(parsed.sevenModeRules.size(), c.sevenModeRules);
    EXPECT_EQ(parsed.clusterRules.size(), c.clusterRules);
    EXPECT_EQ(parsed.persistent, c.persistent);
}

// Where no rule is accepted the persistent flag follows the form: false for 7-mode, true for
// cluster. The five-bar entry shows it: its first field says true, yet the flag stays false
// because the entry was not taken. When a later entry is broken, the rules and the flag read
// before it are kept.
INSTANTIATE_TEST_SUITE_P(
    Cases, NfsFormTable,
    ::testing::Values(
        // No '|': the caller's form stays.
        FormCase{"", true, true, 0, 0, false}, FormCase{"", false, false, 0, 0, true},
        FormCase{"garbage", false, false, 0, 0, true},
        // An empty first field does not decide the form either.
        FormCase{"|a|b|c|d|e|f", false, false, 0, 0, true},
        // A 7-mode entry with five '|' gives no rule and ends the parse.
        FormCase{"true|a|false|h1|h2|h3", false, true, 0, 0, false},
        FormCase{"true|a|false|h1|h2|h3|sys$true|b|false|x", true, true, 1, 0, true},
        // The last entry decides the persistent flag.
        FormCase{"true|a|false||||sys$false|b|false||||sys", true, true, 2, 0, false},
        FormCase{"false|a|false||||sys$true|b|false||||sys", true, true, 2, 0, true},
        // A cluster entry with seven '|' gives no rule.
        FormCase{"##cmode##|1|a|false|c|ro|rw|su", true, false, 0, 0, true},
        // An entry short of its '|' ends the parse: it does not take the next entry's fields.
        FormCase{"true|a|b$true|x|false|h|h|h|sys", true, true, 0, 0, false},
        FormCase{"##cmode##|1|a|b|c$##cmode##|2|x|false|c|r|w|s|p", true, false, 0, 0, true}));

TEST(NfsAccessMetadata, RuleIndexIsTheLeadingDigits) {
    // Both entries have the eight bars that a cluster rule needs, with the last four fields empty.
    // An index without leading digits becomes 0 and the rule is kept, so 12ab gives 12 and x gives
    // 0.
    const NfsParse parsed = ParseNfs("##cmode##|12ab|a|true|c||||$##cmode##|x|a|false|c||||", true);
    ASSERT_EQ(parsed.clusterRules.size(), 2u);
    EXPECT_EQ(parsed.clusterRules[0].iRuleIndex, 12);
    EXPECT_TRUE(parsed.clusterRules[0].bNoSuid);
    EXPECT_EQ(parsed.clusterRules[1].iRuleIndex, 0);
}

TEST(NfsAccessMetadata, FieldHoldingASeparatorLeavesItsRuleOut) {
    // A host name with '|' or ',' would shift or split the stored fields and give the clone
    // other hosts than the source had.
    const std::string value =
        ComposeNfsSevenModeInfo(7, {SevenModeRule("65534", false, {"h1|x"}, {}, {}, {"sys"}),
                                    SevenModeRule("65534", false, {"a,b"}, {}, {}, {"sys"}),
                                    SevenModeRule("0", false, {}, {"h2"}, {}, {"sys"})});
    // The two rules before this one were left out, and the value must not begin with a dollar
    // sign: the joiner goes between rules that were written, not between those passed in.
    EXPECT_EQ(value, "true|0|false||h2||sys");
    // A client match is a single field that is not split at commas, so the second rule is kept
    // with its comma. The dollar sign in the first would end the entry early, so that rule is
    // dropped.
    const std::string cluster =
        ComposeNfsClusterInfo(7, {ClusterRule(1, "a$b", {"sys"}, {}, {}, {"nfs"}),
                                  ClusterRule(2, "10.0.0.1,10.0.0.2", {"sys"}, {}, {}, {"nfs"})});
    EXPECT_EQ(cluster, "##cmode##|2|65534|false|10.0.0.1,10.0.0.2|sys|||nfs");
}

// ---- CIFS

TEST(CifsAccessMetadata, AclEntriesAreQuotedTriplesEachEndedByABar) {
    // The second entry has a user name and the first has none. The empty name is still written as
    // a pair of quotes, which keeps the triple complete.
    const std::vector<CIFSShareACL_t> acls = {Acl("full_control", "Everyone", ""),
                                              Acl("read", "grp", "usr")};
    const std::string value = ComposeCifsInfo(7, acls, nullptr);
    EXPECT_EQ(value, "\"full_control\",\"Everyone\",\"\"|\"read\",\"grp\",\"usr\"|");

    std::vector<CIFSShareACL_t> parsed;
    // The old content must be gone after the parse even though the text has no property part.
    std::vector<std::string> properties{"stale"};
    ASSERT_TRUE(ParseCIFSACLsAndProps(value.c_str(), parsed, properties));
    ASSERT_EQ(parsed.size(), 2u);
    EXPECT_EQ(parsed[0].sAccess, "full_control");
    EXPECT_EQ(parsed[0].sUserOrGroup, "Everyone");
    EXPECT_EQ(parsed[0].sUserName, "");
    EXPECT_EQ(parsed[1].sAccess, "read");
    EXPECT_EQ(parsed[1].sUserOrGroup, "grp");
    EXPECT_EQ(parsed[1].sUserName, "usr");
    EXPECT_TRUE(properties.empty());
}

// The entries and shares given to the composer and the exact text expected. The clusterMode flag
// decides whether the shares are passed at all.
struct CifsCase {
    std::vector<CIFSShareACL_t> acls;
    std::vector<CIFSShareInfo_t> shares;
    bool clusterMode;
    const char *expected;
};

// Shows the expected text as the name of a failing case, since the vectors would make a long and
// less useful printout.
void PrintTo(const CifsCase &c, std::ostream *os) {
    *os << '"' << c.expected << '"';
}

class CifsComposeTable : public ::testing::TestWithParam<CifsCase> {};

TEST_P(CifsComposeTable, PropertyPartOnlyForOneClusterShareWithProperties) {
    const CifsCase &c = GetParam();
    // A null pointer stands for a call without cluster shares. It differs from a pointer to an
    // empty list, which the last case of the table covers.
    EXPECT_EQ(ComposeCifsInfo(7, c.acls, c.clusterMode ? &c.shares : nullptr), c.expected);
}

// The double bar in the first case is made of two parts: the bar that ends the entry and the bar
// that opens the property marker. With no entries one bar is left. Two shares, a share without
// properties and a null list each leave the marker out, because the text has room for one share's
// properties.
INSTANTIATE_TEST_SUITE_P(
    Cases, CifsComposeTable,
    ::testing::Values(
        CifsCase{{Acl("full_control", "Everyone", "")},
                 {ShareWith({"oplocks", "browsable"})},
                 true,
                 "\"full_control\",\"Everyone\",\"\"||::SharePropKDMetadata::|oplocks,browsable"},
        CifsCase{{},
                 {ShareWith({"oplocks", "browsable"})},
                 true,
                 "|::SharePropKDMetadata::|oplocks,browsable"},
        CifsCase{{}, {ShareWith({"oplocks"})}, false, ""},
        CifsCase{{}, {ShareWith({"oplocks"}), ShareWith({"browsable"})}, true, ""},
        CifsCase{{}, {ShareWith({})}, true, ""},
        CifsCase{{Acl("read", "grp", "")}, {}, true, "\"read\",\"grp\",\"\"|"}));

TEST(CifsAccessMetadata, PropertiesAfterTheMarkerAreParsed) {
    std::vector<CIFSShareACL_t> acls;
    std::vector<std::string> properties;
    ASSERT_TRUE(
        ParseCIFSACLsAndProps("|::SharePropKDMetadata::|oplocks,browsable", acls, properties));
    EXPECT_TRUE(acls.empty());
    EXPECT_EQ(properties, (std::vector<std::string>{"oplocks", "browsable"}));

    // The same lists are used again without clearing them. One property instead of three shows
    // that the parser replaces what it finds there.
    ASSERT_TRUE(ParseCIFSACLsAndProps(
        "\"full_control\",\"Everyone\",\"\"||::SharePropKDMetadata::|oplocks", acls, properties));
    ASSERT_EQ(acls.size(), 1u);
    EXPECT_EQ(acls[0].sUserOrGroup, "Everyone");
    EXPECT_EQ(properties, (std::vector<std::string>{"oplocks"}));
}

TEST(CifsAccessMetadata, EntryWithoutBothSeparatorsIsDropped) {
    std::vector<CIFSShareACL_t> acls;
    std::vector<std::string> properties;
    // The first entry has one separator and the second has none, so both are dropped and the parse
    // goes on. The last one is accepted without its closing bar.
    ASSERT_TRUE(
        ParseCIFSACLsAndProps("\"read\",\"grp\"|\"x\"|\"change\",\"g2\",\"u2\"", acls, properties));
    ASSERT_EQ(acls.size(), 1u);
    EXPECT_EQ(acls[0].sAccess, "change");
    EXPECT_EQ(acls[0].sUserOrGroup, "g2");
    EXPECT_EQ(acls[0].sUserName, "u2");
}

TEST(CifsAccessMetadata, EmptyOrNullValueFailsWithEmptyLists) {
    // The lists start filled so that the failing call can be seen to clear them. A caller is not
    // left with rules from an earlier share.
    std::vector<CIFSShareACL_t> acls{Acl("a", "b", "c")};
    std::vector<std::string> properties{"p"};
    EXPECT_FALSE(ParseCIFSACLsAndProps("", acls, properties));
    EXPECT_TRUE(acls.empty());
    EXPECT_TRUE(properties.empty());
    EXPECT_FALSE(ParseCIFSACLsAndProps(nullptr, acls, properties));
}

TEST(CifsAccessMetadata, AclFieldHoldingASeparatorLeavesItsEntryOut) {
    // The first group contains the quote, comma, quote sequence that separates fields, and the
    // second contains the bar that ends an entry. Either would be read back as different fields,
    // so the whole entry is left out.
    const std::string value = ComposeCifsInfo(
        7, {Acl("read", "a\",\"b", ""), Acl("read", "x|y", ""), Acl("read", "g", "")}, nullptr);
    EXPECT_EQ(value, "\"read\",\"g\",\"\"|");
    // For properties the unit left out is the single name: a,b would be read back as two
    // properties, while oplocks beside it is still written.
    std::vector<CIFSShareInfo_t> shares{ShareWith({"a,b", "oplocks"})};
    EXPECT_EQ(ComposeCifsInfo(7, {}, &shares), "|::SharePropKDMetadata::|oplocks");
}

TEST(CifsAccessMetadata, AclFieldMakingASeparatorWithTheQuotesLeavesItsEntryOut) {
    // ",\"full" after the opening quote, or "g\"," before a separator, reads as a separator.
    const std::vector<CIFSShareACL_t> acls{Acl(",\"full", "g", ""), Acl("read", "g\",", "n"),
                                           Acl("read\"", ",\"g", "n\"")};
    const std::string value = ComposeCifsInfo(7, acls, nullptr);
    // Quotes alone do not rule an entry out. The parser meets the first separator after read",
    // goes on behind it and takes ,"g up to the next one, so the three fields come back unchanged.
    // In the second entry the separator would be met too early, giving the group g and moving the
    // rest into the user name.
    EXPECT_EQ(value, "\"read\"\",\",\"g\",\"n\"\"|");
    std::vector<CIFSShareACL_t> read;
    std::vector<std::string> properties;
    ASSERT_TRUE(ParseCIFSACLsAndProps(value.c_str(), read, properties));
    ASSERT_EQ(read.size(), 1u);
    EXPECT_EQ(read[0].sAccess, "read\"");
    EXPECT_EQ(read[0].sUserOrGroup, ",\"g");
    EXPECT_EQ(read[0].sUserName, "n\"");
}

// A user type, the full-access word that belongs to it, and whether the name goes into sUserName
// or into sUserOrGroup.
struct NamesCase {
    int userType;
    const char *access;
    bool inUserName;
};

void PrintTo(const NamesCase &c, std::ostream *os) {
    *os << "user type " << c.userType;
}

class CifsAccessNamesTable : public ::testing::TestWithParam<NamesCase> {};

TEST_P(CifsAccessNamesTable, OneFullAccessEntryPerName) {
    const NamesCase &c = GetParam();
    // An entry already in the list must survive: this parser appends, unlike
    // ParseCIFSACLsAndProps, which clears its lists first.
    std::vector<CIFSShareACL_t> acls{Acl("kept", "kept", "kept")};
    // The empty name between the two semicolons gives no entry, so one kept entry and two names
    // make three. The cast lets the table pass plain numbers as user types.
    ASSERT_TRUE(ParseCIFSAccessNames("a;;b", static_cast<CIFSShareUserType>(c.userType), acls));
    ASSERT_EQ(acls.size(), 3u);
    EXPECT_EQ(acls[0].sAccess, "kept");
    for (std::size_t i = 1; i < 3; ++i) {
        const std::string name = i == 1 ? "a" : "b";
        EXPECT_EQ(acls[i].sAccess, c.access);
        EXPECT_EQ(acls[i].sUserName, c.inUserName ? name : "");
        EXPECT_EQ(acls[i].sUserOrGroup, c.inUserName ? "" : name);
    }
}

// The access word depends on the user type, down to its spelling: full_control for 0 and Full
// Control for 1. The value 9 gets the same result as 2.
INSTANTIATE_TEST_SUITE_P(Cases, CifsAccessNamesTable,
                         ::testing::Values(NamesCase{0, "full_control", false},
                                           NamesCase{1, "Full Control", true},
                                           NamesCase{2, "rwx", false}, NamesCase{9, "rwx", false}));

TEST(CifsAccessNames, EmptyTextFails) {
    std::vector<CIFSShareACL_t> acls;
    // The list is checked after both calls, so a failure must not leave a half-made entry behind.
    EXPECT_FALSE(ParseCIFSAccessNames("", CIFS_SHARE_USER_NAME, acls));
    EXPECT_FALSE(ParseCIFSAccessNames(nullptr, CIFS_SHARE_USER_NAME, acls));
    EXPECT_TRUE(acls.empty());
}

TEST(CifsProperties, AddKeepsOneOfEachAndRemoveTakesEveryEqualOne) {
    std::vector<std::string> properties;
    // The flag chooses the direction: true adds the names to the list, false removes them. The
    // second a is not added because the first is already there.
    ASSERT_TRUE(ParseCIFSProperties("a,b,a", true, properties));
    EXPECT_EQ(properties, (std::vector<std::string>{"a", "b"}));

    properties = {"a", "b", "a", "c"};
    // Both copies of a go, although the text names it once, and c keeps its place.
    ASSERT_TRUE(ParseCIFSProperties("a,b", false, properties));
    EXPECT_EQ(properties, (std::vector<std::string>{"c"}));

    properties = {"x"};
    // x is already there and stays in front, a is appended, and so is the empty name between the
    // commas. Empty parts count here, whereas the access names skip them.
    ASSERT_TRUE(ParseCIFSProperties("a,,x", true, properties));
    EXPECT_EQ(properties, (std::vector<std::string>{"x", "a", ""}));

    EXPECT_FALSE(ParseCIFSProperties("", true, properties));
    EXPECT_FALSE(ParseCIFSProperties(nullptr, false, properties));
    // The three properties from the call before are still there: a failing call leaves this list
    // as it was.
    EXPECT_EQ(properties.size(), 3u);
}

} // namespace

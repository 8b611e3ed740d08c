// Fuzz target for the stored access rules of NFS exports and CIFS shares (the SM_MDT_FS_INFO
// text the host keeps in its database and the mount reads back).
//  - Parsing any text is safe, and parsing is a function of the text alone.
//  - Fields hold none of the separators that delimit them (an entry's last field runs to the
//    entry's end, so it may hold '|'). Each NFS rule comes from one '$'-separated entry, in
//    order, and takes nothing from the entries after it: each entry read alone gives the
//    same rule, and the first entry that gives none ends the rules.
//  - What is written back parses to the same: the NFS rules read in either form, written
//    again by that form's writer, read back unchanged, every rule the stored form can carry
//    (no field holding a separator that delimits it) included, and each rule left out has
//    its log line; the CIFS ACL entries written again read back unchanged, except the
//    entries the writer leaves out, each of which it logs; the non-empty share properties
//    read back in their order.
//  - The ACL names of a ';' list and the properties of a ',' list are the non-empty (for
//    properties: all, without repeats) pieces of the text, in order: joined again they read
//    back the same; removing the properties of a text removes every one of them.
#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "FuzzHostText.h"
#include "FuzzRequire.h"
#include "kd/EvDebug.h"
#include "snapshot/ShareMetadata.h"

namespace {

constexpr std::size_t kMaxInput = 16 * 1024;
constexpr KDUint64 kJob = 1;

bool Same(const NFSSecurityRuleInfo_t &a, const NFSSecurityRuleInfo_t &b) {
    return a.sAnon == b.sAnon && a.bNoSuid == b.bNoSuid && a.setRoHosts == b.setRoHosts &&
           a.setRwHosts == b.setRwHosts && a.setRootHosts == b.setRootHosts &&
           a.setSecurity == b.setSecurity;
}

bool Same(const NFSExportRuleInfo_t &a, const NFSExportRuleInfo_t &b) {
    return a.sAnon == b.sAnon && a.bNoSuid == b.bNoSuid && a.sClientMatch == b.sClientMatch &&
           a.iRuleIndex == b.iRuleIndex && a.setRoRules == b.setRoRules &&
           a.setRwRules == b.setRwRules && a.setSuperUser == b.setSuperUser &&
           a.setProtocols == b.setProtocols && a.sAttr4.empty() && a.sAttr10.empty();
}

bool Same(const CIFSShareACL_t &a, const CIFSShareACL_t &b) {
    return a.sAccess == b.sAccess && a.sUserOrGroup == b.sUserOrGroup && a.sUserName == b.sUserName;
}

template <typename T> bool SameList(const std::vector<T> &a, const std::vector<T> &b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(),
                                              [](const T &x, const T &y) { return Same(x, y); });
}

struct NfsRead {
    bool persistent = false;
    bool sevenMode = false;
    std::vector<NFSSecurityRuleInfo_t> sevenModeRules;
    std::vector<NFSExportRuleInfo_t> clusterRules;
};

NfsRead ReadNfs(const std::string &text, bool sevenModeForm) {
    NfsRead read;
    read.sevenMode = sevenModeForm;
    REQUIRE(ParseNFSAccessPermissions(kJob, text.c_str(), read.persistent, read.sevenModeRules,
                                      read.clusterRules, read.sevenMode));
    return read;
}

bool Same(const NfsRead &a, const NfsRead &b) {
    return a.persistent == b.persistent && a.sevenMode == b.sevenMode &&
           SameList(a.sevenModeRules, b.sevenModeRules) && SameList(a.clusterRules, b.clusterRules);
}

// Members are non-empty and hold no ',' or '$'; only those of an entry's last field may
// hold '|' (that field runs to the entry's end).
bool MembersFit(const std::set<std::string> &members, bool lastField) {
    return std::all_of(members.begin(), members.end(), [&](const std::string &m) {
        return !m.empty() && m.find_first_of(lastField ? ",$" : ",$|") == std::string::npos;
    });
}

bool Holds(const std::string &text, const char *separators) {
    return text.find_first_of(separators) != std::string::npos;
}

bool ListCarried(const std::set<std::string> &members) {
    return std::none_of(members.begin(), members.end(),
                        [](const std::string &m) { return Holds(m, "|$,"); });
}

// Whether the stored form can carry a rule: no field holds a separator that delimits it.
bool Carried(const NFSSecurityRuleInfo_t &rule) {
    return !Holds(rule.sAnon, "|$") && ListCarried(rule.setRoHosts) &&
           ListCarried(rule.setRwHosts) && ListCarried(rule.setRootHosts) &&
           ListCarried(rule.setSecurity);
}

bool Carried(const NFSExportRuleInfo_t &rule) {
    return !Holds(rule.sAnon, "|$") && !Holds(rule.sClientMatch, "|$") &&
           ListCarried(rule.setRoRules) && ListCarried(rule.setRwRules) &&
           ListCarried(rule.setSuperUser) && ListCarried(rule.setProtocols);
}

template <typename Rule> std::vector<Rule> CarriedOnly(const std::vector<Rule> &rules) {
    std::vector<Rule> carried;
    for (const Rule &rule : rules)
        if (Carried(rule))
            carried.push_back(rule);
    return carried;
}

std::size_t LeftOutLines() {
    std::size_t count = 0;
    for (const kdlog::Line &line : kdlog::Captured())
        if (line.text.find("holds a separator of the stored form") != std::string::npos)
            ++count;
    return count;
}

// The writer's text for the rules; leftOut receives the lines it logged for rules left out.
template <typename Rule, typename Compose>
std::string WrittenBy(Compose compose, const std::vector<Rule> &rules, std::size_t &leftOut) {
    kdlog::ClearCapture();
    const std::string written = compose(kJob, rules);
    leftOut = LeftOutLines();
    return written;
}

// The '$'-separated entries of an NFS value.
std::vector<std::string> Entries(const std::string &text) {
    std::vector<std::string> entries;
    for (std::string::size_type at = 0;;) {
        const std::string::size_type dollar = text.find('$', at);
        entries.push_back(text.substr(at, dollar == std::string::npos ? dollar : dollar - at));
        if (dollar == std::string::npos)
            return entries;
        at = dollar + 1;
    }
}

// Each rule comes from one entry, in order, and from nothing after it: the entry read alone
// (its first field made the form's marker, which only decides the form and, on 7-mode,
// whether the rule is persistent) gives that rule; the first entry that gives none ends the
// rules.
void CheckEntries(const std::string &text, const NfsRead &read) {
    const std::vector<std::string> entries = Entries(text);
    const std::size_t rules =
        read.sevenMode ? read.sevenModeRules.size() : read.clusterRules.size();
    REQUIRE(rules <= entries.size());
    for (std::size_t k = 0; k <= rules && k < entries.size(); ++k) {
        const std::string::size_type bar = entries[k].find('|');
        const std::string alone =
            bar == std::string::npos
                ? entries[k]
                : (read.sevenMode ? "true" : "##cmode##") + entries[k].substr(bar);
        const NfsRead one = ReadNfs(alone, read.sevenMode);
        REQUIRE(one.sevenMode == read.sevenMode);
        if (k == rules) {
            REQUIRE(one.sevenModeRules.empty() && one.clusterRules.empty());
        } else if (read.sevenMode) {
            REQUIRE(one.sevenModeRules.size() == 1 &&
                    Same(one.sevenModeRules[0], read.sevenModeRules[k]));
        } else {
            REQUIRE(one.clusterRules.size() == 1 &&
                    Same(one.clusterRules[0], read.clusterRules[k]));
        }
    }
    if (read.sevenMode)
        REQUIRE(read.persistent == (rules > 0 && entries[rules - 1].compare(0, 5, "true|") == 0));
}

void CheckNfs(const std::string &text, bool sevenModeForm) {
    const NfsRead read = ReadNfs(text, sevenModeForm);
    REQUIRE(Same(read, ReadNfs(text, sevenModeForm)));
    CheckEntries(text, read);
    std::size_t leftOut = 0;
    if (read.sevenMode) {
        REQUIRE(read.clusterRules.empty());
        for (const NFSSecurityRuleInfo_t &rule : read.sevenModeRules)
            REQUIRE(rule.sAnon.find_first_of("|$") == std::string::npos &&
                    MembersFit(rule.setRoHosts, false) && MembersFit(rule.setRwHosts, false) &&
                    MembersFit(rule.setRootHosts, false) && MembersFit(rule.setSecurity, true));
        // Written again (the writer marks every rule persistent), every rule the stored form
        // can carry reads back, and each one left out has its line.
        const std::vector<NFSSecurityRuleInfo_t> carried = CarriedOnly(read.sevenModeRules);
        const NfsRead again =
            ReadNfs(WrittenBy(ComposeNfsSevenModeInfo, read.sevenModeRules, leftOut), true);
        REQUIRE(again.sevenMode && SameList(again.sevenModeRules, carried));
        REQUIRE(again.persistent == !carried.empty());
        REQUIRE(leftOut == read.sevenModeRules.size() - carried.size());
    } else {
        REQUIRE(read.persistent && read.sevenModeRules.empty());
        for (const NFSExportRuleInfo_t &rule : read.clusterRules)
            REQUIRE(rule.iRuleIndex >= 0 &&
                    (rule.sAnon + rule.sClientMatch).find_first_of("|$") == std::string::npos &&
                    MembersFit(rule.setRoRules, false) && MembersFit(rule.setRwRules, false) &&
                    MembersFit(rule.setSuperUser, false) && MembersFit(rule.setProtocols, true));
        const std::vector<NFSExportRuleInfo_t> carried = CarriedOnly(read.clusterRules);
        const NfsRead again =
            ReadNfs(WrittenBy(ComposeNfsClusterInfo, read.clusterRules, leftOut), false);
        REQUIRE(!again.sevenMode && SameList(again.clusterRules, carried));
        REQUIRE(leftOut == read.clusterRules.size() - carried.size());
    }
}

std::vector<std::string> NonEmpty(const std::vector<std::string> &pieces) {
    std::vector<std::string> kept;
    for (const std::string &piece : pieces)
        if (!piece.empty())
            kept.push_back(piece);
    return kept;
}

void CheckCifs(const std::string &text) {
    std::vector<CIFSShareACL_t> acls, aclsAgain;
    std::vector<std::string> properties, propertiesAgain;
    REQUIRE(ParseCIFSACLsAndProps(text.c_str(), acls, properties) == !text.empty());
    REQUIRE(ParseCIFSACLsAndProps(text.c_str(), aclsAgain, propertiesAgain) == !text.empty());
    REQUIRE(SameList(acls, aclsAgain) && properties == propertiesAgain);
    REQUIRE(acls.size() <= static_cast<std::size_t>(std::count(text.begin(), text.end(), '|')) + 1);
    for (const CIFSShareACL_t &acl : acls)
        REQUIRE((acl.sAccess + acl.sUserOrGroup + acl.sUserName).find('|') == std::string::npos);

    // Written again: the entries the writer keeps read back as they were, and each entry it
    // leaves out has its line.
    std::vector<CIFSShareACL_t> kept;
    std::size_t leftOut = 0;
    for (const CIFSShareACL_t &acl : acls) {
        if (ComposeCifsInfo(kJob, {acl}, nullptr).empty())
            ++leftOut;
        else
            kept.push_back(acl);
    }
    CIFSShareInfo_t share;
    share.vProperties = properties;
    const std::vector<CIFSShareInfo_t> shares = {share};
    kdlog::ClearCapture();
    const std::string written = ComposeCifsInfo(kJob, acls, &shares);
    REQUIRE(LeftOutLines() == leftOut);
    std::vector<CIFSShareACL_t> aclsRead;
    std::vector<std::string> propertiesRead;
    ParseCIFSACLsAndProps(written.c_str(), aclsRead, propertiesRead);
    REQUIRE(SameList(aclsRead, kept));
    REQUIRE(NonEmpty(propertiesRead) == NonEmpty(properties));
}

void CheckNames(const std::string &text) {
    std::vector<std::string> pieces;
    for (std::string::size_type at = 0; at <= text.size();) {
        std::string::size_type end = text.find(';', at);
        if (end == std::string::npos)
            end = text.size();
        if (end > at)
            pieces.push_back(text.substr(at, end - at));
        at = end + 1;
    }
    for (const CIFSShareUserType type :
         {CIFS_SHARE_USER_GROUP, CIFS_SHARE_USER_NAME, CIFS_SHARE_UNIX_GROUP_NAME}) {
        std::vector<CIFSShareACL_t> acls(1); // appended to, not replaced
        REQUIRE(ParseCIFSAccessNames(text.c_str(), type, acls) == !text.empty());
        REQUIRE(acls.size() == pieces.size() + 1);
        std::string joined;
        for (std::size_t i = 1; i < acls.size(); ++i) {
            const CIFSShareACL_t &acl = acls[i];
            const std::string &name =
                type == CIFS_SHARE_USER_NAME ? acl.sUserName : acl.sUserOrGroup;
            REQUIRE(name == pieces[i - 1]);
            REQUIRE((type == CIFS_SHARE_USER_NAME ? acl.sUserOrGroup : acl.sUserName).empty());
            REQUIRE(acl.sAccess == (type == CIFS_SHARE_USER_GROUP  ? "full_control"
                                    : type == CIFS_SHARE_USER_NAME ? "Full Control"
                                                                   : "rwx"));
            joined += (i > 1 ? ";" : "") + name;
        }
        if (acls.size() > 1) {
            std::vector<CIFSShareACL_t> again;
            REQUIRE(ParseCIFSAccessNames(joined.c_str(), type, again));
            REQUIRE(SameList(again, std::vector<CIFSShareACL_t>(acls.begin() + 1, acls.end())));
        }
    }
}

void CheckProperties(const std::string &text) {
    std::vector<std::string> properties;
    REQUIRE(ParseCIFSProperties(text.c_str(), true, properties) == !text.empty());
    std::string joined;
    for (std::size_t i = 0; i < properties.size(); ++i) {
        REQUIRE(properties[i].find(',') == std::string::npos);
        REQUIRE(std::count(properties.begin(), properties.end(), properties[i]) == 1);
        joined += (i ? "," : "") + properties[i];
    }
    if (text.empty())
        return;
    std::vector<std::string> again;
    REQUIRE(ParseCIFSProperties(joined.c_str(), true, again) || joined.empty());
    REQUIRE(again == properties || (joined.empty() && properties == std::vector<std::string>{""}));
    // Adding the same text again changes nothing; removing it leaves nothing.
    std::vector<std::string> twice = properties;
    REQUIRE(ParseCIFSProperties(text.c_str(), true, twice) && twice == properties);
    REQUIRE(ParseCIFSProperties(text.c_str(), false, twice) && twice.empty());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    if (size > kMaxInput)
        return 0;
    const std::string text = HostText(data, size);
    CheckNfs(text, true);
    CheckNfs(text, false);
    CheckCifs(text);
    CheckNames(text);
    CheckProperties(text);
    kdlog::ClearCapture();
    return 0;
}

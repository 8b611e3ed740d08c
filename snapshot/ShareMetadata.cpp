/*
 * Turns the access rules of NFS exports and CIFS shares into one separator-delimited text and
 * reads such text back into records. The writers check the fields of an entry first and drop the
 * whole entry if a separator would shift its fields, so one bad rule does not spoil its
 * neighbours. On the way back, NFS text goes through SplitEntry, which cuts one entry into a fixed
 * number of fields, and CIFS text is first cut at the property marker and then at each '|'. Writer
 * and parser share the constants below, so a change to one alters both sides and stops already
 * stored texts from being read.
 */
#include "snapshot/ShareMetadata.h"

#include "kd/EvDebug.h"
#include "kd/KdStrings.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <set>

// The marker starts with '|', a character the writer refuses in ACL fields, so a written ACL entry
// cannot contain it. After the last entry's own '|' the text reads "||::", and the search matches
// from the second bar.
const char *const kSharePropertyMarker = "|::SharePropKDMetadata::|";

namespace {

const char kFieldSeparator = '|';
const char kEntrySeparator = '$';
const char kListSeparator = ',';
const char *const kClusterMarker = "##cmode##";
const char *const kQuotedSeparator = "\",\"";
// Must stay equal to the length of kQuotedSeparator (quote, comma, quote), because ParseAclEntry
// steps over the separator by this amount.
const std::string::size_type kQuotedSeparatorLength = 3;
const char *const kComposeTag = "ComposeFsInfo";
const char *const kNfsParseTag = "ParseNFSAccessPermissions";
const char *const kCifsParseTag = "ParseCIFSACLsAndProps";
const char *const kNamesParseTag = "ParseCIFSAccessNames";
const char *const kPropertiesParseTag = "ParseCIFSProperties";

const char *TrueFalse(bool value) {
    return value ? "true" : "false";
}

// May return a pointer into text, so the result is valid only while text lives unchanged; the
// callers use it within one log call.
const char *OrEmpty(const std::string &text) {
    return text.empty() ? "Empty" : text.c_str();
}

// ---- writer guards: a field may not hold the separators that delimit it

bool HasAny(const std::string &text, const char *characters) {
    return text.find_first_of(characters) != std::string::npos;
}

// For single-valued NFS fields. A ',' is allowed here because these fields are read back whole and
// not split into a list.
bool FieldFits(const std::string &field) {
    return !HasAny(field, "|$");
}

// For list fields, where a ',' inside a member would turn it into two members: "a,b" would come
// back as "a" and "b". An empty set fits.
bool ListFits(const std::set<std::string> &members) {
    return std::none_of(members.begin(), members.end(),
                        [](const std::string &member) { return HasAny(member, "|$,"); });
}

// A lone quote or comma is fine in an ACL field; only the three-character sequence splits it. '$'
// is allowed because CIFS entries are not joined with it.
bool AclFieldFits(const std::string &field) {
    return field.find(kFieldSeparator) == std::string::npos &&
           field.find(kQuotedSeparator) == std::string::npos;
}

void LogLeftOut(KDUint64 jobId, const char *what) {
    EvDebug log;
    log.DebugLvl(kComposeTag, -1, jobId,
                 "A field of %s holds a separator of the stored form; the entry is left out", what);
}

// The separator depends on what is already in value, not on the rule's position, so a rule left
// out at the start or in the middle leaves no stray '$'.
void AppendEntry(std::string &value, const std::string &entry) {
    if (!value.empty())
        value += kEntrySeparator;
    value += entry;
}

// An empty field still gets its place between the bars: "true", "", "false" gives "true||false".
// SplitEntry counts separators, so dropping empty fields would shift the later ones.
std::string JoinFields(const std::vector<std::string> &fields) {
    std::string joined;
    for (std::size_t i = 0; i < fields.size(); ++i) {
        if (i)
            joined += kFieldSeparator;
        joined += fields[i];
    }
    return joined;
}

// ---- parser helpers

// The fields of one entry that starts at from and runs to the next '$' (or the end):
// `separators` fields delimited by '|' and a last field. next receives where the following
// entry starts (npos when none follows). False when the entry lacks a '|' (the separators of
// the entries after it do not count).
bool SplitEntry(const std::string &text, std::string::size_type from, int separators,
                std::vector<std::string> &fields, std::string::size_type &next) {
    fields.clear();
    const std::string::size_type dollar = text.find(kEntrySeparator, from);
    const std::string::size_type end = dollar == std::string::npos ? text.size() : dollar;
    std::string::size_type start = from;
    for (int i = 0; i < separators; ++i) {
        const std::string::size_type bar = text.find(kFieldSeparator, start);
        // A bar beyond end belongs to a later entry; accepting it would merge two entries into
        // one.
        if (bar == std::string::npos || bar > end)
            return false;
        fields.push_back(text.substr(start, bar - start));
        start = bar + 1;
    }
    // The last field takes everything up to end, so surplus bars stay inside it: with two
    // separators, "a|b|c|d" gives "a", "b" and "c|d".
    fields.push_back(text.substr(start, end - start));
    // A closing '$' makes next equal to the text's length rather than npos. The caller then tries
    // once more on an empty rest, finds no bar and stops without adding a rule.
    next = dollar == std::string::npos ? dollar : dollar + 1;
    return true;
}

// The decimal value of the leading digits of text (0 when it starts with none).
std::int32_t LeadingNumber(const std::string &text) {
    std::int64_t value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9')
            break;
        // Capping after each digit keeps the 64-bit value from overflowing however long the text
        // is. "12abc" gives 12, "-5" gives 0 and "99999999999" gives 2147483647.
        value = std::min<std::int64_t>(value * 10 + (c - '0'),
                                       std::numeric_limits<std::int32_t>::max());
    }
    return static_cast<std::int32_t>(value);
}

// The result is a set, so repeated members collapse into one and their stored order is lost.
std::set<std::string> Members(const std::string &field) {
    std::set<std::string> members;
    ParseStrings(field, members, kListSeparator);
    return members;
}

void ParseSevenModeRules(KDUint64 jobId, const std::string &text, bool &persistent,
                         std::vector<NFSSecurityRuleInfo_t> &rules) {
    EvDebug log;
    persistent = false;
    rules.clear();
    std::vector<std::string> f;
    for (std::string::size_type at = 0; at != std::string::npos;) {
        // Passing at twice works because the start is taken by value and the next position by
        // reference. On failure the rules read so far are kept.
        if (!SplitEntry(text, at, 6, f, at))
            break;
        // Overwritten for each entry that splits, so it stays false when none does.
        persistent = f[0] == "true";
        NFSSecurityRuleInfo_t rule;
        rule.sAnon = f[1];
        rule.bNoSuid = f[2] == "true";
        log.DebugLvl(kNfsParseTag, 1, jobId,
                     "Persistent:[%d], Anon:[%s], NoSuid:[%d], SrcRoHosts:[%s], SrcRWHosts:[%s], "
                     "SrcRootHosts:[%s], Security:[%s]",
                     persistent ? 1 : 0, OrEmpty(f[1]), rule.bNoSuid ? 1 : 0, OrEmpty(f[3]),
                     OrEmpty(f[4]), OrEmpty(f[5]), OrEmpty(f[6]));
        rule.setRoHosts = Members(f[3]);
        rule.setRwHosts = Members(f[4]);
        rule.setRootHosts = Members(f[5]);
        rule.setSecurity = Members(f[6]);
        rules.push_back(rule);
    }
    log.DebugLvl(kNfsParseTag, 0, jobId, "%s",
                 "Successfully parsed the old metadata information from the database");
}

void ParseClusterRules(KDUint64 jobId, const std::string &text, bool &persistent,
                       std::vector<NFSExportRuleInfo_t> &rules) {
    EvDebug log;
    // This form has no persistent field, so the value is fixed even when no rule is read.
    persistent = true;
    rules.clear();
    std::vector<std::string> f;
    for (std::string::size_type at = 0; at != std::string::npos;) {
        // Nine fields, of which f[0] is the marker. It is not compared again here, since the
        // caller has chosen the form from the start of the text.
        if (!SplitEntry(text, at, 8, f, at))
            break;
        NFSExportRuleInfo_t rule;
        rule.iRuleIndex = LeadingNumber(f[1]);
        rule.sAnon = f[2];
        rule.bNoSuid = f[3] == "true";
        rule.sClientMatch = f[4];
        log.DebugLvl(kNfsParseTag, 1, jobId,
                     "APIType:[%s], RuleIndex:[%d], Anon:[%s], NoSuid:[%d], ClientMatch:[%s], "
                     "SrcRoHosts:[%s], SrcRWHosts:[%s], SrcRootHosts:[%s], Protocol:[%s]",
                     kClusterMarker, rule.iRuleIndex, OrEmpty(f[2]), rule.bNoSuid ? 1 : 0,
                     f[4].c_str(), OrEmpty(f[5]), OrEmpty(f[6]), OrEmpty(f[7]), OrEmpty(f[8]));
        rule.setRoRules = Members(f[5]);
        rule.setRwRules = Members(f[6]);
        rule.setSuperUser = Members(f[7]);
        rule.setProtocols = Members(f[8]);
        rules.push_back(rule);
    }
    log.DebugLvl(kNfsParseTag, 0, jobId, "%s",
                 "Successfully parsed the new cmode metadata information from the database");
}

// One ACL entry "access","user-or-group","user-name" (without its '|'); false when a
// quoted separator is missing.
bool ParseAclEntry(const std::string &entry, CIFSShareACL_t &acl) {
    const std::string::size_type first = entry.find(kQuotedSeparator);
    if (first == std::string::npos)
        return false;
    const std::string rest = entry.substr(first + kQuotedSeparatorLength);
    const std::string::size_type second = rest.find(kQuotedSeparator);
    if (second == std::string::npos)
        return false;
    // The substring skips the opening quote. If the entry begins with the separator itself, first
    // - 1 would wrap round to a huge length and take the whole rest, hence the separate case. For
    // "rwx","","bob" first is 4, which gives rwx; the rest then starts with a separator, so the
    // group is empty and the name is bob.
    acl.sAccess = first == 0 ? std::string() : entry.substr(1, first - 1);
    acl.sUserOrGroup = rest.substr(0, second);
    acl.sUserName = rest.substr(second + kQuotedSeparatorLength);
    // Drops the closing quote. The test is needed because pop_back on an empty string is
    // undefined.
    if (!acl.sUserName.empty())
        acl.sUserName.pop_back();
    return true;
}

// Whether a written ACL entry reads back as acl: a field whose first or last characters make
// a quoted separator with the quotes around it (",\"x" first, "x\"," before a separator)
// would be split in the wrong place.
bool ReadsBackAs(const std::string &entry, const CIFSShareACL_t &acl) {
    // Running the real parser catches what AclFieldFits cannot see. An access of x", holds no full
    // separator, yet once quoted it is followed by a quote, so the parser would cut the access
    // down to x and push the remainder into the group.
    CIFSShareACL_t read;
    return ParseAclEntry(entry, read) && read.sAccess == acl.sAccess &&
           read.sUserOrGroup == acl.sUserOrGroup && read.sUserName == acl.sUserName;
}

} // namespace

// ---- writers

std::string ComposeNfsSevenModeInfo(KDUint64 jobId,
                                    const std::vector<NFSSecurityRuleInfo_t> &rules) {
    std::string value;
    for (const NFSSecurityRuleInfo_t &rule : rules) {
        // One unfit field drops the whole rule, because a rule stored with a field missing would
        // describe different access. If no rule fits, the result is an empty string.
        if (!FieldFits(rule.sAnon) || !ListFits(rule.setRoHosts) || !ListFits(rule.setRwHosts) ||
            !ListFits(rule.setRootHosts) || !ListFits(rule.setSecurity)) {
            LogLeftOut(jobId, "an export rule");
            continue;
        }
        // The first field is the persistent flag, written as "true" for each rule. The field order
        // must match the indexes ParseSevenModeRules reads, f[0] to f[6].
        AppendEntry(value,
                    JoinFields({"true", rule.sAnon, TrueFalse(rule.bNoSuid),
                                StringizeSet(rule.setRoHosts), StringizeSet(rule.setRwHosts),
                                StringizeSet(rule.setRootHosts), StringizeSet(rule.setSecurity)}));
    }
    return value;
}

std::string ComposeNfsClusterInfo(KDUint64 jobId, const std::vector<NFSExportRuleInfo_t> &rules) {
    std::string value;
    for (const NFSExportRuleInfo_t &rule : rules) {
        if (!FieldFits(rule.sAnon) || !FieldFits(rule.sClientMatch) || !ListFits(rule.setRoRules) ||
            !ListFits(rule.setRwRules) || !ListFits(rule.setSuperUser) ||
            !ListFits(rule.setProtocols)) {
            LogLeftOut(jobId, "an export-policy rule");
            continue;
        }
        // The marker leads each entry, and the first one is what makes ParseNFSAccessPermissions
        // choose the cluster form. The order must match f[0] to f[8] in ParseClusterRules.
        AppendEntry(value,
                    JoinFields({kClusterMarker, std::to_string(rule.iRuleIndex), rule.sAnon,
                                TrueFalse(rule.bNoSuid), rule.sClientMatch,
                                StringizeSet(rule.setRoRules), StringizeSet(rule.setRwRules),
                                StringizeSet(rule.setSuperUser), StringizeSet(rule.setProtocols)}));
    }
    return value;
}

std::string ComposeCifsInfo(KDUint64 jobId, const std::vector<CIFSShareACL_t> &acls,
                            const std::vector<CIFSShareInfo_t> *shares) {
    std::string value;
    for (const CIFSShareACL_t &acl : acls) {
        // Built before the checks because ReadsBackAs needs the finished entry, without its
        // closing '|'.
        const std::string entry = "\"" + acl.sAccess + kQuotedSeparator + acl.sUserOrGroup +
                                  kQuotedSeparator + acl.sUserName + "\"";
        if (!AclFieldFits(acl.sAccess) || !AclFieldFits(acl.sUserOrGroup) ||
            !AclFieldFits(acl.sUserName) || !ReadsBackAs(entry, acl)) {
            LogLeftOut(jobId, "a share ACL entry");
            continue;
        }
        value += entry + "|";
    }
    if (!shares || shares->size() != 1 || shares->front().vProperties.empty())
        return value;
    std::string properties;
    for (const std::string &property : shares->front().vProperties) {
        // Only ',' is refused: the property part is the last one and is split at commas alone, so
        // a '|' in a property does no harm.
        if (property.find(kListSeparator) != std::string::npos) {
            LogLeftOut(jobId, "a share property");
            continue;
        }
        properties += (properties.empty() ? "" : ",") + property;
    }
    // If each property was left out, the marker is omitted as well and the value is the same as
    // for a share without properties.
    if (!properties.empty())
        value += kSharePropertyMarker + properties;
    return value;
}

// ---- parsers

bool ParseNFSAccessPermissions(KDUint64 jobId, const char *text, bool &persistent,
                               std::vector<NFSSecurityRuleInfo_t> &securityRules,
                               std::vector<NFSExportRuleInfo_t> &exportRules,
                               bool &isSevenModeForm) {
    if (!text)
        return false;
    const std::string value(text);
    EvDebug log;
    log.DebugLvl(kNfsParseTag, 1, jobId, "MetaData is [%s]", value.c_str());
    const std::string::size_type bar = value.find(kFieldSeparator);
    // For "##cmode##|1|..." bar is 9 and the first nine characters equal the marker, so the
    // cluster form is chosen; "true|..." gives 7-mode.
    if (bar != std::string::npos && bar > 0)
        isSevenModeForm = value.compare(0, bar, kClusterMarker) != 0;
    // Only the list of the chosen form is cleared and filled; the other keeps what the caller had
    // in it. The result is true even if no rule could be read.
    if (isSevenModeForm)
        ParseSevenModeRules(jobId, value, persistent, securityRules);
    else
        ParseClusterRules(jobId, value, persistent, exportRules);
    return true;
}

bool ParseCIFSACLsAndProps(const char *text, std::vector<CIFSShareACL_t> &acls,
                           std::vector<std::string> &properties) {
    // Emptied before the text is tested, so a false result also leaves no entries from an earlier
    // call.
    acls.clear();
    properties.clear();
    EvDebug log;
    if (!text || !*text) {
        log.DebugLvl(kCifsParseTag, 1, "%s", "Empty CIFS permission metaData, return");
        return false;
    }
    const std::string value(text);
    log.DebugLvl(kCifsParseTag, 1, "MetaData is [%s]", value.c_str());
    std::string aclText = value;
    std::string propertyText;
    const std::string::size_type marker = value.find(kSharePropertyMarker);
    // The property part has to be cut off before the scan for '|', or its pieces would be taken
    // for ACL entries.
    if (marker != std::string::npos) {
        aclText = value.substr(0, marker);
        propertyText = value.substr(marker + std::char_traits<char>::length(kSharePropertyMarker));
        log.DebugLvl(kCifsParseTag, 1, "ACL MetaData is [%s]", aclText.c_str());
        log.DebugLvl(kCifsParseTag, 1, "Share prop MetaData is [%s]", propertyText.c_str());
    }
    std::string::size_type at = 0;
    while (at < aclText.size()) {
        std::string::size_type bar = aclText.find(kFieldSeparator, at);
        if (bar == std::string::npos)
            bar = aclText.size();
        CIFSShareACL_t acl;
        // Empty pieces and malformed entries are skipped and the scan goes on, unlike the NFS
        // parsers, which stop at the first bad entry.
        if (bar > at && ParseAclEntry(aclText.substr(at, bar - at), acl))
            acls.push_back(acl);
        at = bar + 1;
    }
    // The result is ignored because a share without properties is normal; the list then stays
    // empty.
    ParseCIFSProperties(propertyText.c_str(), true, properties);
    return true;
}

bool ParseCIFSAccessNames(const char *text, CIFSShareUserType userType,
                          std::vector<CIFSShareACL_t> &acls) {
    EvDebug log;
    if (!text || !*text) {
        log.DebugLvl(kNamesParseTag, 1, "%s", "Empty CIFS user-name or unix-group-name, return");
        return false;
    }
    const char *label = userType == CIFS_SHARE_USER_GROUP  ? "user-group"
                        : userType == CIFS_SHARE_USER_NAME ? "user-name"
                                                           : "unix-group-name";
    log.DebugLvl(kNamesParseTag, 1, "[%s] list is [%s]", label, text);
    const std::string names(text);
    std::string::size_type at = 0;
    // When the last name has been taken, at becomes size + 1 and ends the loop. "a;;b" adds a and
    // b, since the empty piece between them is skipped.
    while (at <= names.size()) {
        std::string::size_type end = names.find(';', at);
        if (end == std::string::npos)
            end = names.size();
        const std::string name = names.substr(at, end - at);
        at = end + 1;
        if (name.empty())
            continue;
        CIFSShareACL_t acl;
        // The user type selects both the field that gets the name and the spelling of full access;
        // the two must stay paired.
        if (userType == CIFS_SHARE_USER_GROUP) {
            acl.sUserOrGroup = name;
            acl.sAccess = "full_control";
        } else if (userType == CIFS_SHARE_USER_NAME) {
            acl.sUserName = name;
            acl.sAccess = "Full Control";
        } else {
            acl.sUserOrGroup = name;
            acl.sAccess = "rwx";
        }
        acls.push_back(acl);
    }
    return true;
}

bool ParseCIFSProperties(const char *text, bool add, std::vector<std::string> &properties) {
    if (!text || !*text) {
        EvDebug log;
        log.DebugLvl(kPropertiesParseTag, 2, "%s", "Empty CIFS properties, return");
        return false;
    }
    const std::string pieces(text);
    // The set answers whether a property is known, while the vector keeps the order in which
    // properties were first seen.
    std::set<std::string> present(properties.begin(), properties.end());
    std::set<std::string> removed;
    std::string::size_type at = 0;
    // The <= lets a closing comma yield one more, empty piece: "a," gives "a" and "".
    while (at <= pieces.size()) {
        std::string::size_type end = pieces.find(kListSeparator, at);
        if (end == std::string::npos)
            end = pieces.size();
        const std::string piece = pieces.substr(at, end - at);
        at = end + 1;
        if (!add)
            removed.insert(piece);
        else if (present.insert(piece).second)
            properties.push_back(piece);
    }
    // Removal waits until the whole text is read, so a single pass drops each listed property,
    // repeated ones included.
    if (!add)
        properties.erase(
            std::remove_if(properties.begin(), properties.end(),
                           [&](const std::string &p) { return removed.count(p) != 0; }),
            properties.end());
    return true;
}

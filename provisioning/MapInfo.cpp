/*
 * Turns the map-info JSON of a request into host entries and supplies the values that mapping
 * derives from them. ParseMapInfo is lenient: missing or mistyped members become empty values, and
 * judging them is left to Map and UnMap. The OS type and the group name are worked out later, from
 * the fields of an entry.
 */
#include "provisioning/MapInfo.h"

#include "kd/EvDebug.h"
#include "json/kdjson.h"

#include <cerrno>
#include <cstdlib>
#include <limits>

namespace {

const char *const kParseTag = "KDProvNetAppLUN::ParseMapInfo";

// The string member key of object, or "" when it is missing or not a string.
std::string StringMember(const kdjson::Object &object, const std::string &key) {
    return object.has<kdjson::String>(key) ? object.get<kdjson::String>(key) : std::string();
}

// List items that are not objects, or have no "endpoint" string, are skipped. A missing list gives
// an empty vector, which a map refuses and an unmap does not look at.
std::vector<std::string> Endpoints(const kdjson::Object &host) {
    std::vector<std::string> endpoints;
    if (!host.has<kdjson::Array>("endpoints"))
        return endpoints;
    const kdjson::Array &list = host.get<kdjson::Array>("endpoints");
    for (std::uint32_t i = 0; i < list.size(); ++i) {
        if (!list.values()[i].is<kdjson::Object>())
            continue;
        const kdjson::Object &endpoint = list.get<kdjson::Object>(i);
        if (!endpoint.empty() && endpoint.has<kdjson::String>("endpoint"))
            endpoints.push_back(endpoint.get<kdjson::String>("endpoint"));
    }
    return endpoints;
}

// An item that is not an object still yields an entry, one without a host name. Map and UnMap then
// refuse it, where skipping it would silently lose a host.
mapInfo HostEntry(const kdjson::Array &hosts, std::uint32_t i) {
    mapInfo entry;
    if (!hosts.values()[i].is<kdjson::Object>())
        return entry;
    const kdjson::Object &host = hosts.get<kdjson::Object>(i);
    entry.hostname = StringMember(host, "hostname");
    entry.hostos = StringMember(host, "hostos");
    entry.endpoints = Endpoints(host);
    entry.protocol = ParseMapProtocol(StringMember(host, "protocol"));
    return entry;
}

} // namespace

// Reads a leading decimal number and ignores what follows it: "7x" gives 7. Text without a number,
// such as "" or "abc", gives 0.
std::int16_t ParseMapProtocol(const std::string &text) {
    const char *start = text.c_str();
    while (*start == ' ' || *start == '\t')
        ++start;
    char *end = nullptr;
    // strtol sets errno on overflow but does not clear it on success, so an old ERANGE would spoil
    // a good number.
    errno = 0;
    const long number = std::strtol(start, &end, 10);
    // The range is tested before the cast, which could otherwise turn 70000 into 4464.
    if (end == start || errno == ERANGE || number < std::numeric_limits<std::int16_t>::min() ||
        number > std::numeric_limits<std::int16_t>::max())
        return 0;
    return static_cast<std::int16_t>(number);
}

// Appends to hosts and does not clear it. True means only that the document held something:
// without a "hosts" array nothing is added, so callers also test for an empty list.
bool ParseMapInfo(const char *document, KDUint64 jobId, std::vector<mapInfo> &hosts) {
    if (!document) {
        EvDebug().DebugJob(-1, kParseTag, jobId, "%s", "Invalid parameters");
        return false;
    }
    kdjson::Object object;
    object.parse(std::string(document)); // what was read before a break still counts
    if (object.empty()) {
        EvDebug().DebugJob(-1, kParseTag, jobId, "%s", "Unable to parse the input json string");
        return false;
    }
    if (!object.has<kdjson::Array>("hosts"))
        return true;
    const kdjson::Array &list = object.get<kdjson::Array>("hosts");
    for (std::uint32_t i = 0; i < list.size(); ++i)
        hosts.push_back(HostEntry(list, i));
    return true;
}

// Looks for each key anywhere in the lowercased name, and the first row that fits wins: "SunOS
// 5.10" becomes "solaris", an unknown name becomes "". Run it once on the raw name, because a
// result such as "solaris" or "hpux" matches no key and would be emptied by a second pass.
void xlateOsType(std::string &osType) {
    static const struct {
        const char *key;
        const char *type;
    } kTable[] = {{"windows", "windows"},
                  {"sunos", "solaris"},
                  {"linux", "linux"},
                  {"hp-ux", "hpux"},
                  {"aix", "aix"}};
    EvDebug().DebugLvl("xlateOsType", 0, "Input os type :[%s]", osType.c_str());
    std::string lower = osType;
    for (char &c : lower)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    std::string translated;
    for (const auto &row : kTable) {
        if (lower.find(row.key) != std::string::npos) {
            translated = row.type;
            break;
        }
    }
    osType = translated;
    EvDebug().DebugLvl("xlateOsType", 0, "Output os type :[%s]", osType.c_str());
}

// Host "db1" gives "db1_igroup_provisioning_iscsi" or "db1_igroup_provisioning_fc". UnMap finds
// the group that Map used only by building this name again, so a changed format would no longer
// reach existing mappings.
std::string ProvisioningIgroupName(const std::string &host, std::int16_t protocol) {
    return host + "_" + "igroup_provisioning_" + (protocol == kMapProtocolIscsi ? "iscsi" : "fc");
}

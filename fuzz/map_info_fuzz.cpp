// Fuzz target for the map-info document of LUN mapping and its protocol texts.
//  - Parsing any text is safe, and parsing is a function of the text alone.
//  - Each record comes from one entry of "hosts", each endpoint from one object: no more
//    records than the text has characters, no more endpoints than it has '{'.
//  - What is written back parses to the same: the records, written again as a map-info
//    document by the JSON writer (the protocol as its decimal text), read back unchanged.
//  - The protocol number is the decimal number the text starts with after blanks, in 16 bits;
//    written again in decimal it reads back the same.
#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "FuzzHostText.h"
#include "FuzzRequire.h"
#include "kd/EvDebug.h"
#include "provisioning/MapInfo.h"
#include "json/kdjson.h"

namespace {

constexpr std::size_t kMaxInput = 16 * 1024;

bool Same(const mapInfo &a, const mapInfo &b) {
    return a.hostname == b.hostname && a.endpoints == b.endpoints && a.protocol == b.protocol &&
           a.hostos == b.hostos;
}

bool SameList(const std::vector<mapInfo> &a, const std::vector<mapInfo> &b) {
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(),
                      [](const mapInfo &x, const mapInfo &y) { return Same(x, y); });
}

kdjson::Value Text(const std::string &text) {
    kdjson::Value value;
    value.import(kdjson::String(text));
    return value;
}

// The records as the host writes the document.
std::string Written(const std::vector<mapInfo> &hosts) {
    kdjson::Array list;
    for (const mapInfo &host : hosts) {
        kdjson::Object entry;
        entry.import("hostname", Text(host.hostname));
        entry.import("hostos", Text(host.hostos));
        entry.import("protocol", Text(std::to_string(host.protocol)));
        kdjson::Array endpoints;
        for (const std::string &endpoint : host.endpoints) {
            kdjson::Object item;
            item.import("endpoint", Text(endpoint));
            endpoints << kdjson::Value(item);
        }
        kdjson::Value endpointList;
        endpointList.import(endpoints);
        entry.import("endpoints", endpointList);
        list << kdjson::Value(entry);
    }
    kdjson::Value hostList;
    hostList.import(list);
    kdjson::Object document;
    document.import("hosts", hostList);
    std::ostringstream text;
    text << document;
    return text.str();
}

void CheckProtocol(const std::string &text) {
    const std::int16_t protocol = ParseMapProtocol(text);
    REQUIRE(ParseMapProtocol(text) == protocol);
    REQUIRE(ParseMapProtocol(std::to_string(protocol)) == protocol);
    std::string::size_type start = text.find_first_not_of(" \t");
    if (start == std::string::npos)
        start = text.size();
    // Whatever follows the number does not change it.
    char *end = nullptr;
    errno = 0;
    const long number = std::strtol(text.c_str() + start, &end, 10);
    if (protocol != 0)
        REQUIRE(number == protocol && errno == 0);
    else if (end != text.c_str() + start && errno == 0)
        REQUIRE(number == 0 || number < INT16_MIN || number > INT16_MAX);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    if (size > kMaxInput)
        return 0;
    const std::string text = HostText(data, size);
    std::vector<mapInfo> hosts, again;
    const bool parsed = ParseMapInfo(text.c_str(), 1, hosts);
    REQUIRE(ParseMapInfo(text.c_str(), 1, again) == parsed);
    REQUIRE(SameList(hosts, again));
    if (!parsed)
        REQUIRE(hosts.empty());
    const std::size_t braces = std::count(text.begin(), text.end(), '{');
    REQUIRE(hosts.size() <= text.size());
    for (const mapInfo &host : hosts)
        REQUIRE(host.endpoints.size() <= braces);

    if (parsed) {
        std::vector<mapInfo> read;
        REQUIRE(ParseMapInfo(Written(hosts).c_str(), 1, read));
        REQUIRE(SameList(read, hosts));
    }
    CheckProtocol(text);
    kdlog::ClearCapture();
    return 0;
}

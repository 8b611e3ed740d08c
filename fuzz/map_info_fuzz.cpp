// Fuzz target for the map-info document of LUN mapping and its protocol texts.
//  - Parsing any text is safe, and parsing is a function of the text alone.
//  - Each record comes from one entry of "hosts": as many records as the JSON library finds
//    entries in the document; each endpoint comes from one object: no more endpoints than
//    the text has '{'.
//  - What is written back parses to the same: the records, written again as a map-info
//    document by the JSON writer (the protocol as its decimal text), read back unchanged.
//  - The protocol number is the decimal number the text starts with after blanks, in 16 bits:
//    any 16-bit number, after blanks, followed by text that does not go on with a digit,
//    reads as itself, with leading zeros too; numbers beyond 16 bits, texts that start with
//    "0x", and texts that start with a letter or sign other than '+' or '-', read as 0; what
//    follows the number does not change it.
#include <algorithm>
#include <cctype>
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

// The number of "hosts" entries of the document, as the JSON library reads it: the records
// ParseMapInfo must give, one per entry; false when the text is no JSON object with members.
bool HostEntries(const std::string &text, std::size_t &entries) {
    kdjson::Object document;
    document.parse(text);
    if (document.empty())
        return false;
    entries =
        document.has<kdjson::Array>("hosts") ? document.get<kdjson::Array>("hosts").size() : 0;
    return true;
}

// What the protocol reader must give for texts built around a number taken from the input:
// the number itself after blanks and before any text that does not go on with a digit, 0
// for numbers beyond 16 bits and for texts that do not start with a number.
void CheckProtocol(const std::uint8_t *data, std::size_t size, const std::string &text) {
    const std::int16_t protocol = ParseMapProtocol(text);
    REQUIRE(ParseMapProtocol(text) == protocol);
    REQUIRE(ParseMapProtocol(std::to_string(protocol)) == protocol);
    // Nothing after the number, or its absence, changes it.
    REQUIRE(ParseMapProtocol(text + "x") == protocol);
    const std::size_t start = text.find_first_not_of(" \t");
    if (start != std::string::npos && std::isgraph(static_cast<unsigned char>(text[start])) &&
        !std::isdigit(static_cast<unsigned char>(text[start])) && text[start] != '+' &&
        text[start] != '-')
        REQUIRE(protocol == 0);

    const std::uint16_t bits = size >= 2 ? static_cast<std::uint16_t>(data[0] | (data[1] << 8)) : 0;
    const std::int16_t number = static_cast<std::int16_t>(bits);
    const std::string tail =
        !text.empty() && std::isdigit(static_cast<unsigned char>(text[0])) ? "," + text : text;
    REQUIRE(ParseMapProtocol(std::to_string(number) + tail) == number);
    REQUIRE(ParseMapProtocol(" \t " + std::to_string(number) + tail) == number);
    // Leading zeros do not make another number; a "0x" reads as 0 whatever follows.
    const std::string zeros(1 + bits % 3, '0');
    const std::string digits = std::to_string(std::abs(static_cast<int>(number)));
    REQUIRE(ParseMapProtocol((number < 0 ? "-" : "") + zeros + digits + tail) == number);
    REQUIRE(ParseMapProtocol("0x" + text) == 0);
    const long beyond = 32768L + bits;
    REQUIRE(ParseMapProtocol(std::to_string(beyond) + tail) == 0);
    REQUIRE(ParseMapProtocol(std::to_string(-beyond - 1) + tail) == 0);
    REQUIRE(ParseMapProtocol(std::string(20 + bits % 20, '9') + tail) == 0);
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
    std::size_t entries = 0;
    REQUIRE(HostEntries(text, entries) == parsed);
    if (parsed)
        REQUIRE(hosts.size() == entries);
    const std::size_t braces = std::count(text.begin(), text.end(), '{');
    for (const mapInfo &host : hosts)
        REQUIRE(host.endpoints.size() <= braces);

    if (parsed) {
        std::vector<mapInfo> read;
        REQUIRE(ParseMapInfo(Written(hosts).c_str(), 1, read));
        REQUIRE(SameList(read, hosts));
    }
    CheckProtocol(data, size, text);
    kdlog::ClearCapture();
    return 0;
}

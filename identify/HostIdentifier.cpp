/*
 * Parses the VMware host identifier and produces the form of it that may be logged.
 * ReadHostIdentifier is the single parser: it walks the items once and returns positions rather
 * than copies. getESXFromHostIdentifier cuts its values out of those positions, and
 * MaskVMWareHostIdentifier overwrites the password range in a copy. The positions are therefore
 * valid only for the very text that was parsed.
 */
#include "identify/HostIdentifier.h"

#include "kd/EvDebug.h"

#include <algorithm>
#include <cctype>

namespace {

const char *const kEsxTag = "KDSnapEngineNetapp::getESXFromHostIdentifier";
const char *const kPrintTag = "KDSnapEngineNetapp::PrintVMWareHostIdentifier";

// What PrintVMWareHostIdentifier logs at most.
constexpr std::size_t kMaxLoggedIdentifier = 4095;

// Must stay in lower case, because IsPasswordKey lowers only the characters of the text before
// comparing.
const std::string kPasswordKey = "password";

typedef std::string::size_type Pos;
constexpr Pos kNone = std::string::npos;

// True when text[at, colon) is the password key, in any letter case.
bool IsPasswordKey(const std::string &text, Pos at, Pos colon) {
    // Equal lengths also keep text[at + i] below in front of the colon, so the loop cannot run
    // past the text.
    if (colon - at != kPasswordKey.size())
        return false;
    // The cast is needed because std::tolower is undefined for negative char values.
    for (Pos i = 0; i < kPasswordKey.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(text[at + i])) != kPasswordKey[i])
            return false;
    return true;
}

// Keeps the first value found for a key.
void Take(HostIdentifierValue &value, Pos begin, Pos end) {
    if (value.found)
        return;
    value.found = true;
    value.begin = begin;
    value.end = end;
}

// The password runs from begin to the last '}' of the text, or to its end.
HostIdentifierValue PasswordFrom(const std::string &text, Pos begin) {
    // The last brace is used because the password may contain braces itself: in "{password:a}b}"
    // the value starts at 10 and the last brace is at 13, which gives "a}b". A brace that lies
    // before the value must not become its end, hence the comparison with begin.
    const Pos brace = text.rfind('}');
    HostIdentifierValue password;
    Take(password, begin, brace != kNone && brace >= begin ? brace : text.size());
    return password;
}

// The addresses of a vmkernel value, each followed by '|'; an address the value ends
// without a '|' is taken too.
std::vector<std::string> VmkernelAddresses(const std::string &field) {
    // For example, "a|b|" and "a|b" both give a and b, while "a||b" keeps an empty piece in the
    // middle.
    std::vector<std::string> addresses;
    Pos at = 0;
    while (at < field.size()) {
        Pos bar = field.find('|', at);
        if (bar == kNone)
            bar = field.size();
        addresses.push_back(field.substr(at, bar - at));
        at = bar + 1;
    }
    return addresses;
}

// The result may point into text, so it is valid only while that string lives unchanged.
const char *OrEmpty(const std::string &text) {
    return text.empty() ? "EMPTY" : text.c_str();
}

} // namespace

HostIdentifierValues ReadHostIdentifier(const std::string &text) {
    HostIdentifierValues values;
    const bool braced = !text.empty() && text[0] == '{';
    bool first = true;
    // In "{vcname:v,esxname:e}" the walk starts at 1, finds the colon at 7 and the comma at 9, and
    // goes on at 10 with first now false. The loop header clears first even after an item without
    // a key, so in "{x,esxname:e}" esxname is still accepted.
    for (Pos pos = braced ? 1 : 0; pos < text.size(); first = false) {
        const Pos colon = text.find(':', pos);
        const Pos stop = text.find_first_of(",}", pos);
        if (colon == kNone || (stop != kNone && stop < colon)) { // an item without a key
            if (stop == kNone || text[stop] == '}')
                break;
            pos = stop + 1;
            continue;
        }
        const Pos begin = colon + 1;
        // Has to come before the search for a comma, which would otherwise cut a password that
        // contains one, and before the exit for a value without an end.
        if (IsPasswordKey(text, pos, colon)) {
            values.password = PasswordFrom(text, begin);
            break;
        }
        // A comma takes precedence over a brace, so in "{vcname:a}b,esxname:e}" the vcname value
        // is "a}b".
        Pos end = text.find(',', begin);
        if (end == kNone)
            end = text.find('}', begin);
        if (end == kNone) // a value without an end: its key counts as absent
            break;
        const std::string key = text.substr(pos, colon - pos);
        // An unknown key, or one in a place where it does not count, matches no branch; the walk
        // still moves past its value, so that later items are found.
        if (key == "vcname" && first && braced)
            Take(values.vcName, begin, end);
        else if (key == "esxname" && !first)
            Take(values.esxName, begin, end);
        else if (key == "vmkernel")
            Take(values.vmkernel, begin, end);
        else if (key == "clusterId")
            Take(values.clusterId, begin, end);
        if (text[end] == '}')
            break;
        pos = end + 1;
    }
    return values;
}

void getESXFromHostIdentifier(const std::string &hostIdentifier, std::string &esxName,
                              std::string &vcName, std::string &clusterId,
                              std::vector<std::string> &vmkernelAddresses) {
    const HostIdentifierValues values = ReadHostIdentifier(hostIdentifier);
    // In() gives an empty string for a missing key, and this is what clears the caller's previous
    // vcName and esxName.
    vcName = values.vcName.In(hostIdentifier);
    esxName = values.esxName.In(hostIdentifier);
    vmkernelAddresses.clear();
    EvDebug log;
    log.Debug(kEsxTag, "Mounting to VMKernel IPs:");
    for (const std::string &address : VmkernelAddresses(values.vmkernel.In(hostIdentifier))) {
        vmkernelAddresses.push_back(address);
        log.Debug(kEsxTag, "[%s]", address.c_str());
    }
    if (values.clusterId.found)
        clusterId = values.clusterId.In(hostIdentifier);
    log.Debug(kEsxTag, "VCName:[%s],ESXName:[%s], ClusterName [%s] sizeof VMKernel IPs:[%u]",
              OrEmpty(vcName), OrEmpty(esxName), OrEmpty(clusterId),
              static_cast<unsigned>(vmkernelAddresses.size()));
}

std::string MaskVMWareHostIdentifier(const std::string &hostIdentifier) {
    std::string masked = hostIdentifier;
    // The range was found in the original, and masked is a copy of equal length, so the positions
    // fit. The mask keeps the password's length.
    const HostIdentifierValue password = ReadHostIdentifier(hostIdentifier).password;
    if (password.found)
        std::fill(masked.begin() + static_cast<std::ptrdiff_t>(password.begin),
                  masked.begin() + static_cast<std::ptrdiff_t>(password.end), '*');
    return masked;
}

bool PrintVMWareHostIdentifier(const std::string &hostIdentifier) {
    // Masking comes before cutting. The end of the password is the last brace of the whole text,
    // and a text cut first could end at a brace inside the password and leave the characters after
    // it readable.
    const std::string logged =
        MaskVMWareHostIdentifier(hostIdentifier).substr(0, kMaxLoggedIdentifier);
    EvDebug log;
    log.Debug(kPrintTag, "VmWare Host Identifier [%s].", logged.c_str());
    return true;
}

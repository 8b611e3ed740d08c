#include "identify/DeviceIdentifier.h"

#include "host/TextEscape.h"
#include "host/TextUtil.h"
#include "kd/EvDebug.h"
#include "ontap/ManageONTAP.h"

#include <cctype>

namespace {

const char *const kParseTag = "KDSnapEngineNetapp::ParseDeviceIdentifier";
const char *const kUuidTag = "KDSnapEngineNetapp::GetIdentifierFromUUID";

// The LUN serial number sits in the LUN UUID as 24 hexadecimal digits from position 18.
constexpr std::size_t kSerialStart = 18;
constexpr std::size_t kSerialBytes = 12;
// The longest FC target identifier kept.
constexpr std::size_t kMaxFcIdentifier = 49;

// One value of a key:value text. The value starts after the key's colon and ends before the
// first ',' after it, or else before the first '}' after it; with neither the key counts as
// absent.
struct PairValue {
    bool found = false;
    bool endedAtBrace = false;
    std::string text;
};

PairValue ValueFrom(const std::string &text, std::string::size_type keyAt,
                    std::string::size_type keyLength) {
    PairValue value;
    if (keyAt == std::string::npos)
        return value;
    const std::string::size_type start = keyAt + keyLength;
    std::string::size_type end = text.find(',', start);
    if (end == std::string::npos) {
        end = text.find('}', start);
        if (end == std::string::npos)
            return value;
        value.endedAtBrace = true;
    }
    value.found = true;
    value.text = text.substr(start, end - start);
    return value;
}

// A key of the device identifier: "{key:" first, else ",key:".
PairValue IdentifierValue(const std::string &text, const std::string &key) {
    std::string::size_type at = text.find("{" + key + ":");
    if (at == std::string::npos)
        at = text.find("," + key + ":");
    PairValue value = ValueFrom(text, at, key.size() + 2);
    value.text = deformatString(value.text);
    return value;
}

// A port ends the host name only where it can: after the only ':' of the name (a host name
// or an IPv4 address) or after the ']' of a bracketed IPv6 address. A bare IPv6 address has
// no port and keeps all of its groups.
void CutPort(std::string &host) {
    const std::string::size_type colon = host.rfind(':');
    if (colon == std::string::npos)
        return;
    const bool onlyColon = host.find(':') == colon;
    const bool afterBracket = colon > 0 && host[colon - 1] == ']';
    if (onlyColon || afterBracket)
        host.erase(colon);
}

void NormaliseHostName(KDUint64 jobId, std::string &host, EvDebug &log) {
    if (host.find(':') == std::string::npos)
        return;
    if (host.size() >= 2 && host.front() == '[' && host.back() == ']')
        host = host.substr(1, host.size() - 2);
    ManageONTAP(jobId).NormalizeIPv6Address(host);
    log.DebugLvl(kParseTag, 2, jobId, "Normalized IPv6 address is [%s]", host.c_str());
}

// A WWPN without its colons, upper-cased.
std::string FcIdentifier(const std::string &wwpn) {
    std::string normal;
    for (unsigned char c : wwpn)
        if (c != ':' && normal.size() < kMaxFcIdentifier)
            normal += static_cast<char>(std::toupper(c));
    return normal;
}

const char *OrEmpty(const std::string &text, const char *placeholder) {
    return text.empty() ? placeholder : text.c_str();
}

int HexDigit(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    const char lower = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (lower >= 'a' && lower <= 'f')
        return lower - 'a' + 10;
    return -1;
}

// The serial number the LUN UUID encodes; it ends early at a zero byte. False when the 24
// digits are not all there or not all hexadecimal.
bool SerialFromUuid(const std::string &uuid, std::string &serial) {
    serial.clear();
    if (uuid.size() < kSerialStart + 2 * kSerialBytes)
        return false;
    std::string bytes;
    for (std::size_t i = 0; i < kSerialBytes; ++i) {
        const int high = HexDigit(uuid[kSerialStart + 2 * i]);
        const int low = HexDigit(uuid[kSerialStart + 2 * i + 1]);
        if (high < 0 || low < 0)
            return false;
        bytes += static_cast<char>(high * 16 + low);
    }
    serial = bytes.substr(0, bytes.find('\0'));
    return true;
}

} // namespace

bool GetIdentifierFromUUID(KDUint64 jobId, std::string lunUuid, std::string type,
                           std::string &identifier) {
    identifier.clear();
    if (type == "nfs" || type == "unc") {
        identifier = lunUuid;
        return true;
    }
    EvDebug log;
    if (!SerialFromUuid(lunUuid, identifier))
        return false;
    log.DebugLvl(kUuidTag, 2, jobId, "Serial # corresponding to UUID [%s] is [%s]", lunUuid.c_str(),
                 identifier.c_str());
    return true;
}

bool ParseDeviceIdentifier(KDUint64 jobId, std::string deviceIdentifier, std::string &identifier,
                           std::string &targetIdentifier, std::string &targetHostName,
                           std::string &type, std::string &qmkType) {
    identifier.clear();
    targetIdentifier.clear();
    targetHostName.clear();
    type.clear();
    qmkType.clear();
    EvDebug log;
    if (deviceIdentifier.empty()) {
        log.DebugLvl(kParseTag, -1, jobId, "Error:The device identifier is empty.");
        return false;
    }
    const PairValue lunUuid = IdentifierValue(deviceIdentifier, "lunuuid");
    const PairValue target = IdentifierValue(deviceIdentifier, "targetidentifier");
    const PairValue kind = IdentifierValue(deviceIdentifier, "type");
    const PairValue host = IdentifierValue(deviceIdentifier, "targethostname");
    const PairValue agent = IdentifierValue(deviceIdentifier, "qmktype");
    targetIdentifier = target.text;
    type = kind.text;
    targetHostName = host.text;
    qmkType = agent.text;

    if (target.endedAtBrace)
        nase_toupper(targetIdentifier);
    if (host.found) {
        if (host.endedAtBrace && type != "nfs")
            CutPort(targetHostName);
        NormaliseHostName(jobId, targetHostName, log);
    }
    if (type == "native_netapp") {
        log.DebugLvl(kParseTag, 2, jobId, "Device is of type - native_netapp");
        return true;
    }
    if (type == "fc" && !targetIdentifier.empty()) {
        targetIdentifier = FcIdentifier(targetIdentifier);
        log.DebugLvl(kParseTag, 2, jobId, "FCP Filer Identifier :[%s]", targetIdentifier.c_str());
    }
    if (!GetIdentifierFromUUID(jobId, lunUuid.text, type, identifier)) {
        log.DebugLvl(kParseTag, -1, jobId,
                     "Error:Unable to derive the serial number/nfs share from the LunUUID :[%s]",
                     lunUuid.text.c_str());
        return false;
    }
    log.DebugLvl(kParseTag, 2, jobId,
                 "Got identifier:[%s], targetidentifier:[%s], type:[%s] , targethostname[%s], "
                 "QmkType[%s]",
                 identifier.c_str(), targetIdentifier.c_str(), type.c_str(),
                 OrEmpty(targetHostName, "Empty"), OrEmpty(qmkType, "Empty"));
    return true;
}

// Fuzz target for the device identifier and VMware host identifier readers. Whatever the
// text, the readers stay within it; the host identifier's password is what follows a
// "password:" key that starts an item, up to the last '}', and the mask hides exactly that.
#include <algorithm>
#include <cctype>
#include <cstdint>
#include <string>
#include <vector>

#include "FuzzRequire.h"
#include "identify/DeviceIdentifier.h"
#include "kd/EvDebug.h"
#include "sim/World.h"

namespace {

constexpr std::size_t kMaxInput = 16 * 1024;

std::string Lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

// Every value lies within the text; the password, when there is one, follows a "password:"
// key that starts an item and runs to the last '}' (or the end), and no other value reaches
// into it.
void CheckValues(const std::string &text, const HostIdentifierValues &values) {
    for (const HostIdentifierValue *value :
         {&values.vcName, &values.esxName, &values.vmkernel, &values.clusterId}) {
        if (!value->found)
            continue;
        REQUIRE(value->begin <= value->end && value->end < text.size());
        if (values.password.found)
            REQUIRE(value->end < values.password.begin);
    }
    const HostIdentifierValue &password = values.password;
    if (!password.found)
        return;
    REQUIRE(password.begin >= 9 && password.begin <= password.end && password.end <= text.size());
    REQUIRE(Lower(text.substr(password.begin - 9, 9)) == "password:");
    const std::string::size_type key = password.begin - 9;
    REQUIRE(key == 0 || text[key - 1] == ',' || (key == 1 && text[0] == '{'));
    REQUIRE(password.end == text.size() ? text.find('}', password.begin) == std::string::npos
                                        : password.end == text.rfind('}'));
}

// The mask replaces exactly the password the reader finds.
void CheckMask(const std::string &text, const HostIdentifierValue &password) {
    const std::string masked = MaskVMWareHostIdentifier(text);
    REQUIRE(masked.size() == text.size());
    for (std::string::size_type i = 0; i < text.size(); ++i) {
        const bool inPassword = password.found && i >= password.begin && i < password.end;
        REQUIRE(inPassword ? masked[i] == '*' : masked[i] == text[i]);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    if (size > kMaxInput)
        return 0;
    const std::string text(reinterpret_cast<const char *>(data), size);

    std::string identifier, target, host, type, agent;
    if (ParseDeviceIdentifier(1, text, identifier, target, host, type, agent) && type == "fc")
        REQUIRE(target.find(':') == std::string::npos && target.size() <= 49);
    std::string serial;
    if (GetIdentifierFromUUID(1, text, "iscsi", serial))
        REQUIRE(serial.size() <= 12 && serial.find('\0') == std::string::npos);

    std::string esx, vc, cluster = "keep";
    std::vector<std::string> addresses;
    getESXFromHostIdentifier(text, esx, vc, cluster, addresses);
    for (const std::string &address : addresses)
        REQUIRE(address.size() <= text.size());
    const HostIdentifierValues values = ReadHostIdentifier(text);
    CheckValues(text, values);
    CheckMask(text, values.password);
    PrintVMWareHostIdentifier(text);

    kdlog::ClearCapture();
    sim::Lock lock(sim::WorldMutex());
    sim::TheWorld().counters = sim::Counters(); // the normaliser's calls are counted
    return 0;
}

// Fuzz target for the device identifier and VMware host identifier readers. Whatever the
// text, the readers stay within it; a host identifier logged through the mask shows nothing
// of what follows its "password:" key up to its last '}'.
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

void CheckMask(const std::string &text) {
    const std::string masked = MaskVMWareHostIdentifier(text);
    REQUIRE(masked.size() == text.size());
    const std::string::size_type key = Lower(text).find("password:");
    if (key == std::string::npos) {
        REQUIRE(masked == text);
        return;
    }
    const std::string::size_type start = key + 9;
    std::string::size_type end = text.rfind('}');
    if (end == std::string::npos || end < start)
        end = text.size();
    for (std::string::size_type i = start; i < end; ++i)
        REQUIRE(masked[i] == '*');
    REQUIRE(masked.compare(0, start, text, 0, start) == 0);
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
    CheckMask(text);
    PrintVMWareHostIdentifier(text);

    kdlog::ClearCapture();
    sim::Lock lock(sim::WorldMutex());
    sim::TheWorld().counters = sim::Counters(); // the normaliser's calls are counted
    return 0;
}

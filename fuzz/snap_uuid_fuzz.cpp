// Fuzz target for the snapshot UUID parser: "<array>|<volume>|<snapshot>|<path>" read back
// from the host's metadata. A text it accepts must be exactly its four non-empty fields
// joined again, the first three without '|'; a text it rejects must leave every output
// empty, whatever the outputs held before.
#include <cstdint>
#include <string>

#include "FuzzHostText.h"
#include "FuzzRequire.h"
#include "identify/SnapLocation.h"
#include "kd/EvDebug.h"

namespace {

constexpr std::size_t kMaxInput = 16 * 1024;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    if (size > kMaxInput)
        return 0;
    const std::string text = HostText(data, size);

    std::string array = "stale-array", volume = "stale-volume", snapshot = "stale-snapshot";
    std::string path = "/vol/stale/path";
    const bool parsed = ParseUniqueId(1, text.c_str(), array, volume, snapshot, path);
    if (parsed) {
        REQUIRE(!array.empty() && !volume.empty() && !snapshot.empty() && !path.empty());
        REQUIRE(array.find('|') == std::string::npos);
        REQUIRE(volume.find('|') == std::string::npos);
        REQUIRE(snapshot.find('|') == std::string::npos);
        REQUIRE(array + "|" + volume + "|" + snapshot + "|" + path == text);
    } else {
        REQUIRE(array.empty() && volume.empty() && snapshot.empty() && path.empty());
    }

    // The text may be one of the outputs' own characters.
    std::string shared = text;
    std::string v, s, p;
    REQUIRE(ParseUniqueId(1, shared.c_str(), shared, v, s, p) == parsed);
    kdlog::ClearCapture();
    return 0;
}

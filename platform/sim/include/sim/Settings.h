// The settings store behind KDPlatformInfo.
//
// One store of texts keyed by section and name, like the agent's registry-like store: an
// integer setting is kept as its decimal text, and reading a key as an integer succeeds only
// when its whole text is a decimal number.
#pragma once
#include <map>
#include <string>
#include <utility>

namespace sim {

// ---- settings (KDPlatformInfo) -------------------------------------------------------------

struct Settings {
    std::map<std::pair<std::string, std::string>, std::string> values; // section, name -> text
};

} // namespace sim

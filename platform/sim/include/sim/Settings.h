// The settings store behind KDPlatformInfo.
#pragma once
#include <map>
#include <string>
#include <utility>

namespace sim {

// ---- settings (KDPlatformInfo) -------------------------------------------------------------

struct Settings {
    std::map<std::pair<std::string, std::string>, int> ints;           // section, name
    std::map<std::pair<std::string, std::string>, std::string> strings;
};

}  // namespace sim

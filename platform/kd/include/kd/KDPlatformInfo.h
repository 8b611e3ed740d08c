// Settings store and platform facts. Settings live in memory (set by tests and by the run
// command) keyed by section and name.
#pragma once
#include <string>

class KDPlatformInfo {
  public:
    KDPlatformInfo() = default;
    // True when the key is present; value then holds it.
    bool getRegInt(const char *section, const char *name, int *value);
    // Non-zero when the key is present; its text is copied into buffer (cut to size - 1).
    int getString(const char *section, const char *name, char *buffer, int size);
    // The section name for strings: "<base>" or "<base>/<sub>".
    static std::string getSectionName(const char *base, const char *subSection);
    // Writes the central management server's host name (cut to size - 1).
    void getHivehubHostName(char *buffer, int size);
};

namespace kdsettings {
void SetInt(const std::string &section, const std::string &name, int value);
void SetString(const std::string &section, const std::string &name, const std::string &value);
void Remove(const std::string &section, const std::string &name);
void SetHivehubHostName(const std::string &name);
void Reset();
} // namespace kdsettings

// Settings store and platform facts.
//
// Settings live in the world's settings store (set by tests and by the run command), keyed
// by section and name. The agent's additional settings are in one section: "~Quillmark",
// which is also what getSectionName("Quillmark", nullptr) builds, so integer and string
// readers see the same keys. A key set with SetInt is stored as its decimal text; reading a
// key as an integer succeeds only when its whole text is a decimal number in range.
#pragma once
#include <string>

class KDPlatformInfo {
  public:
    KDPlatformInfo() = default;
    // True when the key is present as an integer; *value then holds it, otherwise it is
    // unchanged.
    bool getRegInt(const char *section, const char *name, int *value);
    // Non-zero when the key is present and buffer can take text: its text is copied with a
    // terminating NUL, cut to size - 1 bytes; nothing is ever written past size. 0 (and the
    // buffer untouched) when absent, or when there is no buffer or size is below 1.
    int getString(const char *section, const char *name, char *buffer, int size);
    // "~<base>" or "~<base>/<sub>" (an empty or null sub adds nothing).
    static std::string getSectionName(const char *base, const char *subSection);
    // Writes the central management server's host name (cut to size - 1, NUL-terminated);
    // nothing when there is no buffer or size is below 1.
    void getHivehubHostName(char *buffer, int size);
};

namespace kdsettings {
// The section of the agent's additional settings.
constexpr const char *kAgentSection = "~Quillmark";

void SetInt(const std::string &section, const std::string &name, int value);
void SetString(const std::string &section, const std::string &name, const std::string &value);
void Remove(const std::string &section, const std::string &name);
// Shorthands for the agent's section.
void SetAgentInt(const std::string &name, int value);
void SetAgentString(const std::string &name, const std::string &value);
void SetHivehubHostName(const std::string &name);
// Empties the settings store (the central server's name is the product side's, kept).
void Reset();
} // namespace kdsettings

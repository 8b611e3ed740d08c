/*
 * Reads and writes settings kept as text in the simulated world, keyed by section and name.
 * Readers copy the text out under the world's mutex, then parse or truncate it after the lock is
 * released. Integers take the same path as strings, so a number stored either way can be read
 * either way.
 */
#include "kd/KDPlatformInfo.h"

#include "sim/World.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

namespace {

typedef std::pair<std::string, std::string> Key;

// The key's text; false when it is absent or an argument is missing.
bool Lookup(const char *section, const char *name, std::string &text) {
    // Checked first, because building a std::string from a null pointer is undefined.
    if (!section || !name)
        return false;
    sim::Lock lock(sim::WorldMutex());
    const auto &values = sim::TheWorld().settings.values;
    const auto found = values.find(Key(section, name));
    if (found == values.end())
        return false;
    text = found->second;
    return true;
}

// The whole text as a decimal int; false for anything else (empty, trailing text, range).
bool ParseInt(const std::string &text, int &value) {
    if (text.empty())
        return false;
    // strtol never clears errno, so a value left by an earlier call would make a good number look
    // out of range.
    errno = 0;
    char *end = nullptr;
    const long parsed = std::strtol(text.c_str(), &end, 10);
    // "12x" fails because parsing stops at the x. The int limits matter where long is wider:
    // 2147483648 parses there but is refused.
    if (errno != 0 || *end != '\0' || parsed < INT_MIN || parsed > INT_MAX)
        return false;
    value = static_cast<int>(parsed);
    return true;
}

// Copies text into buffer, cut to size - 1, NUL-terminated; false when nothing fits.
bool CopyOut(const std::string &text, char *buffer, int size) {
    if (!buffer || size < 1)
        return false;
    // With size 4, "abcdef" copies min(6, 3) = 3 bytes and the NUL goes to index 3.
    const std::size_t length = std::min(text.size(), static_cast<std::size_t>(size - 1));
    std::memcpy(buffer, text.data(), length);
    buffer[length] = '\0';
    return true;
}

} // namespace

bool KDPlatformInfo::getRegInt(const char *section, const char *name, int *value) {
    std::string text;
    int parsed = 0;
    // Parsing goes to a local first, so the caller's value stays untouched on failure.
    if (!value || !Lookup(section, name, text) || !ParseInt(text, parsed))
        return false;
    *value = parsed;
    return true;
}

int KDPlatformInfo::getString(const char *section, const char *name, char *buffer, int size) {
    std::string text;
    // Arguments are tested before the lookup; a stored empty text still counts as present and
    // returns 1.
    if (!buffer || size < 1 || !Lookup(section, name, text))
        return 0;
    return CopyOut(text, buffer, size) ? 1 : 0;
}

std::string KDPlatformInfo::getSectionName(const char *base, const char *subSection) {
    // "Quillmark" with sub "x" gives "~Quillmark/x"; a null base leaves just "~".
    std::string section = std::string("~") + (base ? base : "");
    if (subSection && *subSection)
        section += std::string("/") + subSection;
    return section;
}

void KDPlatformInfo::getHivehubHostName(char *buffer, int size) {
    std::string name;
    {
        // The block ends the lock before the copy into the caller's buffer.
        sim::Lock lock(sim::WorldMutex());
        name = sim::TheWorld().product.hivehubHostName;
    }
    CopyOut(name, buffer, size);
}

namespace kdsettings {

void SetInt(const std::string &section, const std::string &name, int value) {
    // The decimal text is one ParseInt accepts, so every int reads back unchanged.
    SetString(section, name, std::to_string(value));
}

void SetString(const std::string &section, const std::string &name, const std::string &value) {
    sim::Lock lock(sim::WorldMutex());
    // Creates the key or replaces its earlier text.
    sim::TheWorld().settings.values[Key(section, name)] = value;
}

void Remove(const std::string &section, const std::string &name) {
    sim::Lock lock(sim::WorldMutex());
    // Erasing an absent key does nothing.
    sim::TheWorld().settings.values.erase(Key(section, name));
}

void SetAgentInt(const std::string &name, int value) {
    SetInt(kAgentSection, name, value);
}

void SetAgentString(const std::string &name, const std::string &value) {
    SetString(kAgentSection, name, value);
}

void SetHivehubHostName(const std::string &name) {
    sim::Lock lock(sim::WorldMutex());
    sim::TheWorld().product.hivehubHostName = name;
}

void Reset() {
    sim::Lock lock(sim::WorldMutex());
    // Clears every section, not just the agent's.
    sim::TheWorld().settings.values.clear();
}

} // namespace kdsettings

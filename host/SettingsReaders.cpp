/*
 * Reads switches from three sources: the platform's settings through a KDPlatformInfo made for
 * each call, and the additional settings and per-array values through the host's objects. Readers
 * turn a missing required pointer into false before calling out. The per-array readers change the
 * caller's value only after the host has returned 0, while ReadAdditionalSetting empties it first.
 * Both text overloads for arrays go through ReadConfigText, which supplies the buffer.
 */
#include "host/SettingsReaders.h"

#include "host/HostBuffer.h"
#include "kd/KDPlatformInfo.h"
#include "kd/KdUtil.h"

#include <vector>

namespace {

const char *const kIntSection = "~Quillmark";
const char *const kStringSectionBase = "Quillmark";
constexpr int kSwitchBufferSize = 64;

// Reads a per-array text with getter(buffer, size) -> 0 when found.
template <typename Getter> bool ReadConfigText(std::string &value, Getter &&getter) {
    HostBuffer buffer;
    if (!buffer.Allocate())
        return false;
    if (getter(buffer.Data(), static_cast<int>(buffer.Capacity())) != 0)
        return false;
    value = buffer.Text();
    return true;
}

} // namespace

bool GetRegInt(const char *subSection, const char *name, int *value) {
    if (!name || !value)
        return false;
    // A subSection "X" gives "~Quillmark/X"; null leaves the bare section.
    std::string section = kIntSection;
    if (subSection)
        section += std::string("/") + subSection;
    KDPlatformInfo info;
    return info.getRegInt(section.c_str(), name, value);
}

bool GetRegStr(const char *subSection, const char *name, char *buffer, int size) {
    if (!name || !buffer || size <= 0)
        return false;
    const std::string section = KDPlatformInfo::getSectionName(kStringSectionBase, subSection);
    KDPlatformInfo info;
    // Non-zero means found here, the reverse of the per-array calls, where 0 does.
    return info.getString(section.c_str(), name, buffer, size) != 0;
}

bool IsSettingOn(const char *text) {
    if (!text)
        return false;
    // Only the first letter counts for 'Y', so "yellow" is on, while "1" and "on" are off.
    return text[0] == 'Y' || text[0] == 'y' || _stricmp(text, "true") == 0;
}

bool ReadAdditionalSetting(KDSO::KDOSUtil *util, const char *key, int bufferSize,
                           std::string &value) {
    value.clear();
    if (!util || !key || bufferSize <= 0)
        return false;
    std::vector<char> buffer(static_cast<std::size_t>(bufferSize), '\0');
    const bool present = util->getAdditionalSetting(0, key, buffer.data(), bufferSize);
    // Ends the text inside the buffer even if the host fills every byte; a size of 64 keeps at
    // most 63 characters.
    buffer.back() = '\0';
    value = buffer.data();
    return present;
}

bool IsAdditionalSettingOn(KDSO::KDOSUtil *util, const char *key) {
    std::string value;
    // The result is ignored because the text alone decides; a rejected call leaves it empty, hence
    // off.
    ReadAdditionalSetting(util, key, kSwitchBufferSize, value);
    return IsSettingOn(value.c_str());
}

bool ReadArrayConfig(KDSO::SnapInfo *item, const char *name, int &value) {
    if (!item || !name)
        return false;
    // The host writes to a copy, so a failed call cannot disturb the caller's default.
    int found = value;
    if (item->GetFilerConfig(name, &found) != 0)
        return false;
    value = found;
    return true;
}

bool ReadArrayConfig(KDSO::KDOSUtil *util, int controlHostId, const char *name, int &value) {
    if (!util || !name)
        return false;
    int found = value;
    if (util->getFilerConfig(controlHostId, 0, name, &found) != 0)
        return false;
    value = found;
    return true;
}

bool ReadArrayConfigString(KDSO::SnapInfo *item, const char *name, std::string &value) {
    if (!item || !name)
        return false;
    return ReadConfigText(value, [&](char *buffer, int size) {
        return item->GetFilerConfigString(name, buffer, size);
    });
}

bool ReadArrayConfigString(KDSO::KDOSUtil *util, int controlHostId, const char *name,
                           std::string &value) {
    if (!util || !name)
        return false;
    return ReadConfigText(value, [&](char *buffer, int size) {
        return util->getFilerConfigString(controlHostId, 0, name, buffer, size);
    });
}

bool WriteArrayConfig(KDSO::KDOSUtil *util, int controlHostId, const char *name, int value) {
    return util && name && util->setFilerConfig(controlHostId, 0, name, value, 10) == 0;
}

// Readers of the plug-in's switches: the platform's settings store (integers under the
// section "~Quillmark", strings under the section built from "Quillmark"), the agent's
// additional settings through the host, and the per-array configuration values (names
// beginning "SMCONFIG_") kept with each array entry. Nothing is cached: every read asks
// afresh, and a value that cannot be read leaves the caller's default.
#pragma once
#include "host/KDSOHost.h"

#include <string>

// True when the key is present; value (already holding the default) then holds it.
bool GetRegInt(const char *subSection, const char *name, int *value);
// True when the key is present; its text is then in buffer (size bytes).
bool GetRegStr(const char *subSection, const char *name, char *buffer, int size);

// The rule for string switches: on when the text starts with 'Y' or 'y' or is "true" in any
// mix of case. Null and empty texts are off.
bool IsSettingOn(const char *text);

// Reads an additional setting into a buffer of bufferSize bytes that starts empty; value is
// the buffer's text afterwards. The result is the host's answer (true = present).
bool ReadAdditionalSetting(KDSO::KDOSUtil *util, const char *key, int bufferSize,
                           std::string &value);
// An additional setting read into a 64-byte buffer, judged by IsSettingOn (an absent
// setting is off).
bool IsAdditionalSettingOn(KDSO::KDOSUtil *util, const char *key);

// Per-array values of the item's array, or of the array with controlHostId. True when the
// host has the value; otherwise value is unchanged.
bool ReadArrayConfig(KDSO::SnapInfo *item, const char *name, int &value);
bool ReadArrayConfig(KDSO::KDOSUtil *util, int controlHostId, const char *name, int &value);
bool ReadArrayConfigString(KDSO::SnapInfo *item, const char *name, std::string &value);
bool ReadArrayConfigString(KDSO::KDOSUtil *util, int controlHostId, const char *name,
                           std::string &value);
// Stores a per-array integer; true when the host stored it.
bool WriteArrayConfig(KDSO::KDOSUtil *util, int controlHostId, const char *name, int value);

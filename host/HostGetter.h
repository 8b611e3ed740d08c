// The protocol by which the plug-in reads a text from a host getter.
//
// A getter fills a caller buffer. The reader starts with the buffer it is given (normally
// HostBuffer::kWorkSize bytes) and makes at most three calls: when the getter answers "too
// small" it has written the size it needs into the size variable; the buffer is replaced by
// one of that size and the getter is called again. A reallocation that fails leaves no buffer
// and size 0, and the getter is still called (it then answers "too small" again). The size
// variable is a signed 16-bit number: a size the host cannot express in it (over 32767, or
// not positive) is a failure.
//
// The host has three conventions, each with its adaptor below:
//   SnapInfo text getters         0 done, 2 too small, anything else failed (SnapInfoAnswer)
//   KDOSUtil array-info getters   0 done, > 0 too small, < 0 failed, the size written back
//                                 into a 16-bit size (UtilAnswer); SnapInfo's
//                                 GetArrayInfoByName the same over a 32-bit size
//                                 (CallArrayInfoByName)
//   KDOSUtil::getArrayList        the size by value, a positive result is the size needed
//                                 (CallArrayList)
#pragma once
#include "host/HostBuffer.h"
#include "host/KDSOHost.h"

#include <cstdint>
#include <string>

enum class HostAnswer { Done, TooSmall, Failed };

constexpr int kHostGetterCalls = 3;

HostAnswer SnapInfoAnswer(int result);
HostAnswer UtilAnswer(std::int16_t result);
HostAnswer CallArrayInfoByName(KDSO::SnapInfo *item, const char *name, char *buffer,
                               std::int16_t &size);
HostAnswer CallArrayList(KDSO::KDOSUtil *util, const char *vendor, char separator, char *buffer,
                         std::int16_t &size);

namespace hostgetter_detail {
// Keeps the size variable within the buffer really held, so that a host cannot be told of
// more room than there is.
void BoundSizeToBuffer(HostBuffer &buffer);
// Replaces the buffer by one of the size the host asked for; false when that size is not a
// size at all.
bool GrowToRequestedSize(HostBuffer &buffer);
} // namespace hostgetter_detail

// Calls getter(char *buffer, std::int16_t &size) -> HostAnswer under the protocol. True
// when the last call answered Done with a buffer present; the text is then in buffer.
template <typename Getter> bool ReadHostText(HostBuffer &buffer, Getter &&getter) {
    for (int call = 1;; ++call) {
        hostgetter_detail::BoundSizeToBuffer(buffer);
        const HostAnswer answer = getter(buffer.Data(), buffer.Size());
        if (answer == HostAnswer::Done)
            return buffer.Present();
        if (answer == HostAnswer::Failed || call == kHostGetterCalls)
            return false;
        if (!hostgetter_detail::GrowToRequestedSize(buffer))
            return false;
    }
}

// ---- readers of whole texts, each with a buffer of its own

typedef int (KDSO::SnapInfo::*ItemTextGetter)(char *buffer, std::int16_t *size);

// One of the item's plain text getters (GetSourceDevice, GetSnapUUID, GetArrayInfo, ...).
bool ReadItemText(KDSO::SnapInfo *item, ItemTextGetter getter, std::string &text);
bool ReadArrayInfoByName(KDSO::SnapInfo *item, const char *name, std::string &text);
bool ReadArrayInfoByName(KDSO::KDOSUtil *util, const char *name, std::string &text);
bool ReadArrayInfoByControlHostId(KDSO::KDOSUtil *util, int controlHostId, std::string &text);
bool ReadAssociatedArrayInfo(KDSO::KDOSUtil *util, int controlHostId, int flags, std::string &text);
bool ReadArrayList(KDSO::KDOSUtil *util, const char *vendor, char separator, std::string &text);

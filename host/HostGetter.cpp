/*
 * Turns the host's differing return conventions into one HostAnswer and reads whole texts through
 * them. Each reader rejects null pointers, wraps its host call in a lambda and hands it to
 * ReadWithOwnBuffer, which runs ReadHostText on a work buffer. That loop sizes the next buffer
 * from the size variable alone, so an adaptor must have the needed size stored there before it
 * answers TooSmall.
 */
#include "host/HostGetter.h"

#include <limits>

HostAnswer SnapInfoAnswer(int result) {
    if (result == 0)
        return HostAnswer::Done;
    return result == 2 ? HostAnswer::TooSmall : HostAnswer::Failed;
}

HostAnswer UtilAnswer(std::int16_t result) {
    if (result == 0)
        return HostAnswer::Done;
    return result > 0 ? HostAnswer::TooSmall : HostAnswer::Failed;
}

HostAnswer CallArrayInfoByName(KDSO::SnapInfo *item, const char *name, char *buffer,
                               std::int16_t &size) {
    // A negative size would convert to a huge unsigned one, so it is passed as 0.
    std::uint32_t size32 = size > 0 ? static_cast<std::uint32_t>(size) : 0;
    const HostAnswer answer = UtilAnswer(item->GetArrayInfoByName(name, buffer, &size32));
    if (answer != HostAnswer::TooSmall)
        return answer;
    // Checked before narrowing: 40000 would turn into -25536 as a 16-bit number. A needed size of
    // 0 passes here and is refused later by GrowToRequestedSize.
    if (size32 > static_cast<std::uint32_t>(std::numeric_limits<std::int16_t>::max()))
        return HostAnswer::Failed;
    size = static_cast<std::int16_t>(size32);
    return answer;
}

HostAnswer CallArrayList(KDSO::KDOSUtil *util, const char *vendor, char separator, char *buffer,
                         std::int16_t &size) {
    const std::int16_t result = util->getArrayList(vendor, separator, size, buffer);
    // The host gets size by value, so the needed size comes back only as the result: 6000 is
    // stored here, and the retry then offers a buffer of 6000 bytes.
    if (result > 0)
        size = result;
    return UtilAnswer(result);
}

namespace hostgetter_detail {

void BoundSizeToBuffer(HostBuffer &buffer) {
    // The getter may have written any number here. With 4096 bytes held, 5000 or -1 becomes 4096,
    // while 100 or 0 stays; with no buffer the capacity is 0, so the size becomes 0.
    if (buffer.Size() > buffer.Capacity() || buffer.Size() < 0)
        buffer.Size() = buffer.Capacity();
}

bool GrowToRequestedSize(HostBuffer &buffer) {
    const std::int16_t needed = buffer.Size();
    if (needed <= 0)
        return false;
    // The old contents are dropped, so the next call has to write the whole text again.
    buffer.Allocate(needed);
    return true;
}

} // namespace hostgetter_detail

namespace {

// Reads with a fresh work buffer; a failed first allocation goes on without one.
template <typename Getter> bool ReadWithOwnBuffer(std::string &text, Getter &&getter) {
    HostBuffer buffer;
    buffer.Allocate();
    // Done without a buffer also counts as a failure, so text is assigned only from a buffer that
    // exists and otherwise keeps its old value.
    if (!ReadHostText(buffer, getter))
        return false;
    text = buffer.Text();
    return true;
}

} // namespace

bool ReadItemText(KDSO::SnapInfo *item, ItemTextGetter getter, std::string &text) {
    if (!item || !getter)
        return false;
    return ReadWithOwnBuffer(text, [&](char *buffer, std::int16_t &size) {
        return SnapInfoAnswer((item->*getter)(buffer, &size));
    });
}

bool ReadArrayInfoByName(KDSO::SnapInfo *item, const char *name, std::string &text) {
    if (!item || !name)
        return false;
    return ReadWithOwnBuffer(text, [&](char *buffer, std::int16_t &size) {
        return CallArrayInfoByName(item, name, buffer, size);
    });
}

bool ReadArrayInfoByName(KDSO::KDOSUtil *util, const char *name, std::string &text) {
    if (!util || !name)
        return false;
    return ReadWithOwnBuffer(text, [&](char *buffer, std::int16_t &size) {
        return UtilAnswer(util->getArrayInfoByName(name, buffer, &size));
    });
}

bool ReadArrayInfoByControlHostId(KDSO::KDOSUtil *util, int controlHostId, std::string &text) {
    if (!util)
        return false;
    return ReadWithOwnBuffer(text, [&](char *buffer, std::int16_t &size) {
        return UtilAnswer(util->getArrayInfoByControlHostId(controlHostId, buffer, &size));
    });
}

bool ReadAssociatedArrayInfo(KDSO::KDOSUtil *util, int controlHostId, int flags,
                             std::string &text) {
    if (!util)
        return false;
    return ReadWithOwnBuffer(text, [&](char *buffer, std::int16_t &size) {
        return UtilAnswer(util->getAssociatedArrayInfo(controlHostId, flags, buffer, &size));
    });
}

bool ReadArrayList(KDSO::KDOSUtil *util, const char *vendor, char separator, std::string &text) {
    if (!util || !vendor)
        return false;
    return ReadWithOwnBuffer(text, [&](char *buffer, std::int16_t &size) {
        return CallArrayList(util, vendor, separator, buffer, size);
    });
}

/*
 * Fits two kinds of SnapInfo getter to one shared read, each wrapped in a lambda that ReadInto
 * runs through ReadHostText.
 */
#include "snapshot/BufferedReads.h"

namespace {

template <typename Getter> bool ReadInto(HostBuffer &buffer, std::string &text, Getter &&getter) {
    // After a failed read text keeps its old content; the copy outlives the buffer's next use.
    if (!ReadHostText(buffer, getter))
        return false;
    text = buffer.Text();
    return true;
}

} // namespace

bool ReadMetadataInto(HostBuffer &buffer, KDSO::SnapInfo *item, std::int16_t type,
                      std::string &text) {
    return ReadInto(buffer, text, [&](char *data, std::int16_t &size) {
        return SnapInfoAnswer(item->GetSnapMetadata(type, data, &size));
    });
}

bool ReadItemTextInto(HostBuffer &buffer, KDSO::SnapInfo *item, ItemTextGetter getter,
                      std::string &text) {
    return ReadInto(buffer, text, [&](char *data, std::int16_t &size) {
        return SnapInfoAnswer((item->*getter)(data, &size));
    });
}

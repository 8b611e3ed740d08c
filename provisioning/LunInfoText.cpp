/*
 * Reads a request's text through whichever getter the caller passes, and gives messages a visible
 * word for an empty value.
 */
#include "provisioning/LunInfoText.h"

#include "host/HostGetter.h"

bool ReadLunText(KDSO::LUNInfo *request, LunTextGetter getter, std::string &text) {
    HostBuffer buffer;
    buffer.Allocate();
    const bool read = ReadHostText(buffer, [&](char *data, std::int16_t &size) {
        return SnapInfoAnswer((request->*getter)(data, &size));
    });
    // On failure the caller's text keeps its old value.
    if (read)
        text = buffer.Text();
    return read;
}

const char *OrEmpty(const std::string &text) {
    return text.empty() ? "EMPTY" : text.c_str();
}

/*
 * Reads metadata and texts from a host item by wrapping its getters in lambdas for ReadHostText,
 * with one HostBuffer per reader call. SnapInfoAnswer translates the host's result codes, and text
 * is copied out of the buffer only after a read succeeded. The multi-part reader keeps its buffer
 * and size variable across parts, so each part starts from what the previous one left.
 */
#include "host/ItemReaders.h"

#include "host/HostGetter.h"

#include <limits>

namespace {

const char *const kInfoDataTag = "KDSnapNetApp::GetSnapInfoData";

ItemTextGetter GetterFor(_eNASnapInfoDataType dataType) {
    switch (dataType) {
    case NASNAPINFO_SOURCE_DEVICE:
        return &KDSO::SnapInfo::GetSourceDevice;
    case NASNAPINFO_HOST_IDENTIFIER:
        return &KDSO::SnapInfo::GetHostIdentifier;
    case NASNAPINFO_SNAP_UUID:
        return &KDSO::SnapInfo::GetSnapUUID;
    case NASNAPINFO_ARRAY_INFO:
        return &KDSO::SnapInfo::GetArrayInfo;
    }
    // Reached for a value outside the enumeration; GetSnapInfoData then returns false without
    // calling a text getter.
    return nullptr;
}

} // namespace

bool GetSnapMetadata(KDSO::SnapInfo *item, int type, std::string &value) {
    if (!item)
        return false;
    const std::int16_t type16 = static_cast<std::int16_t>(type);
    HostBuffer buffer;
    buffer.Allocate();
    const bool ok = ReadHostText(buffer, [&](char *data, std::int16_t &size) {
        return SnapInfoAnswer(item->GetSnapMetadata(type16, data, &size));
    });
    if (!ok) {
        item->LogMessage(2, "GetSnapMetadata", "Error:Unable to get Metadata[%d]", type);
        return false;
    }
    value = buffer.Text();
    return true;
}

bool GetSnapMetadataEx(KDSO::SnapInfo *item, int type, std::vector<std::string> &values) {
    values.clear();
    if (!item)
        return false;
    const std::int16_t type16 = static_cast<std::int16_t>(type);
    HostBuffer buffer;
    buffer.Allocate();
    // The size variable carries over from one part to the next.
    for (std::int16_t part = 0; part < std::numeric_limits<std::int16_t>::max(); ++part) {
        // After a part of length 12 the next call offers 12 bytes; if that part needs 30, the
        // getter answers too small and the buffer is replaced by one of 30.
        const bool ok = ReadHostText(buffer, [&](char *data, std::int16_t &size) {
            return SnapInfoAnswer(item->GetSnapMetadataEx(2, type16, 0, data, &size, part));
        });
        if (!ok)
            break;
        if (buffer.Size() == 0)
            return true;
        values.push_back(buffer.Text());
    }
    // Reached when a read fails, or when parts 0 to 32766 were all non-empty; the loop bound keeps
    // part from overflowing.
    item->LogMessage(2, "GetSnapMetadataEx", "Unable to get metadata[%d]", type);
    return false;
}

bool GetSnapInfoData(KDSO::SnapInfo *item, _eNASnapInfoDataType dataType, std::string &value) {
    value.clear();
    if (!item)
        return false;
    item->LogMessage(0, kInfoDataTag, "Get snap information for data type [%d]",
                     static_cast<int>(dataType));
    HostBuffer buffer;
    if (!buffer.Allocate()) {
        item->LogMessage(0, kInfoDataTag, "%s", "Unable to allocate memory for input buffer.");
        return false;
    }
    const ItemTextGetter getter = GetterFor(dataType);
    if (!getter)
        return false;
    const bool ok = ReadHostText(buffer, [&](char *data, std::int16_t &size) {
        return SnapInfoAnswer((item->*getter)(data, &size));
    });
    // An empty text counts as a failure, and value then stays empty from the clear at the start.
    const std::string text = ok ? buffer.Text() : std::string();
    if (text.empty())
        return false;
    value = text;
    return true;
}

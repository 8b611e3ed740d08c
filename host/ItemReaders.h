// Readers of an item's metadata and texts, each under the host getter protocol.
#pragma once
#include "host/KDSOHost.h"

#include <string>
#include <vector>

// Which item text GetSnapInfoData reads.
enum _eNASnapInfoDataType {
    NASNAPINFO_SOURCE_DEVICE = 1,
    NASNAPINFO_HOST_IDENTIFIER = 2,
    NASNAPINFO_SNAP_UUID = 3,
    NASNAPINFO_ARRAY_INFO = 4,
};

// The metadata value of type (possibly empty). On failure logs on the item and leaves value
// unchanged.
bool GetSnapMetadata(KDSO::SnapInfo *item, int type, std::string &value);

// A multi-part metadata value: its parts in order, up to the first empty one. On failure the
// parts read so far stay in values.
bool GetSnapMetadataEx(KDSO::SnapInfo *item, int type, std::vector<std::string> &values);

// The item text that dataType selects; false when it cannot be read or is empty.
bool GetSnapInfoData(KDSO::SnapInfo *item, _eNASnapInfoDataType dataType, std::string &value);

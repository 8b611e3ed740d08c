// Reads of an item's texts through the entry point's own work buffer, under the host getter
// protocol (at most three calls; the buffer grows to what the host asks for and stays grown
// for the next read). They log nothing: each caller reports a failure in its own words.
#pragma once
#include "host/HostBuffer.h"
#include "host/HostGetter.h"
#include "host/KDSOHost.h"

#include <cstdint>
#include <string>

// The metadata value of type (possibly empty).
bool ReadMetadataInto(HostBuffer &buffer, KDSO::SnapInfo *item, std::int16_t type,
                      std::string &text);
// One of the item's plain text getters (GetSnapUUID, GetSourceDevice, ...).
bool ReadItemTextInto(HostBuffer &buffer, KDSO::SnapInfo *item, ItemTextGetter getter,
                      std::string &text);

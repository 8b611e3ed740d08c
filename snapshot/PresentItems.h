// The host's array of items with its null entries left out, in order. The batch entry points
// pass a null entry over (it is neither prepared nor snapped) and count it as not succeeded.
#pragma once
#include "host/KDSOHost.h"

#include <cstdint>
#include <vector>

// The non-null items among the first count (none when items is null or count is not positive).
std::vector<KDSO::SnapInfo *> PresentItems(KDSO::SnapInfo **items, std::int16_t count);

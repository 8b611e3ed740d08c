// kdso_unmapSnaps: removes what kdso_mapSnaps made for each mounted snapshot. kdso_isMapped:
// tells for each snapshot whether its LUN clone is presented to this machine.
#pragma once
#include "host/KDSOHost.h"

#include <cstdint>

extern "C" int kdso_unmapSnaps(KDSO::SnapInfo **items, std::int16_t count, KDSO::KDOSUtil *util);
extern "C" int kdso_isMapped(KDSO::SnapInfo **items, std::int16_t count, KDSO::KDOSUtil *util);

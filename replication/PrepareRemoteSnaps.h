// kdso_prepareRemoteSnaps: the first call of a replication job. For each source snapshot it
// chooses and reserves the relationship that will carry it, checks the snapshot on the source,
// labels it for the relationship's policy and stores the replication metadata (type 90) that
// kdso_createRemoteSnaps reads.
#pragma once
#include "host/KDSOHost.h"

#include <cstdint>

extern "C" __attribute__((visibility("default"))) int
kdso_prepareRemoteSnaps(KDSO::SnapInfo **items, std::int16_t count, KDSO::KDOSUtil *util);

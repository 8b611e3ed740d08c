// kdso_createRemoteSnaps: the second call of a replication job. It reads each prepared
// item's replication metadata, groups the transfers by destination array into levels, runs
// one worker thread per destination array, joins them all, then records on each replicated
// item where its replica lives.
#pragma once
#include "host/KDSOHost.h"

#include <cstdint>

extern "C" __attribute__((visibility("default"))) int
kdso_createRemoteSnaps(KDSO::SnapInfo **items, std::int16_t count, KDSO::KDOSUtil *util);

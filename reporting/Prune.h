// The prune entry points: datasets, dataset members and storage services (or their nodes)
// of a management server, each removed only when no valid backup still needs it.
#pragma once
#include "host/KDSOHost.h"

#include <cstdint>

extern "C" int kdso_pruneDataSets(KDSO::DataSetPruneInfo **requests, std::int16_t count,
                                  KDSO::KDOSUtil *util);
extern "C" int kdso_pruneDataSetMembers(KDSO::DataSetMemberPruneInfo **requests, std::int16_t count,
                                        KDSO::KDOSUtil *util);
extern "C" int kdso_pruneStorageServices(KDSO::StorageServicePruneInfo **requests,
                                         std::int16_t count, KDSO::KDOSUtil *util);

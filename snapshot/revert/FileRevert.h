// kdso_fileRevert: single files of a source device put back, in place, to their state in a
// snapshot: one by one with the array's single-file restore for a snapshot on the primary,
// in batches through the OCUM/DFM server for one on a secondary copy.
#pragma once
#include "host/KDSOHost.h"

#include <cstdint>

// Files are named relative to the source's path; status receives 0 (reverted) or 2 (failed)
// for each file processed and keeps the host's value elsewhere.
extern "C" int kdso_fileRevert(KDSO::SnapInfo *item, char **files, std::int32_t *status,
                               std::int16_t count, KDSO::KDOSUtil *util);

// Files per server batch at most.
constexpr int kFileRevertBatchLimit = 8;

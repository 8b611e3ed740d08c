// kdso_deleteSnaps: deletes the hardware snapshots of earlier backups. Every item ends in
// state 20 (deleted, or nothing to delete: replicated or never created) or 21 (delete
// failed). Snapshots that an OCUM/DFM server keeps as backups are deleted through the server
// first, then the others directly on their file servers; the call never stops early. An
// item not deleted carries a code and a text saying why. A null utility object fails the call
// and touches no item; null items are passed over and count as not deleted.
#pragma once
#include "host/KDSOHost.h"

#include <cstdint>

constexpr const char *kDeleteTag = "KDSnapEngineNetApp::kdso_deleteSnaps";

extern "C" __attribute__((visibility("default"))) int
kdso_deleteSnaps(KDSO::SnapInfo **items, std::int16_t count, KDSO::KDOSUtil *util);

// kdso_reconcileSnaps: tells the host which of its recorded snapshots are no longer on the
// arrays. A snapshot that the array answered is not there gets state 24 (the host then drops
// its records); a snapshot found keeps its state. Nothing on the arrays changes.
//
// 24 is reported only on the array's own answer: an array that cannot be connected or whose
// snapshot list cannot be read (the original place, or the new place of a backup the
// OCUM/DFM server moved) leaves the item's state as it is, with 60522 or a warning. An array
// that cannot be connected is not tried again during the call. A Hyper-V backup's item (state
// flag 0x100000) has a LUN clone instead of a snapshot and keeps its state. A secondary
// snapshot missing from its recorded place while the OCUM/DFM server cannot say whether it
// moved the backup keeps its state too, with 60522 (60528 when the recorded place is too
// incomplete for the server to be asked). A null utility object fails the call and
// touches no item; null items are passed over and count as not reconciled.
#pragma once
#include "host/KDSOHost.h"

#include <cstdint>

constexpr const char *kReconcileTag = "KDSnapEngineNetApp::kdso_reconcileSnaps";

extern "C" __attribute__((visibility("default"))) int
kdso_reconcileSnaps(KDSO::SnapInfo **items, std::int16_t count, KDSO::KDOSUtil *util);

// SnapVault and SnapMirror relationships of a 7-mode volume around its revert: a revert
// destroys every snapshot newer than the one it goes back to, so a relationship whose base
// snapshot is among them gets a new base first (a vault transfer of the snapshot reverted
// to) or is broken off (a mirror) and re-synchronised once the volume has been reverted.
#pragma once
#include "snapshot/revert/RevertCallState.h"

#include <cstdint>

// Before the volume revert; false (the item told why, error 60513) when a relationship
// could not be shifted. The relationships list then holds this volume's relationships.
bool ShiftBaselines(RevertCall &call, RevertItem &current, std::int64_t createTime);

// After a successful volume revert: re-synchronises the mirrors the shift broke. False at
// the first that fails (the item told why, error 60513).
bool ResyncAfterRevert(RevertCall &call, RevertItem &current);

// At the end of the call: re-synchronises whatever is still broken; failures are logged.
void FinalResync(RevertCall &call);

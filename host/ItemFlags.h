// Tests of the 64-bit flag values of an item: true when every bit of mask is set (a mask of
// 0 is always true). A value the host cannot supply reads as 0.
#pragma once
#include "host/KDSOHost.h"
#include "kd/KdTypes.h"

bool IsSnapActionFlagSet(KDSO::SnapInfo *item, KDUint64 mask);
bool IsVolumeFlagSet(KDSO::SnapInfo *item, KDUint64 mask);

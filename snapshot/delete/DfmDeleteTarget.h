// Where the deletion of an OCUM/DFM-protected snapshot is asked for: on the secondary copy or
// on the primary, as the item's metadata records them.
#pragma once
#include "host/KDSOHost.h"
#include "snapshot/delete/DeleteItemLocation.h"

// The secondary place when both its volume and its snapshot name are recorded, else the
// primary place when both of its are; an empty place when neither is (the delete list then
// refuses the item). The choice is logged on the item.
SnapshotPlace ChooseDfmTarget(KDSO::SnapInfo *item, const DfmItemLocation &where);

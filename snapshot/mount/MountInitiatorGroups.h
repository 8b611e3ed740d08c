// The initiator groups a mount maps its LUN clones to: a user- or GUI-defined group, or the
// groups "kd_<host>_iSCSI|FC" of this machine and of the VMware host, built once per array.
#pragma once
#include "snapshot/mount/MountCall.h"

// Rebuilds the call's group list when the item's array differs from the list's; false when
// the item failed (its error is set).
bool BuildInitiatorGroups(MountCall &call, MountItem &mount);

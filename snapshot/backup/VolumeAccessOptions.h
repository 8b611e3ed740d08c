// Volume options that preparation puts right before a NAS volume's snapshot is taken. Both
// are best effort: a failed read or write is at most a log line on the item, never a
// failure, and neither touches the item's state or error code.
#pragma once
#include "host/KDSOHost.h"
#include "ontap/ManageONTAP.h"

#include <string>

// Turns the option "no_i2p" of volume off when it reads as anything but "off", unless the
// setting "sSkipI2PCheck" is on. volume is as the array calls know it (its path on cluster
// mode, its name on 7-mode). Logs under the tag "SetOffNoI2P".
void SetOffNoI2P(KDSO::KDOSUtil *util, KDSO::SnapInfo *item, ManageONTAP &ontap,
                 const std::string &volume);

// The same rule under the caller's tag, naming the volume as shownName in the log lines.
void SetOffNoI2P(KDSO::KDOSUtil *util, KDSO::SnapInfo *item, ManageONTAP &ontap,
                 const std::string &volume, const std::string &shownName, const char *tag);

// Sets the option "no_atime_update" of volume on without reading it first, unless the
// setting "sSkipNoAtimeUpdateCheck" is on. Logs under the tag "SetOnNoAccessTimeUpdate".
void SetOnNoAccessTimeUpdate(KDSO::KDOSUtil *util, KDSO::SnapInfo *item, ManageONTAP &ontap,
                             const std::string &volume);

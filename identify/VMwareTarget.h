// File-server determination for LUNs that the local machine does not see as SCSI disks: a
// LUN of a VMware host named by its device identifier (found by the array's iSCSI or FC
// target, through the process-wide target-identifier cache), and a LUN named by its WWID
// (found by asking every registered array for its serial number).
#pragma once
#include "array/ArrayInfoCache.h"
#include "host/KDSOHost.h"

#include <string>

// device is a device identifier of type "iscsi" or "fc" from a VMware agent. Finds the array
// that owns the identifier's target and asks it for the LUN of the identifier's serial
// number (on 7-mode also its HA partner). fileServer (the array's system name), path (the
// LUN path) and volume are cleared first. flag is not read. Once the identifier is accepted,
// a failure sets error 62005 on item (when given).
bool DetermineFileServerVMWare(const std::string &device, KDSO::KDOSUtil *util, bool flag,
                               std::string &fileServer, std::string &path, std::string &volume,
                               KDSO::SnapInfo *item, NAArrayInfoCache *arrayCache);

// wwid is the LUN's WWID, whose last 24 characters are the serial number in hexadecimal.
// Exactly one registered array (a cluster's own interface does not count) must hold the LUN;
// a second one, or none, sets error 62008 on item. The outputs are not cleared here.
bool DetermineFileServerUsingLunId(const std::string &wwid, KDSO::SnapInfo *item,
                                   KDSO::KDOSUtil *util, std::string &fileServer, std::string &path,
                                   std::string &volume);

// kdso_identifyDevices: which of the host's SCSI devices are the LUN clones that mount made
// for the given snapshots.
#pragma once
#include "host/DeviceMap.h"
#include "host/KDSOHost.h"

#include <cstdint>

// The key under which the host lists NetApp LUNs: vendor "NETAPP" and product "LUN", each
// padded with blanks to its INQUIRY field width.
constexpr const char *kNetAppLunDeviceKey = "NETAPP  |::|LUN             ";

// With kind 3, replaces the list of the NetApp LUN key by the devices whose inquiry names one
// of a snapshot's array aliases and whose LUN is that snapshot's clone, one per snapshot in
// item order; other kinds change nothing. unused is neither read nor written. 0 when handled
// (found or not), 1 for bad input.
extern "C" __attribute__((visibility("default"))) KDSO::ResultCode
kdso_identifyDevices(KDSO::SnapInfo **items, std::int16_t count, KDSO::DeviceMap &deviceMap,
                     std::int32_t kind, std::int16_t &unused, KDSO::KDOSUtil *util);

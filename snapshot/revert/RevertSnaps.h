// kdso_revertSnaps: source devices put back to a snapshot of an earlier backup. NAS sources
// ("nfs", "native_netapp", "unc") revert their whole volume; LUN sources restore the LUN in
// place and are confirmed when the host sees the LUN's device again. Snapshots on an
// OCUM/DFM secondary copy are reverted by the management server.
#pragma once
#include "host/KDSOHost.h"

#include <cstdint>
#include <string>
#include <vector>

extern "C" int kdso_revertSnaps(KDSO::SnapInfo **items, std::int16_t count, KDSO::KDOSUtil *util);

// The creation time (seconds) that a snapshot name carries after its last '_'; 0 when the
// suffix has no digits. False only for an empty name.
bool GetSnapCreateTime(const std::string &snapName, std::int64_t &createTime);

// The other items of the call that share the item's snapshot group (a group id other than
// 0: group 0 holds devices that were snapped alone) and its device type. False when an
// item's source device cannot be read or parsed; grouped then holds the items found so far.
bool GetDevicesGroupedWithThisDevice(KDSO::SnapInfo *&item, KDSO::SnapInfo **items,
                                     std::int16_t count, KDUint64 jobId, const std::string &type,
                                     std::vector<KDSO::SnapInfo *> &grouped);

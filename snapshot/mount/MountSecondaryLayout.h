// A 7-mode DFM secondary copy made to look like its primary before it is mounted: the
// primary's data outside any qtree lies in a qtree of its own on the secondary, and the
// management server restores it into the root of the secondary volume (for a VMware mount the
// volume name is pointed at that qtree instead).
#pragma once
#include "host/ArrayNameAndCreds.h"
#include "host/KDSOHost.h"

#include <cstdint>
#include <string>

struct MountCall;

// True: the volume is ready (or nothing was needed). False: failed; every failure gives the
// item error 60525 as the call's reason (SetReason). volumeName may get "/<qtree>" appended.
bool MakeSecondaryVolumeLookLikePrimaryVolume(
    MountCall &call, KDSO::SnapInfo *item, std::int32_t backupInstanceId,
    const std::string &dataSetId, const _NAArrayNameAndCreds &serverCreds,
    const _NAArrayNameAndCreds &secondaryCreds, const _NAArrayNameAndCreds &primaryCreds,
    std::string &volumeName, const std::string &secondarySnapName, const std::string &secondaryPath,
    const std::string &primaryVolume, const std::string &primarySnapName,
    const std::string &primaryPath, const std::string &qmkType);

// The devices of a job grouped as the arrays take snapshots: by file server, and within a
// file server by volume. Preparation and snapshot creation both build it from what
// preparation stored on each device (its snapshot UUID metadata) and from the device's array
// entry; it lives for one entry-point call.
#pragma once
#include "array/ArrayInfoCache.h"
#include "host/ArrayNameAndCreds.h"
#include "host/KDSOHost.h"
#include "kd/KdTypes.h"
#include "ontap/ManageONTAP.h"

#include <cstdint>
#include <string>
#include <vector>

// One volume of a file server.
struct VolToGroupMap {
    std::string sVolumeName;    // volume field of the first device's snapshot UUID (7-mode calls)
    std::string sFSPath;        // path field of the first device's snapshot UUID (cluster calls)
    std::uint32_t iGroupId = 0; // snapshot group id of the first device
    std::int16_t nDeviceCount = 0;            // the job's devices on this volume
    bool bBusySnaps = false;                  // busy LUN snapshots (filled by snapshot creation)
    std::vector<KDSO::SnapInfo *> vSnapInfos; // borrowed, in job order
};

// One file server of the job.
struct FsToSnapMap {
    _NAArrayNameAndCreds stArrayCreds; // entry of its first device; sArrayName is the key
    std::int16_t nDeviceCount = 0;
    std::string sSnapUUID; // host snapshot UUID of its first device
    std::string sSnapName; // snapshot field of its first device's snapshot UUID metadata
    std::vector<VolToGroupMap> vVolumes; // in the order of their first device
    bool bConsistent = true;             // one consistent snapshot over all its volumes
};

// The LUN moves made for one device that is a snapshot of a product-made clone.
struct LunsRenamed {
    LunsRenamed() { Clear(); }
    void Clear() {
        pSnapInfo = nullptr;
        bSrcRenamed = false;
        bCloneRenamed = false;
    }

    KDSO::SnapInfo *pSnapInfo; // borrowed
    bool bSrcRenamed;          // the source LUN carries its path + "_exclude"
    bool bCloneRenamed;        // the clone LUN carries the source LUN's path
};

// The volume as array calls name it: its path on cluster mode, its name on 7-mode.
const std::string &VolumeForArray(const ManageONTAP &ontap, const VolToGroupMap &volume);

// Groups the devices. fileServers is emptied first. Devices whose state is prepare-failed
// (preparation skipped them, so they carry no location of this job) are passed over. False
// when a device cannot be placed (its metadata, array entry or snapshot UUID unreadable, or a
// path without a volume path); fileServers then holds what was gathered before it.
bool BuildVolumeList(KDSO::KDOSUtil *util, KDSO::SnapInfo **items, std::int16_t count,
                     KDUint64 jobId, std::vector<FsToSnapMap> &fileServers,
                     NAArrayInfoCache *arrayCache);

// The volume path of a path: up to (not including) the third '/' counting the leading one,
// or the whole path when there is none (/vol/alpha/lun1 and /vol/alpha give /vol/alpha).
// False, with a log line, when the path has no volume path (/vol); volumePath is then unchanged.
bool getVolumePathFromsFSPath(const std::string &path, std::string &volumePath);

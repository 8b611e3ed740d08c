// The working state of one kdso_prepareDevices call, shared by its device phase and its
// volume phase. Everything here lives on the entry point's stack for one call; the caches
// and the work buffer are borrowed from it.
#pragma once
#include "array/ArrayInfoCache.h"
#include "array/ConnectionCache.h"
#include "host/HostBuffer.h"
#include "host/KDSOHost.h"
#include "kd/KdTypes.h"

#include <cstdint>

// The tag of the preparation's log lines and of the texts that start with it.
constexpr const char *kPrepareTag = "KDSnapEngineNetApp::kdso_prepareDevices";

struct PrepareCallState {
    PrepareCallState(KDSO::KDOSUtil *utilIn, KDUint64 jobIdIn, std::uint32_t startTimeIn,
                     NAArrayInfoCache &arrayCacheIn, NAConnectionObjectCache &connectionsIn,
                     HostBuffer &bufferIn)
        : util(utilIn), jobId(jobIdIn), startTime(startTimeIn), arrayCache(arrayCacheIn),
          connections(connectionsIn), buffer(bufferIn) {}

    KDSO::KDOSUtil *util;
    KDUint64 jobId;
    // The world clock in seconds at entry: the time part of every snapshot name of the call
    // and the base of its group ids.
    std::uint32_t startTime;
    NAArrayInfoCache &arrayCache;
    NAConnectionObjectCache &connections;
    // The 4096-byte getter buffer of the call (reallocated to what the host asks for).
    HostBuffer &buffer;

    // Devices counted as prepared; the volume phase counts afresh.
    int preparedCount = 0;
    // Some device of the call carries request option 0x400 (never cleared).
    bool cloneJob = false;
    // The last device visited is a replication (LREP) destination.
    bool lrep = false;
    // Array registration was attempted: the call ends with a command-SDK log-out.
    bool registrationAttempted = false;
    // Per-array switches; the last device that read them decides.
    bool turnOffSchedule = false;
    bool turnOffAutodelete = false;
    // ONTAP version of the last cluster-mode version check (0.0 when none ran).
    int ontapMajor = 0;
    int ontapMinor = 0;
};

// The working state of one kdso_snapDevices call, shared by its steps. It lives on the entry
// point's stack; the caches and the work buffer are borrowed from it.
#pragma once
#include "array/ArrayInfoCache.h"
#include "array/ConnectionCache.h"
#include "host/HostBuffer.h"
#include "host/KDSOHost.h"
#include "kd/KdTypes.h"

#include <cstdint>
#include <string>
#include <unordered_set>

// The tag of the snap phase's log lines and of the texts that start with it.
constexpr const char *kSnapTag = "KDSnapEngineNetApp::kdso_snapDevices";

struct SnapCallState {
    SnapCallState(KDSO::SnapInfo **itemsIn, std::int16_t countIn, KDSO::KDOSUtil *utilIn,
                  KDUint64 jobIdIn, HostBuffer &bufferIn, NAArrayInfoCache &arrayCacheIn,
                  NAConnectionObjectCache &connectionsIn)
        : items(itemsIn), count(countIn), util(utilIn), jobId(jobIdIn), buffer(bufferIn),
          arrayCache(arrayCacheIn), connections(connectionsIn) {}

    KDSO::SnapInfo **items;
    std::int16_t count;
    KDSO::KDOSUtil *util;
    KDUint64 jobId;
    HostBuffer &buffer; // the getter buffer (absent when its allocation failed)
    NAArrayInfoCache &arrayCache;
    NAConnectionObjectCache &connections;

    std::int16_t successCount = 0; // devices snapped so far
    bool running = true;           // file servers are processed while it holds
    bool hyperVJob = false;        // the first device is of a Hyper-V snap backup job

    // A production LUN stays moved after the call: the call fails whatever was snapped.
    bool lunsLeftMoved = false;
    // Why the devices that no step reached were not snapped (set where the call stops).
    std::string stopReason;
    // Devices on which this call reported a failure.
    std::unordered_set<const KDSO::SnapInfo *> failed;

    // Reports a failure on the device (ReportSnapFailure) and remembers it.
    void Fail(KDSO::SnapInfo *item, int code, const std::string &text);
};

// Reports a failure on the device: its report at level 2 and its error code, same text.
void ReportSnapFailure(KDSO::SnapInfo *item, int code, const std::string &text);

// Gives every device of the call that was not snapped a failure state, a code and a message,
// unless this call already told it why: devices the call never reached learn stopReason,
// devices preparation did not prepare keep their state.
void ReportUnsnappedDevices(SnapCallState &call);

// The connection type preparation recorded on the device (type 63); the web transport when
// the value is missing, which is logged on logTo.
montapConnectType ReadConnectType(SnapCallState &call, KDSO::SnapInfo *item, KDSO::SnapInfo *logTo);

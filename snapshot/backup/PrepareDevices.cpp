#include "snapshot/backup/PrepareDevices.h"

#include "array/UxSdkSession.h"
#include "host/DebugHook.h"
#include "host/EntryFrame.h"
#include "host/HostVocabulary.h"
#include "kd/EvDebug.h"
#include "kd/KdSleep.h"
#include "snapshot/ItemsNotReached.h"
#include "snapshot/PresentItems.h"
#include "snapshot/backup/PrepareDevice.h"
#include "snapshot/backup/VolumePhase.h"

#include <string>
#include <vector>

namespace {

// The devices after the one that ended the call are not prepared: each is marked so and told
// where preparation stopped (failed is its index in the host's list). The mark matters: a
// device left at the host's state would be snapped under whatever location an earlier job left
// on it, so that two backups would share one snapshot name.
void ReportNotReached(KDSO::SnapInfo **items, std::int16_t count, int failed,
                      const std::string &device) {
    const std::string text =
        device.empty() ? "Not prepared: preparation stopped at " + HostItemNumber(failed) +
                             " of the job, whose source device could not be read."
                       : "Not prepared: preparation stopped at device [" + device + "].";
    ReportItemsNotReached(
        items, count, failed,
        {nullptr, HOST_ERR_SNAPSHOT_FAILED, text, KDSO::SNAP_STATUS_PREPARE_FAILED});
}

// The device phase over the host's items in order (null entries passed over), then, when no
// device failed, the volume phase over the present ones.
void PrepareItems(PrepareCallState &call, KDSO::SnapInfo **hostItems, std::int16_t count,
                  std::vector<KDSO::SnapInfo *> &items) {
    EvDebug log;
    log.DebugLvl(kPrepareTag, 0, call.jobId, "Preparing [%d] devices for NetApp snapshot.",
                 static_cast<int>(items.size()));
    for (std::int16_t i = 0; hostItems && i < count; ++i) {
        if (!hostItems[i])
            continue;
        std::string device;
        const DeviceOutcome outcome = PrepareDevice(call, hostItems[i], items[0], device);
        if (outcome == DeviceOutcome::Failed) {
            ReportNotReached(hostItems, count, i, device);
            return;
        }
        if (outcome == DeviceOutcome::Prepared)
            ++call.preparedCount;
    }
    RunVolumePhase(call, items.data(), static_cast<std::int16_t>(items.size()));
}

int PrepareDevices(KDSO::SnapInfo **hostItems, std::int16_t count, KDSO::KDOSUtil *util) {
    if (!util) {
        EvDebug().DebugLvl(kPrepareTag, -1, "%s", "Snap Util object is null");
        return kResultNoneSucceeded;
    }
    const KDUint64 jobId = util->getJobId();
    // Null entries of the host's array are passed over; they count as not prepared.
    std::vector<KDSO::SnapInfo *> items = PresentItems(hostItems, count);
    const std::uint32_t startTime = static_cast<std::uint32_t>(kdclock::Now());
    NAArrayInfoCache arrayCache(jobId);
    NAConnectionObjectCache connections(jobId, util, &arrayCache);
    HostBuffer buffer;
    PrepareCallState call(util, jobId, startTime, arrayCache, connections, buffer);
    if (AllocateWorkBuffer(buffer, kPrepareTag, jobId, kAllocFailedText))
        PrepareItems(call, hostItems, count, items);
    buffer.Reset();
    const int result = ComputeResultCode(call.preparedCount, count);
    if (call.registrationAttempted)
        UxSDKLogout(jobId);
    DebugWaitFor("prepare.debug");
    return result;
}

} // namespace

int kdso_prepareDevices(KDSO::SnapInfo **items, std::int16_t count, KDSO::KDOSUtil *util) {
    try {
        return PrepareDevices(items, count, util);
    } catch (...) {
        // A lock the caches could not make, or memory: the call fails as a whole.
        return kResultNoneSucceeded;
    }
}

int kdso_unprepareDevices(KDSO::SnapInfo **items, std::int16_t count, KDSO::KDOSUtil * /*util*/) {
    try {
        // The utility object is not needed here; null entries are passed over.
        for (KDSO::SnapInfo *item : PresentItems(items, count)) {
            item->SetSnapMetadata(SM_MDT_SNAP_UUID, nullptr);
            item->SetStatus(KDSO::SNAP_STATUS_UNPREPARED);
        }
        DebugWaitFor("unprepare.debug");
    } catch (...) {
        // Nothing here allocates beyond the hook's path; the result stays 0 as always.
    }
    return kResultAllSucceeded;
}

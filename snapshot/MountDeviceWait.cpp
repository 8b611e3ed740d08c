// The wait for the host devices of the LUN clones a mount mapped: bus refreshes and device
// lists, pass after pass, until every clone is matched to a device or the pass and time
// budgets are spent.
#include "array/HostAddresses.h"
#include "host/HostVocabulary.h"
#include "host/SettingsReaders.h"
#include "host/TextEscape.h"
#include "identify/DeviceIdentifier.h"
#include "identify/FileServer.h"
#include "identify/HostDevices.h"
#include "identify/HostInitiators.h"
#include "kd/EvDebug.h"
#include "kd/KdSleep.h"
#include "snapshot/MountSteps.h"

#include <sys/stat.h>

#include <algorithm>
#include <vector>

namespace {

// Starting values, corrected by ReadBudget: if no setting is found, passes stays 3, seconds
// becomes 300 and pause becomes 5.
struct WaitBudget {
    int passes = 3;
    int seconds = 0;
    int pause = 0;
};

// The first non-null item: per-array values are read through it.
KDSO::SnapInfo *FirstItem(const MountCall &call) {
    for (int i = 0; i < call.count; ++i)
        if (call.items[i])
            return call.items[i];
    return nullptr;
}

KDSO::SnapInfo *LastItem(const MountCall &call) {
    for (int i = call.count - 1; i >= 0; --i)
        if (call.items[i])
            return call.items[i];
    return nullptr;
}

void ReadArrayFallback(KDSO::SnapInfo *first, const char *name, int &value) {
    if (!first)
        return;
    if (ReadArrayConfig(first, name, value))
        first->LogMessage(0, kMapTag, "Filer Config:[%s]-[%d]", name, value);
    else
        first->LogMessage(2, kMapTag, "Warn:Failed to get Filer Config[%s]", name);
}

// The host's own setting comes first, and the array's configuration is asked only if that is
// absent; the pause has no such second source.
WaitBudget ReadBudget(const MountCall &call) {
    WaitBudget budget;
    KDSO::SnapInfo *first = FirstItem(call);
    if (!GetRegInt(nullptr, "nMountVdsRetry", &budget.passes))
        ReadArrayFallback(first, "SMCONFIG_NAME_MOUNT_RETRY_COUNT", budget.passes);
    if (!GetRegInt(nullptr, "nMountRetrySeconds", &budget.seconds))
        ReadArrayFallback(first, "SMCONFIG_NAME_MOUNT_RETRY_INTERVAL_IN_SEC", budget.seconds);
    GetRegInt(nullptr, "nDeviceQueryPauseSeconds", &budget.pause);
    // The limits apply to configured values too: 2 passes become 5 while 3 stay, 180 seconds
    // become 300 while 181 stay, and a pause outside 4 to 3600 becomes 5.
    if (budget.passes <= 2)
        budget.passes = 5;
    if (budget.seconds <= 180)
        budget.seconds = 300;
    if (budget.pause < 4 || budget.pause > 3600)
        budget.pause = 5;
    return budget;
}

bool SameFileServer(const std::string &a, const std::string &b, KDUint64 jobId) {
    if (a == b)
        return true;
    const std::string first = GetIPAddressForHost(a, jobId);
    // Two different names may lead to the same address. The test for empty keeps two names that
    // both fail to resolve from counting as one server.
    return !first.empty() && first == GetIPAddressForHost(b, jobId);
}

// Under VMware the serial number in the device identifier decides; elsewhere file server, path and
// volume must all agree.
bool Matches(MountCall &call, const CloneInfo &clone, const std::string &device) {
    if (call.vmware) {
        std::string identifier, target, host, type, qmk;
        return ParseDeviceIdentifier(call.jobId, device, identifier, target, host, type, qmk) &&
               identifier == clone.sSerialNumber;
    }
    std::string fileServer, path, volume, type;
    if (!DetermineFileServer(device, call.util, false, fileServer, path, volume, type))
        return false;
    EvDebug().DebugJob(1, kMapTag, call.jobId,
                       "Comparing CloneFS:[%s] ClonePath:[%s] CloneVol:[%s]",
                       clone.sFileServer.c_str(), clone.sClonePath.c_str(), clone.sVolume.c_str());
    EvDebug().DebugJob(1, kMapTag, call.jobId,
                       "To disk    DiskFS:[%s]  DiskPath:[%s]  DiskVol:[%s]", fileServer.c_str(),
                       path.c_str(), volume.c_str());
    // The file servers are compared last, so addresses are looked up only for a device whose
    // volume and path already fit.
    return volume == clone.sVolume && path == clone.sClonePath &&
           SameFileServer(fileServer, clone.sFileServer, call.jobId);
}

void LogPending(const MountCall &call, KDSO::SnapInfo *item, const char *separator) {
    for (const CloneInfo &each : call.pending) {
        item->LogMessage(1, kMapTag, "pSnapInfo->sClonePath: [%s] Serial Number [%s]%sStatus[%d]",
                         each.sClonePath.c_str(), each.sSerialNumber.c_str(), separator,
                         each.pSnapInfo->GetStatus());
        std::string device(HostBuffer::kWorkSize, '\0');
        std::int16_t size = static_cast<std::int16_t>(HostBuffer::kWorkSize);
        each.pSnapInfo->GetSnapDevice(&device[0], &size);
        item->LogMessage(1, kMapTag, "pSnapInfo->SnapDevice: [%s]", device.c_str());
    }
}

void Complete(MountCall &call, std::size_t index, const std::string &device) {
    // A copy, because the erase below destroys the element while its item is still needed for
    // logging.
    CloneInfo clone = call.pending[index];
    KDSO::SnapInfo *item = clone.pSnapInfo;
    EvDebug().DebugJob(0, kMapTag, call.jobId,
                       "Found device [%s] Serial Number [%s] corresponding to clone [%s]",
                       device.c_str(), clone.sSerialNumber.c_str(), clone.sClonePath.c_str());
    item->SetStatus(KDSO::SNAP_STATUS_MAPPED);
    item->SetSnapDevice(call.vmware ? formatString(device).c_str() : device.c_str());
    ++call.successCount;
    item->LogMessage(1, kMapTag, "%s", "Printing CloneInfo before erasing a node");
    LogPending(call, item, "");
    call.pending.erase(call.pending.begin() + static_cast<std::ptrdiff_t>(index));
    item->LogMessage(1, kMapTag, "%s", "Printing CloneInfo after erasing a node");
    LogPending(call, item, " ");
}

// Tries each pending clone against the devices and takes the first that fits. passes is the
// caller's countdown, not a number of passes to make.
void MatchPass(MountCall &call, const std::vector<std::string> &devices, int passes) {
    for (std::size_t i = 0; i < call.pending.size();) {
        const CloneInfo &clone = call.pending[i];
        bool matched = false;
        for (const std::string &device : devices) {
            // A device already in the baseline is normally ruled out, unless the clone existed
            // before. The filter is also dropped when the countdown stands at 1: from a budget of
            // 5 that is the fifth pass.
            const bool candidate = clone.bCloneExisted || passes == 1 ||
                                   std::find(call.baseline.begin(), call.baseline.end(), device) ==
                                       call.baseline.end();
            if (candidate && Matches(call, clone, device)) {
                // Complete erases entry i, so the reference clone is no longer valid and the loop
                // must be left at once. The next clone moves into place i, which is why i advances
                // only without a match.
                Complete(call, i, device);
                matched = true;
                break;
            }
        }
        if (!matched)
            ++i;
    }
}

// Asked again on each pass that got a device list, so the extra listing can be switched on or off
// during a wait.
bool DebugHookPresent() {
    struct stat info;
    return ::stat("/tmp/KDSNAPENGINENETAPP_DEBUG_HOOK", &info) == 0;
}

} // namespace

// Clones still in call.pending on return have found no device; matched ones were removed and
// counted by Complete.
void WaitForMountedDevices(MountCall &call) {
    const std::int64_t start = kdclock::NowMs();
    const WaitBudget budget = ReadBudget(call);
    int passes = budget.passes;
    const std::vector<std::string> noDevices;
    // The wait goes on while either budget lasts, not both. The countdown includes 0, so a budget
    // of 5 allows six passes however long they take, and more follow until the seconds are used
    // up. A pass whose device list fails counts as well, since continue still runs the decrement.
    for (bool first = true; (passes >= 0 || kdclock::NowMs() - start < budget.seconds * 1000LL) &&
                            !call.pending.empty();
         first = false, --passes) {
        // The pause is held in seconds and multiplied by 1000 for the call, 5 giving 5000; the
        // first pass starts without one.
        if (!first)
            UXSLEEP_InTeRnAl(static_cast<unsigned>(budget.pause) * 1000u);
        // The bus is refreshed before the list is read, so that devices mapped since the last pass
        // can appear in it.
        refreshSystemBus(call.util, call.localGroup.vInitiators, noDevices, call.host.identifier);
        std::vector<std::string> devices;
        if (!getDeviceListV2(devices, call.util, call.host.identifier, kNetAppDeviceVendor)) {
            EvDebug().DebugJob(1, kMapTag, call.jobId,
                               "Unable to get the devicelist after the clone operation for host "
                               "[%s]. Retrying.",
                               MaskVMWareHostIdentifier(call.host.identifier).c_str());
            continue;
        }
        if (DebugHookPresent())
            if (KDSO::SnapInfo *last = LastItem(call))
                for (std::size_t i = 0; i < devices.size(); ++i)
                    last->LogMessage(0, kMapTag, " Volume [%d] DeviceName [%s]",
                                     static_cast<int>(i), devices[i].c_str());
        DumpOSDevices(call.jobId);
        MatchPass(call, devices, passes);
    }
}

// After LUN reverts: the host rescans its buses until it sees each restored LUN's device
// again; a device found under another name is recorded on its item, and an item whose
// restore succeeded is reported reverted.
#include "array/HostAddresses.h"
#include "host/HostVocabulary.h"
#include "host/SettingsReaders.h"
#include "identify/DeviceIdentifier.h"
#include "identify/FileServer.h"
#include "identify/HostDevices.h"
#include "identify/HostInitiators.h"
#include "kd/EvDebug.h"
#include "kd/KdSleep.h"
#include "kd/KdUtil.h"
#include "snapshot/revert/RevertCallState.h"

namespace {

const int kDefaultPasses = 5;
const int kFewestPasses = 3;
const std::time_t kLeastWaitSeconds = 180;
const unsigned kPassPauseMs = 5000;
const char *const kRetryConfig = "SMCONFIG_NAME_MOUNT_RETRY_COUNT";
const char *const kDeviceDumpMarker = "/tmp/KDSNAPENGINENETAPP_DEBUG_HOOK";

// The registry value wins; without one, the array configuration of the call's first item is asked,
// provided that item exists.
int PassCount(RevertCall &call) {
    int passes = kDefaultPasses;
    if (!GetRegInt(nullptr, "nMountVdsRetry", &passes) && call.count >= 1 && call.items[0]) {
        KDSO::SnapInfo *first = call.items[0];
        if (ReadArrayConfig(first, kRetryConfig, passes))
            first->LogMessage(0, kRevertTag, "Filer Config:[%s]-[%d]", kRetryConfig, passes);
        else
            first->LogMessage(2, kRevertTag, "Warn:Failed to get Filer Config[%s]", kRetryConfig);
    }
    // Too small a count falls back to the default instead of being raised to the minimum: 2
    // becomes 5, while 3 stays 3.
    return passes < kFewestPasses ? kDefaultPasses : passes;
}

// The device name without the prefixes of Windows device paths.
std::string WithoutDevicePrefix(const std::string &name) {
    // Both searches strip any leading run of the given characters, not a fixed prefix.
    // "\\.\PHYSICALDRIVE3" loses everything up to the P in the first. "\\?\Volume" becomes
    // "?\Volume" there and "Volume" in the second. "/dev/sdb" is unchanged, and a name made of
    // such characters alone becomes empty.
    const std::string::size_type first = name.find_first_not_of("\\.");
    const std::string rest = first == std::string::npos ? std::string() : name.substr(first);
    const std::string::size_type second = rest.find_first_not_of("\\?");
    return second == std::string::npos ? std::string() : rest.substr(second);
}

bool SameFileServer(const std::string &a, const std::string &b, KDUint64 jobId) {
    // Equal names skip the address lookups; the addresses let two different names of one server
    // still match.
    return a == b || GetIPAddressForHost(a, jobId) == GetIPAddressForHost(b, jobId);
}

bool Matches(RevertCall &call, const CloneInfo &lun, const std::string &device) {
    EvDebug log;
    // VMware devices are matched by the serial number in their identifier, others by file server,
    // path and volume together. A device that cannot be read is no match and does not stop the
    // search.
    if (call.vmware) {
        std::string identifier, target, host, type, qmk;
        if (!ParseDeviceIdentifier(call.jobId, device, identifier, target, host, type, qmk))
            return false;
        // Remembered even if the serial does not match, so the call ends up with the last
        // non-empty target among the devices examined.
        if (!target.empty())
            call.lastTargetIdentifier = target;
        return identifier == lun.sSerialNumber;
    }
    std::string fileServer, path, volume, type;
    if (!DetermineFileServer(device, call.util, false, fileServer, path, volume, type, nullptr,
                             nullptr))
        return false;
    log.DebugJob(1, kRevertTag, call.jobId, "Comparing CloneFS:[%s] ClonePath:[%s] CloneVol:[%s]",
                 lun.sFileServer.c_str(), lun.sClonePath.c_str(), lun.sVolume.c_str());
    log.DebugJob(1, kRevertTag, call.jobId, "To disk    DiskFS:[%s]  DiskPath:[%s]  DiskVol:[%s]",
                 fileServer.c_str(), path.c_str(), volume.c_str());
    return SameFileServer(fileServer, lun.sFileServer, call.jobId) && path == lun.sClonePath &&
           volume == lun.sVolume;
}

// lineFormat must take two strings and two integers, in the order path, serial number, LUN number,
// status; another order would misread the arguments.
void LogPending(RevertCall &call, const char *heading, const char *lineFormat) {
    EvDebug log;
    log.DebugJob(1, kRevertTag, call.jobId, "%s", heading);
    for (const CloneInfo &lun : call.pendingLuns) {
        char device[HostBuffer::kWorkSize] = "";
        std::int16_t size = HostBuffer::kWorkSize;
        if (lun.pSnapInfo->GetSnapDevice(device, &size) != 0)
            device[0] = '\0';
        // Ends the text inside the buffer even if the host filled it completely.
        device[sizeof(device) - 1] = '\0';
        log.DebugJob(1, kRevertTag, call.jobId, lineFormat, lun.sClonePath.c_str(),
                     lun.sSerialNumber.c_str(), lun.iLunNumber, lun.pSnapInfo->GetStatus());
        log.DebugJob(1, kRevertTag, call.jobId, "pSnapInfo->SnapDevice: [%s]", device);
    }
}

void Found(RevertCall &call, std::size_t index, const std::string &device) {
    const CloneInfo lun = call.pendingLuns[index];
    EvDebug log;
    log.DebugJob(0, kRevertTag, call.jobId,
                 "Found device [%s] Serial Number [%s] LunNumber [%d]corresponding to source [%s]",
                 device.c_str(), lun.sSerialNumber.c_str(), lun.iLunNumber, lun.sClonePath.c_str());
    // Prefixes are ignored, so "\\.\PHYSICALDRIVE3" and "PHYSICALDRIVE3" count as the same device
    // and the item's source device is left alone.
    if (WithoutDevicePrefix(lun.sSourceDevice) != WithoutDevicePrefix(device)) {
        log.DebugJob(0, kRevertTag, call.jobId,
                     "The source device seems to have changed, before revert it was [%s], after "
                     "revert it is [%s]",
                     lun.sSourceDevice.c_str(), device.c_str());
        lun.pSnapInfo->SetSourceDevice(device.c_str());
    }
    // A LUN whose restore failed is dropped from the queue like the others, but its item keeps its
    // error and is not counted as reverted.
    if (lun.bSuccess)
        call.Reverted(lun.pSnapInfo);
    LogPending(call, "Printing CloneInfo before erasing a node",
               "pSnapInfo->sClonePath: [%s] Serial Number [%s]Lun number [%d] Status[%d]");
    // The LUNs behind this one move up by one, so the caller's index now names the next LUN or the
    // end of the list.
    call.pendingLuns.erase(call.pendingLuns.begin() + static_cast<std::ptrdiff_t>(index));
    LogPending(call, "Printing CloneInfo after erasing a node",
               "pSnapInfo->sClonePath: [%s] Serial Number [%s] Lun number [%d] Status[%d]");
}

void MatchDevices(RevertCall &call, const std::vector<std::string> &devices) {
    // The index advances only when nothing was found. With A, B and C queued, finding A at 0 moves
    // B to 0, and an increment would skip it.
    for (std::size_t i = 0; i < call.pendingLuns.size();) {
        bool found = false;
        for (const std::string &device : devices) {
            if (Matches(call, call.pendingLuns[i], device)) {
                Found(call, i, device);
                found = true;
                // Needed because index i no longer names the LUN that was just matched.
                break;
            }
        }
        if (!found)
            ++i;
    }
}

// The item the dump of the device list goes to: the last one of the call.
KDSO::SnapInfo *LastItem(RevertCall &call) {
    for (int i = call.count - 1; i >= 0; --i)
        if (call.items[i])
            return call.items[i];
    return nullptr;
}

} // namespace

void RediscoverRevertedLuns(RevertCall &call) {
    // The array session is not used in the loop below, which may wait for minutes.
    call.ontap.CloseConnection();
    const std::time_t start = kdclock::Now();
    int passes = PassCount(call);
    bool firstPass = true;
    EvDebug log;
    for (;;) {
        --passes;
        // An empty queue ends the loop at once, before any rescan if no LUN was queued. Otherwise
        // both limits must be used up: the passes and 180 seconds. Five quick passes contain only
        // four pauses, about 20 seconds, so scanning goes on until the time has passed. LUNs still
        // queued then are left for ReportUnconfirmedLuns.
        if (call.pendingLuns.empty() ||
            (passes < 0 && kdclock::Now() - start > kLeastWaitSeconds - 1))
            break;
        if (!firstPass)
            UXSLEEP_InTeRnAl(kPassPauseMs);
        firstPass = false;
        // The rescan comes before the device list is read, so that devices which have just
        // reappeared can be in it.
        refreshSystemBus(call.util, call.initiators, std::vector<std::string>(), "");
        std::vector<std::string> devices;
        if (!getDeviceList(devices, call.util, "", kNetAppDeviceVendor)) {
            log.DebugJob(1, kRevertTag, call.jobId,
                         "Unable to get the devicelist after the clone operation for host [%s]. "
                         "Retrying.",
                         "");
            // The failed attempt has already used up a pass, and the next one starts with the
            // usual pause.
            continue;
        }
        KDSO::SnapInfo *last = LastItem(call);
        // The device list is dumped only while the marker file exists; it is checked on each pass,
        // so the dump can be switched during a wait.
        if (last && KD_FileExistsTrusted(kDeviceDumpMarker))
            for (std::size_t i = 0; i < devices.size(); ++i)
                last->LogMessage(0, kRevertTag, " Volume [%d] DeviceName [%s]", static_cast<int>(i),
                                 devices[i].c_str());
        MatchDevices(call, devices);
    }
}

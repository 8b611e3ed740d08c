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
#include "snapshot/mount/MountSteps.h"

#include <sys/stat.h>

#include <map>
#include <set>
#include <vector>

namespace {

// The limits of one wait. The starting values stand until a reader writes them: with no setting
// found anywhere, ReadBudget keeps the 3 passes and turns the two zeros into 300 seconds and a
// pause of 5 seconds.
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

// The debug listing of devices is logged through this item; null when the call holds no item.
KDSO::SnapInfo *LastItem(const MountCall &call) {
    for (int i = call.count - 1; i >= 0; --i)
        if (call.items[i])
            return call.items[i];
    return nullptr;
}

// Without an item there is nothing to read the array configuration through, so value keeps what
// the caller put in it.
void ReadArrayFallback(KDSO::SnapInfo *first, const char *name, int &value) {
    if (!first)
        return;
    if (ReadArrayConfig(first, name, value))
        first->LogMessage(0, kMapTag, "Filer Config:[%s]-[%d]", name, value);
    else
        first->LogMessage(2, kMapTag, "Warn:Failed to get Filer Config[%s]", name);
}

WaitBudget ReadBudget(const MountCall &call) {
    WaitBudget budget;
    KDSO::SnapInfo *first = FirstItem(call);
    // A host setting wins; the array configuration is asked only when the host has none. The pause
    // has no array counterpart.
    if (!GetRegInt(nullptr, "nMountVdsRetry", &budget.passes))
        ReadArrayFallback(first, "SMCONFIG_NAME_MOUNT_RETRY_COUNT", budget.passes);
    if (!GetRegInt(nullptr, "nMountRetrySeconds", &budget.seconds))
        ReadArrayFallback(first, "SMCONFIG_NAME_MOUNT_RETRY_INTERVAL_IN_SEC", budget.seconds);
    GetRegInt(nullptr, "nDeviceQueryPauseSeconds", &budget.pause);
    // A low value is replaced by the default, not raised to the limit: 2 passes become 5 while 3
    // stay 3. In the same way 180 seconds become 300 while 181 stay.
    if (budget.passes <= 2)
        budget.passes = 5;
    if (budget.seconds <= 180)
        budget.seconds = 300;
    // Accepted pauses run from 4 to 3600 seconds, both included; 3 or 3601 becomes 5.
    if (budget.pause < 4 || budget.pause > 3600)
        budget.pause = 5;
    return budget;
}

// Equal names settle it without a lookup. Otherwise both names are turned into addresses, so a
// short name and a full name of one server can still agree.
bool SameFileServer(const std::string &a, const std::string &b, KDUint64 jobId) {
    if (a == b)
        return true;
    const std::string first = GetIPAddressForHost(a, jobId);
    // Two names that both yield an empty address must not count as the same server, hence the test
    // before the comparison.
    return !first.empty() && first == GetIPAddressForHost(b, jobId);
}

// What one host device reports: its LUN serial number (VMware identifiers) or its file
// server, LUN path and volume. Each device is asked once per pass.
struct DeviceFacts {
    // Stays false for a device that was skipped or could not be identified; Matches refuses such a
    // device.
    bool known = false;
    std::string serial;
    std::string fileServer;
    std::string path;
    std::string volume;
};

// Fills one side of the facts only: the serial number for VMware, or file server, path and volume
// otherwise. The other fields stay empty, so KeyOf and Matches must branch on the same flag.
DeviceFacts ReadDevice(MountCall &call, const std::string &device) {
    DeviceFacts facts;
    std::string type;
    if (call.vmware) {
        std::string target, host, qmk;
        facts.known =
            ParseDeviceIdentifier(call.jobId, device, facts.serial, target, host, type, qmk);
    } else {
        facts.known = DetermineFileServer(device, call.util, false, facts.fileServer, facts.path,
                                          facts.volume, type);
    }
    return facts;
}

// For VMware the serial number alone decides. Otherwise volume and path must be equal as text, and
// the file server is compared last because that may need address lookups.
bool Matches(MountCall &call, const CloneInfo &clone, const DeviceFacts &facts) {
    if (!facts.known)
        return false;
    if (call.vmware)
        return facts.serial == clone.sSerialNumber;
    EvDebug().DebugJob(1, kMapTag, call.jobId,
                       "Comparing CloneFS:[%s] ClonePath:[%s] CloneVol:[%s]",
                       clone.sFileServer.c_str(), clone.sClonePath.c_str(), clone.sVolume.c_str());
    EvDebug().DebugJob(1, kMapTag, call.jobId,
                       "To disk    DiskFS:[%s]  DiskPath:[%s]  DiskVol:[%s]",
                       facts.fileServer.c_str(), facts.path.c_str(), facts.volume.c_str());
    return facts.volume == clone.sVolume && facts.path == clone.sClonePath &&
           SameFileServer(facts.fileServer, clone.sFileServer, call.jobId);
}

// Moves one clone from waiting to mapped. The entries behind index slide down by one, so
// references into call.pending are invalid afterwards.
void Complete(MountCall &call, std::size_t index, const std::string &device) {
    // Must be a copy: the erase below destroys the entry while its fields are still needed for the
    // log lines.
    const CloneInfo clone = call.pending[index];
    KDSO::SnapInfo *item = clone.pSnapInfo;
    EvDebug().DebugJob(0, kMapTag, call.jobId,
                       "Found device [%s] Serial Number [%s] corresponding to clone [%s]",
                       device.c_str(), clone.sSerialNumber.c_str(), clone.sClonePath.c_str());
    item->SetStatus(KDSO::SNAP_STATUS_MAPPED);
    item->SetSnapDevice(call.vmware ? formatString(device).c_str() : device.c_str());
    ++call.successCount;
    call.pending.erase(call.pending.begin() + static_cast<std::ptrdiff_t>(index));
    item->LogMessage(1, kMapTag, "pSnapInfo->sClonePath: [%s] Serial Number [%s] Status[%d]",
                     clone.sClonePath.c_str(), clone.sSerialNumber.c_str(), item->GetStatus());
    item->LogMessage(1, kMapTag, "pSnapInfo->SnapDevice: [%s]", device.c_str());
    item->LogMessage(1, kMapTag, "Clones still waiting for their device: [%zu]",
                     call.pending.size());
}

// The key by which a clone finds its device: the serial number (VMware identifiers) or the
// LUN path and volume.
std::string KeyOf(bool vmware, const std::string &serial, const std::string &path,
                  const std::string &volume) {
    // The newline keeps the two parts apart; without it path "/a" with volume "bc" and path "/ab"
    // with volume "c" would share a key.
    return vmware ? serial : path + '\n' + volume;
}

// Matches the waiting clones against one device list. The argument passes is the caller's falling
// counter, not the number of the current pass.
void MatchPass(MountCall &call, const std::vector<std::string> &devices, int passes) {
    const std::set<std::string> baseline(call.baseline.begin(), call.baseline.end());
    // At counter value 1 every device is open to every clone. From a budget of 3 the counter runs
    // 3, 2, 1, 0, so this is the third turn.
    bool everyDevice = passes == 1;
    // The device of a clone that existed before may have been on the host already, so a single
    // such clone makes the baseline devices worth asking.
    for (const CloneInfo &clone : call.pending)
        everyDevice = everyDevice || clone.bCloneExisted;
    // Each device that may be a candidate is asked once; devices by key, in list order.
    std::vector<DeviceFacts> facts(devices.size());
    std::map<std::string, std::vector<std::size_t>> byKey;
    for (std::size_t d = 0; d < devices.size(); ++d) {
        // A skipped device costs no query and gets no key, so no clone can find it in this pass.
        if (!everyDevice && baseline.count(devices[d]))
            continue;
        facts[d] = ReadDevice(call, devices[d]);
        if (facts[d].known)
            byKey[KeyOf(call.vmware, facts[d].serial, facts[d].path, facts[d].volume)].push_back(d);
    }
    // Indexes of devices already given away in this pass; one device never serves two clones.
    std::set<std::size_t> taken;
    // No step in the loop head: after a match the next clone has moved to position i, and only a
    // miss advances.
    for (std::size_t i = 0; i < call.pending.size();) {
        const CloneInfo &clone = call.pending[i];
        const auto found =
            byKey.find(KeyOf(call.vmware, clone.sSerialNumber, clone.sClonePath, clone.sVolume));
        bool matched = false;
        if (found != byKey.end())
            for (std::size_t d : found->second) {
                // Checked again for each clone, since an old clone elsewhere in the list opens the
                // baseline devices for reading but not for this clone.
                const bool candidate =
                    clone.bCloneExisted || passes == 1 || baseline.count(devices[d]) == 0;
                if (candidate && !taken.count(d) && Matches(call, clone, facts[d])) {
                    taken.insert(d);
                    // From here the reference clone is no longer valid, so the loop over the
                    // devices has to end at once.
                    Complete(call, i, devices[d]);
                    matched = true;
                    break;
                }
            }
        if (!matched)
            ++i;
    }
}

// Asked anew on each pass, so the device listing can be switched on by creating the file while a
// wait is running.
bool DebugHookPresent() {
    struct stat info;
    return ::stat("/tmp/KDSNAPENGINENETAPP_DEBUG_HOOK", &info) == 0;
}

} // namespace

// Returns no result: clones still in call.pending afterwards found no device. The baseline and the
// local group's initiators must have been filled by the clone step.
void WaitForMountedDevices(MountCall &call) {
    const std::int64_t start = kdclock::NowMs();
    const WaitBudget budget = ReadBudget(call);
    int passes = budget.passes;
    const std::vector<std::string> noDevices;
    // Either budget keeps the loop going, so both must be spent before it gives up. With 3 passes
    // and 300 seconds the counter is used up after four turns, yet the turns go on until the time
    // has passed. The 1000LL makes the product 64 bits wide.
    for (bool first = true; (passes >= 0 || kdclock::NowMs() - start < budget.seconds * 1000LL) &&
                            !call.pending.empty();
         first = false, --passes) {
        // The pause stands at the start of a turn, so it also follows a failed device list, and no
        // time is lost once the last clone is matched.
        if (!first)
            UXSLEEP_InTeRnAl(static_cast<unsigned>(budget.pause) * 1000u);
        // Has to come before the device list, which could otherwise miss a LUN mapped a moment
        // ago.
        refreshSystemBus(call.util, call.localGroup.vInitiators, noDevices, call.host.identifier);
        std::vector<std::string> devices;
        if (!getDeviceListV2(devices, call.util, call.host.identifier, kNetAppDeviceVendor)) {
            EvDebug().DebugJob(1, kMapTag, call.jobId,
                               "Unable to get the devicelist after the clone operation for host "
                               "[%s]. Retrying.",
                               MaskVMWareHostIdentifier(call.host.identifier).c_str());
            // The loop step still runs, so a failed listing uses up a pass too.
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

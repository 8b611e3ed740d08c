/*
 * Gets device names from the mount host and finds the one that carries a given LUN. getDeviceList
 * reads a separated text into a buffer that grows on request and repeats failed attempts after a
 * pause, while getDeviceListV2 makes a single call that returns a vector. GetLocalDeviceforLun
 * fills the caller's list through getDeviceList when it is empty, then has DetermineFileServer
 * identify the candidates in turn until path, volume and server agree. DumpOSDevices adds
 * diagnostics to the log after a fresh list, and its result does not affect the search.
 */
#include "identify/HostDevices.h"

#include "array/HostAddresses.h"
#include "host/HostBuffer.h"
#include "host/LogWriter.h"
#include "host/SettingsReaders.h"
#include "identify/FileServer.h"
#include "identify/HostIdentifier.h"
#include "kd/EvDebug.h"
#include "kd/KdSleep.h"
#include "kd/KdThread.h"

const char *const kNetAppDeviceVendor = "NetApp";

namespace {

const char *const kListTag = "KdSnapNetApp::getDeviceList";
const char *const kLunTag = "GetLocalDeviceforLun";
const char *const kDumpTag = "bool DumpOSDevices(const KDUint64&)";
const char kSeparator = '|';
// Calls within one attempt; with kDeviceListAttempts attempts the host is asked at most 3 * 20 =
// 60 times.
const int kListCalls = 3;
// The status of the group is that of its last command, dmsetup table, so a failure of an earlier
// one has to be noticed through its error text.
const char *const kDumpCommand = "{ echo MULTIPATH -ll ; multipath -ll ; echo DMSETUP LS ; "
                                 "dmsetup ls ; echo DMSETUP TABLE ; dmsetup table ; }";

// One attempt: up to kListCalls calls, the buffer grown to what the host asks for. The
// buffer stays with the caller for the next attempt.
std::int16_t AskDeviceList(EvDebug &log, KDUint64 jobId, KDSO::KDOSUtil *util,
                           const std::string &hostIdentifier, const std::string &vendor,
                           HostBuffer &buffer) {
    log.DebugLvl(kListTag, 2, jobId, "Calling osutil getDeviceList");
    std::int16_t result = 0;
    for (int call = 1;; ++call) {
        result = util->getDeviceList(hostIdentifier.c_str(), vendor.c_str(), kSeparator,
                                     buffer.Capacity(), buffer.Data());
        // A positive result is the capacity the host wants, zero is success and a negative one is
        // a failure. If the third call still asks for more, its positive result goes back and
        // getDeviceList treats it as a failed attempt.
        if (result <= 0 || call == kListCalls)
            return result;
        buffer.Allocate(result);
    }
}

// Every piece before a separator, and the rest after the last one when it is not empty.
std::vector<std::string> SplitDeviceList(const std::string &text) {
    // For example, "a|b||c" gives a, b, an empty name and c; "a|" gives just a, and an empty text
    // gives no devices.
    std::vector<std::string> devices;
    std::string::size_type start = 0;
    for (std::string::size_type end; (end = text.find(kSeparator, start)) != std::string::npos;
         start = end + 1)
        devices.push_back(text.substr(start, end - start));
    if (start < text.size())
        devices.push_back(text.substr(start));
    return devices;
}

// The host's name of a file server compared with ours: equal, or the same address.
bool SameFileServer(const std::string &reported, const std::string &wanted,
                    const std::string &wantedAddress, KDUint64 jobId) {
    // The names are compared first, so equal ones need no address lookup.
    return reported == wanted || GetIPAddressForHost(reported, jobId) == wantedAddress;
}

} // namespace

bool getDeviceList(std::vector<std::string> &devices, KDSO::KDOSUtil *util,
                   const std::string &hostIdentifier, const std::string &vendor) {
    if (!util)
        return false;
    EvDebug log;
    const KDUint64 jobId = util->getJobId();
    // Lives outside the retry loop, so a buffer grown in one attempt keeps its size for the next.
    HostBuffer buffer;
    if (!buffer.Allocate()) {
        log.DebugLvl(kListTag, -1, jobId, "Error:Unable to allocate memory for device list");
        return false;
    }
    // The last attempt returns without sleeping, which leaves at most 19 pauses of 5000 ms. A
    // caller can thus be blocked for 95 seconds on top of the time the host calls take.
    for (int attempt = 1;; ++attempt) {
        // Cleared before asking, so a caller that uses the vector as a cache finds it empty after
        // failed attempts and will ask again.
        devices.clear();
        // Only zero ends the loop; a negative result and a size request left over from the last
        // call are both retried.
        if (AskDeviceList(log, jobId, util, hostIdentifier, vendor, buffer) == 0)
            break;
        if (attempt == kDeviceListAttempts) {
            log.DebugLvl(kListTag, -1, jobId, "Error:Unable to get the device list");
            log.DebugLvl(kListTag, -1, jobId, "Error:Unable to get the device list.");
            return false;
        }
        log.DebugLvl(kListTag, -1, jobId, "Error:Unable to get the device list, retrying");
        UXSLEEP_InTeRnAl(kDeviceListRetryPauseMs);
    }
    devices = SplitDeviceList(buffer.Text());
    return true;
}

bool getDeviceListV2(std::vector<std::string> &devices, KDSO::KDOSUtil *util,
                     const std::string &hostIdentifier, const std::string &vendor) {
    if (!util)
        return false;
    // Filled in place of devices, so the caller's list is unchanged when the host call fails. A
    // successful answer without names replaces it with an empty list.
    std::vector<std::string> names;
    if (!util->getDeviceNames(hostIdentifier.c_str(), vendor.c_str(), names))
        return false;
    devices = names;
    CLogWriterInterface *writer = HostLogWriter();
    if (writer && writer->GetLogLevel() >= 0)
        writer->WriteLog(0, "HostIdentifier[%s], Devices count[%lu].",
                         MaskVMWareHostIdentifier(hostIdentifier).c_str(),
                         static_cast<unsigned long>(devices.size()));
    return true;
}

bool GetLocalDeviceforLun(std::string &device, KDSO::KDOSUtil *util, KDUint64 jobId,
                          std::vector<std::string> &devices, const std::string &hostIdentifier,
                          const std::string &fileServer, const std::string &lunPath,
                          const std::string &volume) {
    EvDebug log;
    if (hostIdentifier.empty()) {
        log.DebugLvl(kLunTag, -1, jobId, "Host identifier is empty");
        return false;
    }
    if (!util) {
        log.DebugLvl(kLunTag, -1, jobId, "Invalid Native OsUtil object");
        return false;
    }
    if (fileServer.empty() || lunPath.empty() || volume.empty()) {
        log.DebugLvl(kLunTag, -1, jobId,
                     "Invalid lun information. FileServer[%s], sLunPath[%s], Volume[%s]",
                     fileServer.c_str(), lunPath.c_str(), volume.c_str());
        return false;
    }
    // A filled list is not checked against hostIdentifier, so a caller must keep a separate list
    // for each host. If the host reports no devices the list stays empty, and the next lookup asks
    // again.
    if (devices.empty()) {
        if (!getDeviceList(devices, util, hostIdentifier, kNetAppDeviceVendor)) {
            log.DebugLvl(kLunTag, -1, jobId, "Failed to get local devices for host[%s]",
                         MaskVMWareHostIdentifier(hostIdentifier).c_str());
            return false;
        }
        for (const std::string &listed : devices)
            log.DebugLvl(kLunTag, 3, jobId, "Device[%s]", listed.c_str());
        // Runs only after a fresh list, not for lookups served from the caller's list. Its result
        // is ignored because the dump is purely diagnostic.
        DumpOSDevices(jobId);
    }
    log.DebugLvl(kLunTag, 3, jobId,
                 "Get device corresponding to lunpath[%s], volume[%s] File server[%s]",
                 lunPath.c_str(), volume.c_str(), fileServer.c_str());
    // Resolved once before the loop, since the wanted server is the same for every candidate.
    const std::string wantedAddress = GetIPAddressForHost(fileServer, jobId);
    for (const std::string &candidate : devices) {
        // Declared inside the loop so that each candidate starts with empty strings and cannot
        // match on values left by the one before.
        std::string reportedServer, reportedPath, reportedVolume, type;
        if (!DetermineFileServer(candidate, util, true, reportedServer, reportedPath,
                                 reportedVolume, type, nullptr, nullptr))
            continue;
        // Path and volume come first because comparing the server may need an address lookup,
        // which is then done only for candidates that already match on both.
        if (reportedPath != lunPath || reportedVolume != volume ||
            !SameFileServer(reportedServer, fileServer, wantedAddress, jobId))
            continue;
        // The first match in list order wins, and later candidates are not examined.
        device = candidate;
        log.DebugLvl(kLunTag, 0, jobId,
                     "Found device[%s] for lunpath[%s] volume[%s] File server[%s]", device.c_str(),
                     lunPath.c_str(), volume.c_str(), fileServer.c_str());
        return true;
    }
    log.DebugLvl(kLunTag, -1, jobId,
                 "Failed to find device for lunpath[%s] volume[%s] File server[%s]",
                 lunPath.c_str(), volume.c_str(), fileServer.c_str());
    return false;
}

bool DumpOSDevices(const KDUint64 &jobId) {
    int dump = 0;
    const char *const setting = "nNetAppDumpOSDevices";
    // A missing setting leaves dump at 0, so the dump is off by default and the function reports
    // success.
    if (!GetRegInt(nullptr, setting, &dump) || dump != 1)
        return true;
    EvDebug log;
    log.DebugLvl(kDumpTag, 0, jobId, "Found additional setting [%s] to dump the OS devices.",
                 setting);
    std::string output, error;
    const int result = KdProcess::system(kDumpCommand, output, error, 0, false);
    // Any error text counts as a failure even when the result is 0; the standard output is then
    // not logged.
    if (result > 0 || !error.empty()) {
        log.DebugLvl(kDumpTag, -1, jobId, "Failed to execute command [%s]. STDERR [%s]",
                     kDumpCommand, error.c_str());
        return false;
    }
    log.DebugLvl(kDumpTag, 0, jobId, "Device status dump - \n[%s]", output.c_str());
    return true;
}

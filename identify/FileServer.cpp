/*
 * Works out which NetApp file server, volume and path stand behind a source device by choosing a
 * route from the device text and the item. Text containing "type:" is split first, and its type or
 * agent can select a route that reads the answer from the text or asks the VMware code. Devices
 * without such a route go on to lookups by LUN serial, SCSI or INQUIRY data. The two general entry
 * points clear their outputs first and share the splitting and VMware helpers, passing their own
 * log tag; the native parser clears nothing. No state is kept between calls: results travel
 * through the reference parameters and the returned bool.
 */
#include "identify/FileServer.h"

#include "host/HostVocabulary.h"
#include "host/TextUtil.h"
#include "identify/DeviceIdentifier.h"
#include "identify/FileServerInquiry.h"
#include "identify/FileServerScsi.h"
#include "identify/VMwareTarget.h"
#include "kd/EvDebug.h"

namespace {

const char *const kTag = "DetermineFileServer";
const char *const kTag2 = "DetermineFileServer2";
const char *const kNativeTag = "DetermineFileServerNativeNetApp";

// Without a util the work is logged under job 0.
KDUint64 JobIdOf(KDSO::KDOSUtil *util) {
    return util ? util->getJobId() : 0;
}

// What a device identifier holds (DeviceIdentifier.h).
struct Identifier {
    // For "nfs" this is the export path and for "unc" the UNC path. The file server and type have
    // no field here because the parser writes them straight to the caller's outputs.
    std::string identifier;
    std::string target;
    // The value "vmware" selects the VMware route.
    std::string agent;
};

// Splits device when it is a device identifier; false after logging when it is one that
// cannot be read. isIdentifier tells whether it was one.
bool ReadIdentifier(KDUint64 jobId, const char *tag, const std::string &device, bool &isIdentifier,
                    Identifier &parts, std::string &fileServer, std::string &type) {
    // An ordinary OS device also gives true, with isIdentifier false and the outputs untouched, so
    // callers have to look at isIdentifier and not at the result alone.
    isIdentifier = nase_findi(device, "type:") != std::string::npos;
    if (!isIdentifier)
        return true;
    if (ParseDeviceIdentifier(jobId, device, parts.identifier, parts.target, fileServer, type,
                              parts.agent))
        return true;
    EvDebug().DebugLvl(tag, -1, jobId,
                       "Error:Unable to determine the file server information for device %s",
                       device.c_str());
    return false;
}

// The volume of an NFS export: what follows its "/vol/" up to the next '/'.
std::string NfsVolume(const std::string &exportPath) {
    const std::string marker = "/vol/";
    const std::string::size_type at = exportPath.find(marker);
    if (at == std::string::npos)
        return std::string();
    const std::string::size_type start = at + marker.size();
    // For "/vol/vol1/qt" start is 5 and the next slash is at 9, which gives the 4 characters
    // "vol1". Without a further slash the count is larger than the rest of the text, and substr
    // stops at its end.
    return exportPath.substr(start, exportPath.find('/', start) - start);
}

// The server of a UNC path "\UNC-NT_<server>\<share>".
bool UncServer(KDUint64 jobId, const std::string &uncPath, std::string &fileServer) {
    const std::string marker = "UNC-NT_";
    // The length test comes first because compare throws when its start lies beyond the end of the
    // string, as it would for an empty path. The character before the marker is skipped without
    // being checked.
    if (uncPath.size() < 1 + marker.size() || uncPath.compare(1, marker.size(), marker) != 0) {
        EvDebug().DebugLvl(kTag, -1, jobId, "Error: Unexpected UNC path format [%s].",
                           uncPath.c_str());
        return false;
    }
    const std::string::size_type start = uncPath.find(marker) + marker.size();
    // For "\UNC-NT_srv1\share" start is 8 and the next backslash is at 12, which gives "srv1".
    // With no share part, the rest of the text is the server.
    fileServer = uncPath.substr(start, uncPath.find('\\', start) - start);
    return true;
}

// A VMware agent's identifier: it must say it names a NetApp device, then the arrays are
// asked by its target.
bool VmwareRoute(KDUint64 jobId, const char *tag, const std::string &device, KDSO::KDOSUtil *util,
                 bool flag, std::string &fileServer, std::string &path, std::string &volume,
                 KDSO::SnapInfo *item, NAArrayInfoCache *arrayCache) {
    if (nase_findi(device, "netapp") == std::string::npos) {
        // The vendor is cut out for the log message alone. It ends at the next comma or closing
        // brace, or at the end of the text when neither follows; it stays empty when there is no
        // "vendor:" key.
        std::string vendor;
        const std::string::size_type at = device.find("vendor:");
        if (at != std::string::npos)
            vendor = device.substr(at + 7, device.find_first_of(",}", at + 7) - at - 7);
        EvDebug().DebugLvl(tag, -1, jobId,
                           "Vendor name supplied with device is wrong, expected vendor name "
                           "\"netapp\" got vendor name [%s]",
                           vendor.c_str());
        return false;
    }
    return DetermineFileServerVMWare(device, util, flag, fileServer, path, volume, item,
                                     arrayCache);
}

void ClearOutputs(std::string &fileServer, std::string &path, std::string &volume,
                  std::string &type) {
    fileServer.clear();
    path.clear();
    volume.clear();
    type.clear();
}

// The text after the first key at or after from up to the first terminator after it.
bool NativeValue(const std::string &device, const char *key, char terminator,
                 std::string::size_type from, std::string &value, std::string::size_type &end) {
    const std::string keyText = key;
    const std::string::size_type at = device.find(keyText, from);
    if (at == std::string::npos)
        return false;
    const std::string::size_type start = at + keyText.size();
    // end is left on the terminator so that the next search can start there. from is passed by
    // value, so a caller may give the same variable for from and end. A missing terminator leaves
    // value unchanged.
    end = device.find(terminator, start);
    if (end == std::string::npos)
        return false;
    value = device.substr(start, end - start);
    return true;
}

// Each search starts where the previous value ended, so the keys must appear in the order filer,
// volume, path. The path runs to the closing brace and may therefore contain commas.
bool ReadNativeFields(const std::string &device, std::string &fileServer, std::string &volume,
                      std::string &path) {
    std::string::size_type end = 0;
    if (!NativeValue(device, "filer:", ',', 0, fileServer, end))
        return false;
    std::string volumePath;
    if (!NativeValue(device, "volume:", ',', end, volumePath, end))
        return false;
    // "/vol/v1" has its last slash at 4, so the volume is "v1". A volume without any slash is
    // rejected as a format error.
    const std::string::size_type slash = volumePath.rfind('/');
    if (slash == std::string::npos)
        return false;
    volume = volumePath.substr(slash + 1);
    return NativeValue(device, "path:", '}', end, path, end);
}

} // namespace

bool DetermineFileServerNativeNetApp(const std::string &device, std::string &fileServer,
                                     std::string &volume, std::string &path) {
    EvDebug log;
    log.DebugLvl(kNativeTag, 2, "Source device passed in is ==> [%s].", device.c_str());
    if (nase_findi(device, "native_netapp") == std::string::npos) {
        log.DebugLvl(kNativeTag, -1, "Source device is not a native netapp device.");
        return false;
    }
    if (!ReadNativeFields(device, fileServer, volume, path)) {
        log.DebugLvl(kNativeTag, -1, "Invalid format.");
        return false;
    }
    log.DebugLvl(kNativeTag, 2, "filer name [%s] volume name:[%s] file server path:[%s]",
                 fileServer.c_str(), volume.c_str(), path.c_str());
    return true;
}

bool DetermineFileServer(const std::string &device, KDSO::KDOSUtil *util, bool flag,
                         std::string &fileServer, std::string &path, std::string &volume,
                         std::string &type, KDSO::SnapInfo *item, NAArrayInfoCache *arrayCache) {
    // Must come before ReadIdentifier, which already fills fileServer and type.
    ClearOutputs(fileServer, path, volume, type);
    const KDUint64 jobId = JobIdOf(util);
    bool isIdentifier = false;
    Identifier parts;
    if (!ReadIdentifier(jobId, kTag, device, isIdentifier, parts, fileServer, type))
        return false;
    if (isIdentifier) {
        // The file server was set while the identifier was split. An export without "/vol/" still
        // succeeds, with an empty volume.
        if (type == "nfs") {
            volume = NfsVolume(parts.identifier);
            path = parts.identifier;
            return true;
        }
        if (type == "unc")
            return UncServer(jobId, parts.identifier, fileServer);
        if (type == "native_netapp") {
            EvDebug().DebugLvl(kTag, 2, jobId, "Device belongs to a NetApp QMK.");
            // This callee takes volume before path, the reverse of the other routes. All are
            // strings, so swapped arguments would compile unnoticed.
            return DetermineFileServerNativeNetApp(device, fileServer, volume, path);
        }
        // Tested after the types above, so an "nfs", "unc" or "native_netapp" identifier never
        // reaches the VMware route, whatever its agent. Identifiers that fit none of these fall
        // through to the device lookups below.
        if (parts.agent == "vmware")
            return VmwareRoute(jobId, kTag, device, util, flag, fileServer, path, volume, item,
                               arrayCache);
    }
    if (item && (item->GetOptions() & SNAP_OPTIONS_IDENTIFY_BY_LUN_SERIAL))
        return DetermineFileServerUsingLunId(device, item, util, fileServer, path, volume);
    return DetermineFileServerByScsi(jobId, kTag, device, fileServer, path, volume);
}

bool DetermineFileServer2(const std::string &device, KDSO::KDOSUtil *util, bool flag,
                          std::string &fileServer, std::string &path, std::string &volume,
                          std::string &type, KDSO::SnapInfo *item) {
    ClearOutputs(fileServer, path, volume, type);
    const KDUint64 jobId = JobIdOf(util);
    bool isIdentifier = false;
    Identifier parts;
    if (!ReadIdentifier(jobId, kTag2, device, isIdentifier, parts, fileServer, type))
        return false;
    // Here the agent alone decides; the identifier's type is not looked at, and no array cache is
    // available to pass on.
    if (isIdentifier && parts.agent == "vmware")
        return VmwareRoute(jobId, kTag2, device, util, flag, fileServer, path, volume, item,
                           nullptr);
    unsigned char inquiry[kInquiryDataSize] = {};
    // The item is tested before it is used, and a nonzero result from GetInquiryData counts as
    // failure. The buffer starts zeroed, so bytes the call does not fill read as 0.
    if (!item || item->GetInquiryData(0, inquiry, static_cast<int>(sizeof inquiry)) != 0) {
        EvDebug().DebugLvl(kTag2, -1, jobId, "Error:Unable to get the inquiry data of device [%s]",
                           device.c_str());
        return false;
    }
    return DetermineFileServerByInquiryData(jobId, kTag2, device, inquiry, fileServer, path,
                                            volume);
}

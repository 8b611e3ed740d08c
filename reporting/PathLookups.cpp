/*
 * Traces storage paths back to the array, volume and LUN behind them, for a single UNC path and
 * for the report's list of magnetic mount paths. Both routes first find the file server, then get
 * its credentials through LookUpReportCredentials, and only then aim a ManageONTAP connection at
 * it. The UNC route returns the registered array name and the volume to its caller. The mount path
 * route adds what it finds to the report and stores the resulting ids on each mount path; a device
 * that fails is logged and passed over.
 */
#include "reporting/PathLookups.h"

#include "identify/FileServer.h"
#include "kd/EvDebug.h"
#include "reporting/ReportCredentials.h"

#include <vector>

namespace {

const char *const kUncTag = "KDSnapEngineNetApp::GetArrayInfoFromUNCPath";
const char *const kMagTag = "KDSnapEngineNetApp::getArrayDetailsForMagPaths";
constexpr int kPasswordSize = 1024;

// One device of a mount path: registers its array, volume and LUN and sets the ids.
void RegisterDevice(KDUint64 jobId, KDSO::VolSnapArrayInfo *report, KDSO::KDOSUtil *util,
                    KDSO::MountPathInfo *mountPath, const std::string &device) {
    EvDebug log;
    std::string fileServer, path, volume, type;
    if (!DetermineFileServer(device, util, false, fileServer, path, volume, type, nullptr,
                             nullptr)) {
        log.DebugLvl(kMagTag, -1, jobId,
                     "DetermineFileServer Failed for mount point:[%s]. Is not a NetApp mount "
                     "point. Continuing.",
                     device.c_str());
        return;
    }
    ReportCredentials credentials;
    std::string alias;
    // Only the two failures are singled out; any other outcome continues with the credentials that
    // were filled in.
    switch (LookUpReportCredentials(report, util, fileServer, kPasswordSize, jobId, credentials,
                                    alias)) {
    case CredentialLookup::NoAlias:
        log.DebugLvl(kMagTag, -1, jobId,
                     "Failed to get array credentials for file server:[%s], mount point:[%s]. Add "
                     "this array using the array management tool to collect info for this "
                     "magnetic mount point.",
                     fileServer.c_str(), device.c_str());
        return;
    case CredentialLookup::AliasRejected:
        log.DebugLvl(kMagTag, -1, jobId,
                     "Failed to get array credentials for file server:[%s], Alias:[%s], mount "
                     "point:[%s]. Add this array using the array management tool to collect info "
                     "for this magnetic mount point.",
                     fileServer.c_str(), alias.c_str(), device.c_str());
        return;
    default:
        break;
    }
    log.DebugLvl(kMagTag, 0, jobId,
                 "Collecting info for NetApp magnetic mount point:[%s] file server:[%s].",
                 device.c_str(), fileServer.c_str());
    log.DebugLvl(kMagTag, -1, jobId, "Array alias for [%s] as seen in Array Management is [%s].",
                 fileServer.c_str(), credentials.sRegisteredName.c_str());
    // The array is entered in the report under its registered name, not under the file server name
    // derived from the device.
    const std::string &array = credentials.sRegisteredName;
    ManageONTAP ontap(jobId);
    AimReportConnection(ontap, array, credentials);
    std::string lunName;
    std::vector<LunInfo_t> luns;
    // The LUN list itself is not read; only the success of the query matters. If it fails, or the
    // path has no slash, the LUN name stays empty and the path is registered without one.
    if (ontap.GetLunsInfo(luns, path, "") && path.find('/') != std::string::npos)
        lunName = NameAfterLastSlash(path);
    int id = 0;
    if (report->AddArrayVolumePath(array.c_str(), volume.c_str(), id, lunName.c_str(),
                                   path.c_str()) != 0) {
        log.DebugLvl(kMagTag, -1, jobId,
                     "Failed to add Array:[%s] Volume:[%s] Path[%s] to the corresponding lists!!!",
                     array.c_str(), volume.c_str(), path.c_str());
        return;
    }
    // Must happen before the next call, which reuses id for the volume and would overwrite the
    // LUN's value.
    mountPath->SetLunId(id);
    // With empty LUN and path arguments the same function supplies the id of the volume. If this
    // fails, the mount path keeps the LUN id set above.
    if (report->AddArrayVolumePath(array.c_str(), volume.c_str(), id, "", "") == 0)
        mountPath->SetVolumeId(id);
    else
        log.DebugLvl(kMagTag, -1, jobId, "Failed to get ID for Volume:[%s] Array:[%s] !!!",
                     volume.c_str(), array.c_str());
}

} // namespace

// For "\\filer1\share" the closing backslash is at 8, so six characters from position 2 give
// "filer1". Names without that backslash or with nothing before it are refused, and fileServer is
// then left untouched. The length test comes first so that both index reads are in range.
bool ParseUncFileServer(const std::string &unc, std::string &fileServer) {
    if (unc.size() < 3 || unc[0] != '\\' || unc[1] != '\\')
        return false;
    const std::string::size_type end = unc.find('\\', 2);
    if (end == std::string::npos || end == 2)
        return false;
    fileServer = unc.substr(2, end - 2);
    return true;
}

// The return value decides whether the outputs may be used. arrayName is overwritten early and can
// hold the bare file server name after a failure, while volumeName is written only on success.
extern "C" bool GetArrayInfoFromUNCPath(KDSO::VolSnapArrayInfo *report, KDSO::KDOSUtil *util,
                                        const char *uncPath, std::string &arrayName,
                                        std::string &volumeName) {
    EvDebug log;
    if (!report || !util || !uncPath || !*uncPath) {
        log.DebugLvl(kUncTag, -1, "%s", "Failed to get array list");
        return false;
    }
    const KDUint64 jobId = util->getJobId();
    const std::string unc = uncPath;
    std::string fileServer;
    if (!ParseUncFileServer(unc, fileServer)) {
        log.DebugLvl(kUncTag, -1, jobId, "Invalid UNC path [%s]", unc.c_str());
        return false;
    }
    arrayName = fileServer;
    ReportCredentials credentials;
    std::string alias;
    switch (LookUpReportCredentials(report, util, fileServer, kPasswordSize, jobId, credentials,
                                    alias)) {
    case CredentialLookup::NoAlias:
        log.DebugLvl(kUncTag, -1, jobId, "Failed to get credentials for array:[%s]!!!",
                     fileServer.c_str());
        return false;
    case CredentialLookup::AliasRejected:
        log.DebugLvl(kUncTag, -1, jobId,
                     "Failed to get credentials for array:[%s], array alias in DB:[%s]!!!",
                     fileServer.c_str(), alias.c_str());
        return false;
    default:
        break;
    }
    ManageONTAP ontap(jobId);
    // The connection is aimed at the server named in the path, unlike in RegisterDevice, which
    // uses the registered name.
    AimReportConnection(ontap, fileServer, credentials);
    std::string volume, shareName, sharePath;
    if (!ontap.GetNameAndVolume(unc, arrayName, volume, shareName, sharePath)) {
        log.DebugLvl(kUncTag, -1, jobId, "Failed to get array details for UNC path[%s]!!!",
                     unc.c_str());
        return false;
    }
    log.DebugLvl(kUncTag, -1, jobId, " Array alias for [%s] as seen in Array Management is [%s].",
                 arrayName.c_str(), credentials.sRegisteredName.c_str());
    // Replaces the name that GetNameAndVolume was given to work with, so the caller receives the
    // name known to array management. The log line above has to come first to show both.
    arrayName = credentials.sRegisteredName;
    volumeName = volume;
    return true;
}

// Returns 1 only when an argument is missing or the mount path list cannot be had. Trouble with a
// single mount path or device is logged and the result stays 0.
extern "C" int getArrayDetailsForMagPaths(KDSO::VolSnapArrayInfo *report, KDSO::KDOSUtil *util) {
    EvDebug log;
    if (!report || !util)
        return 1;
    const KDUint64 jobId = util->getJobId();
    KDSO::MountPathInfo **mountPaths = nullptr;
    int count = 0;
    if (report->GetMagneticMountPathList(mountPaths, count) != 0) {
        log.DebugLvl(kMagTag, -1, jobId, "%s", "Failed to get array list");
        return 1;
    }
    log.DebugLvl(kMagTag, 0, "Getting array info for [%d] magnetic mount paths.", count);
    for (int i = 0; mountPaths && i < count; ++i) {
        KDSO::MountPathInfo *mountPath = mountPaths[i];
        int value = 0;
        mountPath->GetMountPathValue(value);
        char **devices = nullptr;
        int deviceCount = 0;
        if (mountPath->GetDeviceList(devices, deviceCount) != 0) {
            log.DebugLvl(kMagTag, -1, "%s", "Failed to get device list");
            continue;
        }
        for (int d = 0; devices && d < deviceCount; ++d)
            if (devices[d])
                RegisterDevice(jobId, report, util, mountPath, devices[d]);
        // Has to follow the inner loop, because RegisterDevice reads the strings of this list.
        mountPath->DeleteDeviceList(devices, deviceCount);
    }
    // A failed release is only logged, since the ids have already been set by then.
    if (report->DeleteMagneticMountPathList(mountPaths, count) != 0)
        log.DebugLvl(kMagTag, -1, jobId, "%s", "Failed to delete MagneticMountPathList!!!");
    return 0;
}

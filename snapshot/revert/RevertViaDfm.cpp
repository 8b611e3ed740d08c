/*
 * Has a management server put primary paths back to a snapshot and blocks until the server's job
 * has ended. RevertViaDFM settles the server's kind, checks that this kind and revert type are
 * permitted, and fills one JobRequest. StartRestore or StartRevert expands that request to one
 * record per path and obtains a job id, which WaitForJob then polls. The server object is shared
 * by all these steps and lives until RevertViaDFM returns. A failure returns false with the reason
 * in errorText.
 */
#include "snapshot/revert/RevertViaDfm.h"

#include "host/SettingsReaders.h"
#include "kd/EvDebug.h"
#include "kd/KdSleep.h"
#include "ontap/ManageONTAPDFM.h"

#include <memory>

namespace {

const char *const kTag = "RevertViaDFM";
const char *const kNotAllowedText =
    "NetApp revert from a secondary snapshot is only supported for cluster-mode files. Revert "
    "from a secondary snapshot is not supported for 7-mode or for volumes, directories, or LUNs.";

// The server object is this call's own: closed and deleted on every path.
struct ServerRelease {
    // A unique_ptr calls its deleter only for a non-null pointer, so a missing server needs no
    // test here. The connection is reached through the server object and therefore has to be
    // closed before the delete.
    void operator()(ManageONTAPDFMBase *server) const {
        server->GetOntap().CloseConnection();
        delete server;
    }
};
typedef std::unique_ptr<ManageONTAPDFMBase, ServerRelease> ServerObject;

// The text is held by the server object, so callers read it before that object is released.
std::string LastErrorText(const ManageONTAPDFMBase &server) {
    std::string text;
    server.GetOntap().GetLastError(text);
    return text;
}

// The name under which the server knows the file server; the name itself when it cannot say.
std::string HostNameOnServer(ManageONTAPDFMBase &server, const std::string &fileServer,
                             KDUint64 jobId) {
    std::string hostName;
    bool flag = false;
    if (server.DFMGetHostName(hostName, fileServer, flag) == 1)
        return hostName;
    // A failed lookup is logged but does not stop the revert.
    EvDebug().DebugLvl(kTag, 0, jobId,
                       "Failed to get HostName from DFM for [%s]. Using [%s] for susbsequent DFM "
                       "operations.",
                       fileServer.c_str(), fileServer.c_str());
    return fileServer;
}

// Of the credentials only the array name is logged; the user name and password stay out. The ids
// are printed just for the kind of server they are listed under.
void LogRequest(const _NAArrayNameAndCreds &creds, eDFMType kind, KDUint64 jobId,
                std::int32_t backupInstanceId, const std::string &storageServiceId,
                const std::string &storageServiceNodeId, const std::string &primaryFilerName,
                const std::string &snapName) {
    EvDebug log;
    log.DebugLvl(kTag, 0, jobId, "DFM server name \t\t[%s].", creds.sArrayName.c_str());
    if (kind == DFM_TYPE_7MODE)
        log.DebugLvl(kTag, 0, jobId, "Backup Instance ID \t\t[%d].", backupInstanceId);
    if (kind == DFM_TYPE_CMODE) {
        log.DebugLvl(kTag, 0, jobId, "Storage service id\t\t[%s].", storageServiceId.c_str());
        log.DebugLvl(kTag, 0, jobId, "Storage service node id\t[%s].",
                     storageServiceNodeId.c_str());
    }
    log.DebugLvl(kTag, 0, jobId, "Primary Filer name\t\t[%s].", primaryFilerName.c_str());
    log.DebugLvl(kTag, 0, jobId, "Primary Snapshot name \t[%s].", snapName.c_str());
}

// What both ways of starting a job have in common. The record is a template: host and snapshot
// fields are set once, and the path is replaced for each entry. The paths are borrowed from the
// caller of RevertViaDFM, so a request must not outlive that call.
struct JobRequest {
    std::int32_t backupInstanceId = -1;
    std::string dataSetId;
    std::string storageServiceId;
    std::string storageServiceNodeId;
    const std::vector<std::string> *paths = nullptr;
    PathInfoDfm record;
};

bool StartRestore(ManageONTAPDFMBase &server, const JobRequest &request, bool volume,
                  std::string &jobId) {
    std::vector<RestorePathInfoDfm> restores;
    RestorePathInfoDfm restore;
    restore.stPath = request.record;
    // The restore host is the same host as in the path record, so the files go back to where they
    // came from.
    restore.sRestoreHostName = request.record.sHostName;
    restore.sRestoreVolume = "";
    restore.bRestoreFlag = true;
    for (const std::string &path : *request.paths) {
        // Two paths give two entries that differ in stPath.sPath alone, because push_back copies
        // the template as it stands.
        restore.stPath.sPath = path;
        restores.push_back(restore);
    }
    // DFMRestore3 is called through the cluster-mode class. For a server object of another class
    // the cast gives null, and the function returns false without sending anything.
    auto *cmode = dynamic_cast<ManageONTAPDFMCMode *>(&server);
    return cmode && cmode->DFMRestore3(jobId, request.backupInstanceId, request.dataSetId, restores,
                                       request.storageServiceId, request.storageServiceNodeId,
                                       false, false, true, volume) == 1;
}

// The counterpart of StartRestore for the server's revert. It needs no cast, since DFMRevert is
// called on the base class, and it sends plain path records without a restore target.
bool StartRevert(ManageONTAPDFMBase &server, const JobRequest &request, std::string &jobId) {
    std::vector<PathInfoDfm> records;
    PathInfoDfm record = request.record;
    for (const std::string &path : *request.paths) {
        record.sPath = path;
        records.push_back(record);
    }
    return server.DFMRevert(jobId, request.backupInstanceId, request.dataSetId, records,
                            request.storageServiceId, request.storageServiceNodeId, 0, 0) == 1;
}

// Polls the job until it has ended; true when it succeeded.
bool WaitForJob(ManageONTAPDFMBase &server, const std::string &jobId, const std::string &dataSetId,
                KDUint64 id, std::string &errorText) {
    EvDebug log;
    // The loop is left in three ways: the status request fails, the job succeeds, or the job ends
    // with another status.
    for (;;) {
        int status = 0;
        std::string statusText;
        // A failed request ends the wait at once, without another try, and its status text becomes
        // the error text.
        if (server.DFMGetJobStatus(jobId, status, statusText) != 1) {
            errorText = statusText;
            log.DebugLvl(kTag, -1, id, "Revert failure returned by DFM [%s]", errorText.c_str());
            return false;
        }
        // Statuses 0, 3 and 7 on three polls mean two sleeps of 30720 ms, about 61 seconds, and
        // then true. A status outside this list, such as 2 or 5, counts as ended.
        if (status == 0 || status == 1 || status == 3 || status == 4) {
            log.DebugLvl(kTag, 0, id,
                         "DFM job id [%s] is running for DataSetId [%s], Job Status = [%d], Status "
                         "string[%s]. Waiting for job completion.",
                         jobId.c_str(), dataSetId.c_str(), status, statusText.c_str());
            UXSLEEP_InTeRnAl(kDfmJobPollMs);
            continue;
        }
        log.DebugLvl(kTag, 0, id,
                     "DFM job id [%s] for DataSetId [%s] had Job Status = [%d], Status string [%s] "
                     "and is not running",
                     jobId.c_str(), dataSetId.c_str(), status, statusText.c_str());
        // Success leaves errorText as it was, which is empty because RevertViaDFM cleared it.
        if (status == 7)
            return true;
        log.DebugLvl(kTag, -1, id, "DFMRevert() failed with status [%d].", status);
        errorText = statusText;
        log.DebugLvl(kTag, -1, id, "Revert failure returned by DFM [%s]", errorText.c_str());
        return false;
    }
}

} // namespace

bool RevertViaDFM(const _NAArrayNameAndCreds &dfmServerCreds, KDUint64 jobId,
                  std::int32_t backupInstanceId, const std::string &dataSetId,
                  const std::string &storageServiceId, const std::string &storageServiceNodeId,
                  const std::vector<std::string> &paths, const std::string &primaryFilerName,
                  const std::string &snapName, ocrvt_type revertType, KDSO::KDOSUtil *util,
                  std::string &errorText, const std::string &primaryPath,
                  const std::string &secondaryFilerName, const std::string &secondaryVolume,
                  const std::string &secondarySnapName) {
    // Callers put this text into their own messages, so nothing from an earlier use may remain.
    errorText.clear();
    EvDebug log;
    // Until the server answers, its kind is what array management registers.
    eDFMType kind = dfmServerCreds.eDFMType;
    // The object is created before the permission check because the check relies on kind, which
    // this call may still correct.
    ServerObject server(
        ManageONTAPDFMBase::getInstance(dfmServerCreds.sArrayName, dfmServerCreds.sUserName,
                                        dfmServerCreds.sPassword, jobId, kind, false, 0));
    // Files on a cluster-mode server pass without the setting. A native volume on the same server
    // needs it, and so does everything on a 7-mode server.
    if (kind != DFM_TYPE_CMODE || revertType != OCRVT_FILES) {
        if (!IsAdditionalSettingOn(util, "sNetAppAllowSecondaryRevert")) {
            errorText = kNotAllowedText;
            return false;
        }
        log.DebugLvl(kTag, 0, jobId, "%s",
                     "Allowing snap revert from secondary via reg setting "
                     "sNetAppAllowSecondaryRevert");
    }
    // This test comes after the permission check, so a revert that is not permitted reports that
    // reason even when the server could not be reached. It has to come before the host name
    // lookup, which dereferences the server.
    if (!server) {
        errorText =
            "Unable to connect to the management server [" + dfmServerCreds.sArrayName + "].";
        log.DebugLvl(kTag, -1, jobId, "%s", errorText.c_str());
        return false;
    }
    LogRequest(dfmServerCreds, kind, jobId, backupInstanceId, storageServiceId,
               storageServiceNodeId, primaryFilerName, snapName);

    JobRequest request;
    request.backupInstanceId = backupInstanceId;
    request.dataSetId = dataSetId;
    request.storageServiceId = storageServiceId;
    request.storageServiceNodeId = storageServiceNodeId;
    // Only the address is stored; the vector belongs to the caller and outlives the request.
    request.paths = &paths;
    request.record.sSnapName = snapName;
    request.record.bAttr6 = false;
    request.record.sHostName = HostNameOnServer(*server, primaryFilerName, jobId);

    std::string serverJobId;
    // On a cluster-mode server, files and native volumes are restored, the latter with the volume
    // argument true. OCRVT_VOLUME_OR_LUN on that server goes to the else branch, as does each type
    // on a 7-mode server.
    if (kind == DFM_TYPE_CMODE && revertType != OCRVT_VOLUME_OR_LUN) {
        // The secondary copy's host, volume and snapshot are filled in for the restore alone;
        // StartRevert gets them empty.
        request.record.sDstHostName = HostNameOnServer(*server, secondaryFilerName, jobId);
        request.record.sDstVolume = secondaryVolume;
        request.record.sDstSnapName = secondarySnapName;
        request.record.sPath = primaryPath;
        if (!StartRestore(*server, request, revertType == OCRVT_NATIVE_VOLUME, serverJobId)) {
            log.DebugLvl(kTag, -1, jobId, "%s", "Error: DFMRestore3() failed.");
            errorText = LastErrorText(*server);
            return false;
        }
    } else if (!StartRevert(*server, request, serverJobId)) {
        log.DebugLvl(kTag, -1, jobId, "%s", "Error: DFMRevert() failed.");
        errorText = LastErrorText(*server);
        return false;
    }
    // A start can be accepted and still bring back no id. Without one there is nothing to poll, so
    // the outcome cannot be known and the call reports a failure.
    if (serverJobId.empty()) {
        log.DebugLvl(kTag, -1, jobId, "%s",
                     "Error: DFMRevert() was successful but DFM server Job ID is INVALID.");
        errorText =
            "Error: DFM Revert was successful but Job ID returned by DFM Server is INVALID.";
        return false;
    }
    // The server object is released after this returns, so its connection stays available for all
    // polls.
    return WaitForJob(*server, serverJobId, dataSetId, jobId, errorText);
}

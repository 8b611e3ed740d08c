// CheckIfDFMSnapHasMoved and IsSnapVaultSnapShot: questions to the OCUM/DFM server about a
// protected snapshot.
#include "identify/DfmSnapLocation.h"

#include "array/CredentialLookup.h"
#include "kd/EvDebug.h"
#include "ontap/ManageONTAPDFM.h"

#include <memory>

namespace {

// A server object of the caller's own: closed and deleted on every path.
struct ServerRelease {
    // The connection is closed through the server's own ONTAP object, so this has to come before
    // the delete. unique_ptr does not call its deleter for a null pointer, which is why there is
    // no null test here.
    void operator()(ManageONTAPDFMBase *server) const {
        server->GetOntap().CloseConnection();
        delete server;
    }
};
typedef std::unique_ptr<ManageONTAPDFMBase, ServerRelease> ServerObject;

// Opens the server named by creds. The result is null, after a log line, when no object could be
// made, so callers test it before use. kind starts as the type stored in creds, is handed to
// getInstance and then goes back to the caller, which branches on 7-mode or cluster mode.
ServerObject ConnectToServer(const _NAArrayNameAndCreds &creds, KDUint64 jobId, eDFMType &kind,
                             const char *tag) {
    kind = creds.eDFMType;
    ServerObject server(ManageONTAPDFMBase::getInstance(creds.sArrayName, creds.sUserName,
                                                        creds.sPassword, jobId, kind, false, 0));
    if (!server) {
        EvDebug log;
        log.DebugLvl(tag, -1, jobId, "Failed to create ontap object for oncommand server:[%s].",
                     creds.sArrayName.empty() ? "EMPTY" : creds.sArrayName.c_str());
    }
    return server;
}

// Reads the error held by this server's ONTAP object, so it has to be called while the
// ServerObject is still alive. The text stays empty when GetLastError writes nothing.
std::string LastErrorText(const ManageONTAPDFMBase &server) {
    std::string text;
    server.GetOntap().GetLastError(text);
    return text;
}

// ---- has the snapshot moved?

const char *const kMovedTag = "CheckIfDFMSnapHasMoved";

// Writes the question's inputs to the debug log before the server is asked. The ids depend on
// kind: a 7-mode server gets the backup instance id, a cluster-mode server the two storage service
// ids, and any other kind neither. User names and passwords are left out of the log.
void LogMovedInputs(EvDebug &log, KDUint64 jobId, eDFMType kind,
                    const _NAArrayNameAndCreds &dfmServerCreds, std::int32_t backupInstanceId,
                    const std::string &dataSetId, const std::string &storageServiceId,
                    const std::string &storageServiceNodeId,
                    const _NAArrayNameAndCreds &primaryCreds, const std::string &primaryVolume,
                    const std::string &primarySnapName, const std::string &primaryPath) {
    log.DebugLvl(kMovedTag, 1, jobId, "DFM server name   [%s].", dfmServerCreds.sArrayName.c_str());
    if (kind == DFM_TYPE_7MODE)
        log.DebugLvl(kMovedTag, 1, jobId, "Backup Instance ID   [%d].", backupInstanceId);
    if (kind == DFM_TYPE_CMODE) {
        log.DebugLvl(kMovedTag, 1, jobId, "Storage service ID        [%s].",
                     storageServiceId.c_str());
        log.DebugLvl(kMovedTag, 1, jobId, "Storage service node ID   [%s].",
                     storageServiceNodeId.c_str());
    }
    log.DebugLvl(kMovedTag, 1, jobId, "Data Set ID               [%s].", dataSetId.c_str());
    log.DebugLvl(kMovedTag, 1, jobId, "Primary File Server Name  [%s].",
                 primaryCreds.sArrayName.c_str());
    log.DebugLvl(kMovedTag, 1, jobId, "Primary Volume Name       [%s].", primaryVolume.c_str());
    log.DebugLvl(kMovedTag, 1, jobId, "Primary Snap Name         [%s].", primarySnapName.c_str());
    log.DebugLvl(kMovedTag, 1, jobId, "Primary Path              [%s].", primaryPath.c_str());
}

// Takes pointers because an initializer_list of strings would copy each one. The pointed-to
// strings need to live only for the duration of the call.
bool AnyEmpty(std::initializer_list<const std::string *> texts) {
    for (const std::string *text : texts)
        if (text->empty())
            return true;
    return false;
}

// ---- is it a SnapVault snapshot?

const char *const kSnapVaultTag = "IsSnapVaultSnapShot";

// Sends one failure text to three places: the caller's errorText, the debug log and, when there is
// an item, the item's messages. The text goes through "%s" because it can contain server-supplied
// words, and a percent sign in them would otherwise be read as a format.
void ReportSnapVaultError(KDSO::SnapInfo *item, KDUint64 jobId, std::string &errorText,
                          const std::string &text) {
    errorText = text;
    EvDebug log;
    log.DebugLvl(kSnapVaultTag, -1, jobId, "%s", text.c_str());
    if (item)
        item->LogMessage(2, kSnapVaultTag, "%s", text.c_str());
}

// Lists the instance and the dataset; true when a dataset node holds the instance.
bool FindInstanceNode(ManageONTAPDFMBase &server, KDSO::SnapInfo *item, KDUint64 jobId,
                      std::int32_t backupInstanceId, const std::string &dataSetId,
                      bool &isSnapVault, std::string &errorText, std::string &nodeName) {
    // Shared by both error texts below; dataset 12 with instance 345 gives "dataset [12] Backup
    // instance [345]".
    const std::string which =
        "dataset [" + dataSetId + "] Backup instance [" + std::to_string(backupInstanceId) + "]";
    std::vector<DFMBackupInstanceInfoDuplicate> instances;
    // A return of 1 counts as success here. An empty list is treated like a failed call, because
    // front() is read further down.
    if (server.DFMBackupInstanceList(instances, dataSetId, 0, backupInstanceId, 0) != 1 ||
        instances.empty()) {
        ReportSnapVaultError(item, jobId, errorText,
                             "Error:Unable to get the backup instance information for " + which +
                                 "Error : [" + LastErrorText(server) + "]");
        return false;
    }
    std::vector<DataSetInfo> datasets;
    if (server.DFMDatasetList(datasets, dataSetId, "", 0, 0) != 1) {
        ReportSnapVaultError(item, jobId, errorText,
                             "Unable to get dataset information for " + which + "Error : [" +
                                 LastErrorText(server) + "]");
        return false;
    }
    if (datasets.empty())
        return false;
    // The instance id was part of the request, so the first entry is taken as the wanted one.
    const DFMBackupInstanceInfoDuplicate &instance = instances.front();
    bool answered = false;
    // The dataset's nodes serve to confirm that the instance's node id belongs to the dataset.
    // With iNodeId 3 and nodes 1 and 3, the second node matches and the answer is valid. With
    // nodes 1 and 2 nothing matches, the outputs keep their values and the result is false.
    for (const DSNodeInfo &node : datasets.front().vNodes) {
        if (node.iId != instance.iNodeId)
            continue;
        // Both outputs come from the instance, not from the node, so a repeated match would write
        // the same values again. The comparison is exact: "Backup" gives true, while any other
        // name gives false but still counts as an answer.
        isSnapVault = instance.sNodeName == "Backup";
        nodeName = instance.sNodeName;
        answered = true;
    }
    return answered;
}

} // namespace

bool DFMMoveQuestionIncomplete(const _NAArrayNameAndCreds &dfmServerCreds,
                               const _NAArrayNameAndCreds &primaryCreds,
                               const std::string &primaryVolume, const std::string &primarySnapName,
                               const std::string &primaryPath,
                               const _NAArrayNameAndCreds &secondaryCreds,
                               const std::string &secondaryVolume,
                               const std::string &secondarySnapName,
                               const std::string &secondaryPath) {
    // The backup instance, dataset and storage service ids are not part of this test, so an
    // instance id of -1 or an empty service id does not stop the question from being asked.
    return dfmServerCreds.IsEmpty() || primaryCreds.IsEmpty() || secondaryCreds.IsEmpty() ||
           AnyEmpty({&primaryVolume, &primarySnapName, &primaryPath, &secondaryVolume,
                     &secondarySnapName, &secondaryPath});
}

bool CheckIfDFMSnapHasMoved(KDUint64 jobId, KDSO::SnapInfo * /*item*/, KDSO::KDOSUtil *util,
                            const _NAArrayNameAndCreds &dfmServerCreds,
                            std::int32_t backupInstanceId, const std::string &dataSetId,
                            const std::string &storageServiceId,
                            const std::string &storageServiceNodeId,
                            const _NAArrayNameAndCreds &primaryCreds,
                            const std::string &primaryVolume, const std::string &primarySnapName,
                            const std::string &primaryPath, _NAArrayNameAndCreds &secondaryCreds,
                            std::string &secondaryVolume, std::string &secondarySnapName,
                            std::string &secondaryPath, bool *answered) {
    // The util's job id takes precedence over the argument whenever a util is given, and it is
    // used for the log, the connection and the credential lookup alike.
    const KDUint64 job = util ? util->getJobId() : jobId;
    EvDebug log;
    // Cleared before the first possible return, so that each early exit below reads as "could not
    // be learnt".
    if (answered != nullptr)
        *answered = false;
    if (DFMMoveQuestionIncomplete(dfmServerCreds, primaryCreds, primaryVolume, primarySnapName,
                                  primaryPath, secondaryCreds, secondaryVolume, secondarySnapName,
                                  secondaryPath)) {
        log.DebugLvl(kMovedTag, -1, job, "Error: INVALID PARAMS.");
        return false;
    }
    // kind is filled by ConnectToServer and decides which ids are logged. The ServerObject closes
    // the connection at whichever return is taken from here on.
    eDFMType kind = DFM_TYPE_NONE;
    ServerObject server = ConnectToServer(dfmServerCreds, job, kind, kMovedTag);
    if (!server)
        return false;
    LogMovedInputs(log, job, kind, dfmServerCreds, backupInstanceId, dataSetId, storageServiceId,
                   storageServiceNodeId, primaryCreds, primaryVolume, primarySnapName, primaryPath);

    std::string hostName;
    bool hostNameFlag = false;
    // A failed host name query does not end the check: the primary's stored array name is used in
    // its place, and the location request still goes out.
    if (server->DFMGetHostName(hostName, primaryCreds.sArrayName, hostNameFlag) != 1) {
        log.DebugLvl(kMovedTag, 1, job,
                     "Failed to get DFMHostName for [%s]. Using [%s] for susbsequent DFM "
                     "operations.",
                     primaryCreds.sArrayName.c_str(), primaryCreds.sArrayName.c_str());
        hostName = primaryCreds.sArrayName;
    }
    // Describes the primary snapshot whose backup is sought. The volume is entered twice, once in
    // the nested stMember and once beside the snapshot name, so a change to one has to be made to
    // the other.
    VersionMemberInfo member;
    member.stMember.sHostName = hostName;
    member.stMember.sVolume = primaryVolume;
    member.stMember.sPath = primaryPath;
    member.stMember.sUserName = primaryCreds.sUserName;
    member.stMember.sPassword = primaryCreds.sPassword;
    member.stMember.bHostNameFlag = hostNameFlag;
    member.sSnapName = primarySnapName;
    member.sVolumeName = primaryVolume;

    std::vector<BackupLocationInfo> locations;
    // The request carries the ids for both server kinds along with the single member. A result
    // other than 1 or an empty list ends the check with the caller's secondary arguments
    // untouched.
    if (server->DFMGetBackupLocation(locations, backupInstanceId, {member}, dataSetId,
                                     storageServiceId, storageServiceNodeId, true) != 1 ||
        locations.empty()) {
        log.DebugLvl(kMovedTag, -1, job, "DFMGetBackupLocation() failed with error [%s].",
                     LastErrorText(*server).c_str());
        return false;
    }
    const BackupLocationInfo &location = locations.front();
    if (location.bFound) {
        log.DebugLvl(kMovedTag, 1, job, "Secondary Filer Name: [%s].", location.sFiler.c_str());
        log.DebugLvl(kMovedTag, 1, job, "Secondary Volume: [%s].", location.sVolume.c_str());
        log.DebugLvl(kMovedTag, 1, job, "Secondary Snap: [%s].", location.sSnapName.c_str());
        if (!location.sPath.empty())
            log.DebugLvl(kMovedTag, 1, job, "Secondary Path: [%s].", location.sPath.c_str());
    }
    // The new entry is collected in a local, so a failed lookup leaves secondaryCreds as it was.
    // Without credentials a new location could not be handed back complete, so that failure also
    // leaves the question unanswered.
    _NAArrayNameAndCreds located;
    if (!GetArrayNameAndCredentialsById(job, util, location.sFiler, located, nullptr, nullptr)) {
        log.DebugLvl(kMovedTag, -1, job, "Error:Unable to get login credentials for filer [%s]",
                     location.sFiler.c_str());
        return false;
    }
    // The file server is compared by the entry name found in the lookup, not by the name the
    // server returned. If the caller has volume "sv_a" and the server names "sv_b" on the same
    // file server, the backup has moved. If only the path differs, it has not, and the caller
    // keeps the old path.
    const bool moved = location.bFound && (secondaryCreds.sArrayName != located.sArrayName ||
                                           secondaryVolume != location.sVolume ||
                                           secondarySnapName != location.sSnapName);
    // Set only after the credential lookup has succeeded, and before the moved test, so that both
    // outcomes below report an answer.
    if (answered != nullptr)
        *answered = true;
    if (!moved) {
        log.DebugLvl(kMovedTag, 0, job,
                     "Backup location not changed. Using location information from DB.");
        return false;
    }
    log.DebugLvl(kMovedTag, 0, job,
                 "Backup seems to have moved to a new location or the name used by DFM for this "
                 "filer is different from the name that we have in Array Management.");
    // The four values are replaced together, after the last possible failure, so the caller never
    // holds a mix of old and new location. The path is taken over even when the server gave an
    // empty one.
    secondaryCreds = located;
    secondaryVolume = location.sVolume;
    secondarySnapName = location.sSnapName;
    secondaryPath = location.sPath;
    return true;
}

bool IsSnapVaultSnapShot(KDUint64 jobId, KDSO::SnapInfo *item, std::int32_t backupInstanceId,
                         const std::string &dataSetId, const _NAArrayNameAndCreds &dfmServerCreds,
                         bool &isSnapVault, std::string &errorText, std::string &nodeName) {
    // nodeName is not reset here; it is written only when a dataset node matches, so a caller that
    // needs a known value must set it beforehand.
    errorText.clear();
    isSnapVault = false;
    eDFMType kind = DFM_TYPE_NONE;
    ServerObject server = ConnectToServer(dfmServerCreds, jobId, kind, kSnapVaultTag);
    if (!server)
        return false;
    EvDebug log;
    // Returns before any listing, so the dataset and instance ids play no part for a cluster-mode
    // server.
    if (kind == DFM_TYPE_CMODE) {
        log.DebugLvl(kSnapVaultTag, 0, jobId,
                     "Setting a_bIsSnapVault to false for oncommand server:[%s].",
                     dfmServerCreds.sArrayName.c_str());
        return true;
    }
    // FindInstanceNode writes errorText itself when a listing call fails; the line below adds only
    // a general note to the log.
    if (!FindInstanceNode(*server, item, jobId, backupInstanceId, dataSetId, isSnapVault, errorText,
                          nodeName)) {
        log.DebugLvl(kSnapVaultTag, -1, jobId,
                     "Unable to find out if the snapshot that we are dealing with is a snapshot "
                     "from a snapvault node");
        return false;
    }
    log.DebugLvl(kSnapVaultTag, 0, jobId, "Backup instance corresponds to [%s] node",
                 isSnapVault ? "SnapVault" : "SnapMirror/Primary");
    return true;
}

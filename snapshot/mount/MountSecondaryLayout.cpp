// The DFM secondary made to look like its primary: the qtree holding the primary's non-qtree
// data is restored into the secondary volume's root by a job of the management server.
#include "snapshot/mount/MountSecondaryLayout.h"

#include "host/HostVocabulary.h"
#include "host/SettingsReaders.h"
#include "kd/EvDebug.h"
#include "kd/KdSleep.h"
#include "ontap/ManageONTAPDFM.h"
#include "snapshot/mount/MountCall.h"

#include <memory>
#include <vector>

namespace {

// Asks the management server for the backup instances of a dataset, finds the member that stands
// for the primary volume's data outside any qtree, and has it restored into the secondary volume,
// or extends the volume name by the qtree for VMware. The entry point connects, ends early for
// cluster mode and bundles its inputs in a Layout that the helpers pass along. Control then runs
// from the walk over backups to the version members, to the restore job and its polling. A false
// result travels straight back up, with the item's reason already set by then.
const char *const kTag = "MakeSecondaryVolumeLookLikePrimaryVolume";

// The connection has to be closed while the object still exists, hence the order. unique_ptr does
// not call its deleter for a null pointer, so a failed getInstance needs no check here.
struct ServerRelease {
    void operator()(ManageONTAPDFMBase *server) const {
        server->GetOntap().CloseConnection();
        delete server;
    }
};
typedef std::unique_ptr<ManageONTAPDFMBase, ServerRelease> ServerObject;

// What every step needs: the call's inputs and the server.
struct Layout {
    // Most fields are references to the caller's arguments, so a Layout must not outlive the call
    // that built it. volumeName is the one string reference that is not const: a change to it
    // reaches the mount item.
    MountCall &call;
    KDUint64 jobId;
    KDSO::SnapInfo *item;
    std::int32_t backupInstanceId;
    const std::string &dataSetId;
    const _NAArrayNameAndCreds &secondary;
    const _NAArrayNameAndCreds &primary;
    std::string &volumeName;
    const std::string &primaryVolume;
    const std::string &primarySnapName;
    const std::string &primaryPath; // "/vol/<volume>/...", of the mounted snapshot
    bool vmware;
    ManageONTAPDFMBase &server;
    EvDebug log;
    bool appended = false; // the VMware volume name points at the qtree already
};

// Callers build this text into their message before any further request goes to the server, so
// that it still describes the request that failed.
std::string LastErrorText(const ManageONTAPDFMBase &server) {
    std::string text;
    server.GetOntap().GetLastError(text);
    return text;
}

// Returns false in every case, so that a step can report and leave in one statement. toHostLog
// adds the text to the host's log; the item's log and the call's reason get it either way.
bool Fail(Layout &layout, const std::string &text, bool toHostLog) {
    if (toHostLog)
        layout.log.DebugLvl(kTag, -1, layout.jobId, "%s", text.c_str());
    layout.item->LogMessage(2, kTag, "%s", text.c_str());
    SetReason(layout.call, layout.item, HOST_ERR_DFM_JOB_FAILED, text);
    return false;
}

// Strips the host from a member path: "filer1:/vol1/-" gives "/vol1/-". Text without a colon comes
// back whole, so both forms can be compared with the non-qtree path.
std::string AfterFirstColon(const std::string &text) {
    const std::string::size_type colon = text.find(':');
    return colon == std::string::npos ? text : text.substr(colon + 1);
}

// "filer2:/vol_sec/qt1" gives "qt1". A path without a slash, or one that ends in a slash, gives
// the empty string, which PointAtQtree takes as nothing to append.
std::string LastElement(const std::string &path) {
    const std::string::size_type slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(slash + 1);
}

// The volume of a primary path: after its first five characters up to the next '/'.
std::string VolumeComponent(const std::string &primaryPath) {
    // The five characters are those of "/vol/": "/vol/vol1/lun0" leaves "vol1/lun0" and then
    // "vol1". A path with nothing after them yields the empty string.
    if (primaryPath.size() <= 5)
        return std::string();
    const std::string rest = primaryPath.substr(5);
    // Without a further slash find gives npos, and substr then keeps the whole rest, so
    // "/vol/vol1" also yields "vol1".
    return rest.substr(0, rest.find('/'));
}

// The restore is on by default: a setting that can't be read or is empty counts as "Y". The four
// accepted spellings are folded into "Y" because the caller compares with that alone; other text,
// such as "N", is returned as it stands and so turns the restore off.
std::string RestoreSetting() {
    char buffer[64] = {0};
    if (!GetRegStr(nullptr, "sRestoreNonQtreeDataToRootOfSecondaryVolume", buffer,
                   static_cast<int>(sizeof buffer)) ||
        buffer[0] == '\0')
        return "Y";
    const std::string value(buffer);
    if (value == "Y" || value == "y" || value == "Yes" || value == "YES")
        return "Y";
    return value;
}

// A failed lookup is not an error: the restore goes on with the file server's own name. The
// warning is used as a format string and must hold exactly one %s, for that name.
std::string ServerHostName(Layout &layout, const std::string &fileServer, const char *warning) {
    std::string name;
    bool flag = false;
    if (layout.server.DFMGetHostName(name, fileServer, flag) == 1)
        return name;
    layout.log.DebugLvl(kTag, -1, layout.jobId, warning, fileServer.c_str());
    return fileServer;
}

int WaitLimitSeconds() {
    int minutes = 5;
    GetRegInt(nullptr, "nSecondaryCopyMountWaitTimeMinutes", &minutes);
    // Values of 2 and below, zero and negatives included, fall back to five minutes rather than to
    // the nearest allowed value: 3 gives 180 seconds, but 2 gives 300.
    if (minutes <= 2)
        minutes = 5;
    return minutes * 60;
}

// Polls the job until it leaves the states 0, 3 and 4 or the time limit passes. Only state 7
// counts as success; a status request that fails ends the wait at once, without another try.
bool WaitForRestore(Layout &layout, const std::string &job, const SnapMemberInfo &member) {
    const int limit = WaitLimitSeconds();
    // Starting from one of the waiting states lets the loop make its first request.
    int status = 3;
    std::string text;
    const std::int64_t start = kdclock::NowMs();
    for (bool first = true;
         (status == 0 || status == 3 || status == 4) && kdclock::NowMs() - start < limit * 1000LL;
         first = false) {
        // The first request goes out at once and later ones a minute apart. The time is checked
        // before this pause, so the last request can fall up to a minute past the limit: with 300
        // seconds, a check at 240 still passes and leads to a request at about 300.
        if (!first)
            UXSLEEP_InTeRnAl(60000);
        if (layout.server.DFMGetJobStatus(job, status, text) != 1)
            return Fail(layout,
                        "Failed to Check DFM Job status for JobID [" + job + "] for DataSetId [" +
                            layout.dataSetId + "], Error = [" + LastErrorText(layout.server) + "].",
                        false);
        layout.log.DebugLvl(kTag, -1, layout.jobId,
                            "DFM Job status for JobID [%s] for DataSetId [%s], Status = [%s]",
                            job.c_str(), layout.dataSetId.c_str(), text.c_str());
    }
    if (status == 7)
        return true;
    const std::string where = "secondary qtree [" + member.sSecondaryPath +
                              "] to secondary volume [" + layout.volumeName + "]";
    const std::string info = "Primary qtree [" + member.sPrimaryPath + "] DataSetId [" +
                             layout.dataSetId + "] DFMJobID = [" + job;
    // The loop ends for one of two reasons. A state outside the waiting ones means that the job
    // itself ended without success; otherwise the time ran out, and the message below names the
    // setting that extends it. The job is not cancelled here.
    if (status != 0 && status != 3 && status != 4)
        return Fail(layout,
                    "Restore of " + where + " failed. " + info + "JobStatus = [" +
                        std::to_string(status) + "]: JobStatus string = [" + text + "].",
                    false);
    return Fail(layout,
                ":Timed out while waiting for restore of " + where +
                    ". Set registry key [Quillmark/nSecondaryCopyMountWaitTimeMinutes] to the "
                    "number of minutes that we should wait for the restore to complete. Restore "
                    "information => " +
                    info + "] JobStatus = [" + std::to_string(status) + "]: JobStatus string = [" +
                    text + "].",
                false);
}

// Starts the restore job and stays until it has ended or timed out, so that a true result means
// the data is in place.
bool Restore(Layout &layout, const SnapMemberInfo &member) {
    layout.log.DebugLvl(kTag, -1, layout.jobId, "Restoring qtree[%s] to volume [%s]",
                        member.sSecondaryPath.c_str(), layout.volumeName.c_str());
    RestorePathInfoDfm path;
    // The source is named by its primary path, with the primary's host, login and snapshot,
    // although the messages speak of the secondary qtree. The backup instance given to DFMRestore
    // selects the copy; the secondary appears only as the target host and volume.
    path.stPath.sPath = member.sPrimaryPath;
    path.stPath.sHostName = ServerHostName(layout, layout.primary.sArrayName,
                                           "Warning: Failed to get OCUM HostName for source "
                                           "host[%s]. Using file server name as-is for OCUM "
                                           "restore.");
    path.stPath.sUserName = layout.primary.sUserName;
    path.stPath.sPassword = layout.primary.sPassword;
    path.stPath.sSnapName = layout.primarySnapName;
    path.sRestoreHostName = ServerHostName(layout, layout.secondary.sArrayName,
                                           "Warning: Failed to get OCUM HostName for file server "
                                           "host[%s]. Using file server name as-is for OCUM "
                                           "restore.");
    path.sRestoreVolume = layout.volumeName;
    std::string job;
    if (layout.server.DFMRestore(job, layout.backupInstanceId, layout.dataSetId, {path}, "", "", 0,
                                 0) != 1)
        return Fail(layout,
                    "Error:Unable to restore qtree [" + member.sSecondaryPath + "] to Volume [" +
                        layout.volumeName + "]" + "Error : [" + LastErrorText(layout.server) + "]",
                    true);
    return WaitForRestore(layout, job, member);
}

// Points a VMware mount at the qtree; false when the mounted path lies in another volume.
bool PointAtQtree(Layout &layout, const SnapMemberInfo &member) {
    // The qtree holds data of primaryVolume only, so a mounted path in another volume must leave
    // the name alone. For "/vol/vol1/vm" and primaryVolume "vol1" the step goes on.
    if (VolumeComponent(layout.primaryPath) != layout.primaryVolume)
        return false;
    layout.log.DebugLvl(kTag, -1, layout.jobId,
                        "Secondary qtree corresponding to all non-qtree data on primary node [%s] "
                        "is [%s]",
                        layout.primaryPath.c_str(), member.sSecondaryPath.c_str());
    if (!layout.appended) {
        // Several version members may map the same data: the name gets the qtree once.
        const std::string qtree = LastElement(member.sSecondaryPath);
        // "vol_sec" with the qtree "qt1" becomes "vol_sec/qt1". An empty last element leaves the
        // name unchanged, yet the step still counts as done.
        if (!qtree.empty())
            layout.volumeName += "/" + qtree;
        layout.appended = true;
        layout.log.DebugLvl(kTag, -1, layout.jobId, "Modified secondary volume name:[%s]",
                            layout.volumeName.c_str());
    }
    return true;
}

// One considered version member: false when it failed (the item's error is set).
bool HandleVersionMember(Layout &layout, const VersionMemberInfoDuplicate &version,
                         const std::string &nonQtreePath) {
    // The first matching member that is acted on settles the version: its result is returned and
    // later members are not looked at. Finding no match is a success, since then there is nothing
    // to restore.
    for (const SnapMemberInfo &member : version.vSnapMembers) {
        if (AfterFirstColon(member.sPrimaryPath) != nonQtreePath)
            continue;
        if (layout.vmware && PointAtQtree(layout, member))
            return true;
        const std::string setting = RestoreSetting();
        layout.log.DebugLvl(kTag, -1, layout.jobId,
                            "Secondary qtree corresponding to all non-qtree data on primary node "
                            "[%s] is [%s], registry key "
                            "Quillmark/sRestoreNonQtreeDataToRootOfSecondaryVolume is set to:[%s]",
                            member.sPrimaryPath.c_str(), member.sSecondaryPath.c_str(),
                            setting.c_str());
        // A VMware item whose path lies in another volume also gets here, and it must not start a
        // restore.
        if (setting == "Y" && !layout.vmware)
            return Restore(layout, member);
    }
    return true;
}

bool WalkBackups(Layout &layout, const std::vector<DFMBackupInstanceInfoDuplicate> &instances) {
    // A volume's non-qtree data is listed under the name "-" in place of a qtree: "vol1" gives
    // "/vol1/-".
    const std::string nonQtreePath = "/" + layout.primaryVolume + "/-";
    const std::string id = std::to_string(layout.backupInstanceId);
    layout.item->LogMessage(1, kTag, "Looking for non-qtree data path [%s]", nonQtreePath.c_str());
    int currentNodeType = 2;
    std::string sourceNodeName;
    for (const DFMBackupInstanceInfoDuplicate &instance : instances) {
        for (const VersionMemberInfoDuplicate &version : instance.vVersionMembers) {
            std::vector<DataSetInfo> datasets;
            if (layout.server.DFMDatasetList(datasets, layout.dataSetId, "", 0, 0) != 1 ||
                datasets.empty())
                return Fail(layout,
                            "Unable to get dataset information for dataset [" + layout.dataSetId +
                                "] Backup instance [" + id + "]Error : [" +
                                LastErrorText(layout.server) + "]",
                            true);
            const std::vector<DSNodeInfo> &nodes = datasets.front().vNodes;
            // Starts at 1 because the node before the match is read as its source. The node at
            // index 0 has no predecessor and is not examined.
            for (std::size_t i = 1; i < nodes.size(); ++i) {
                if (nodes[i].iId != instance.iNodeId)
                    continue;
                currentNodeType = instance.sNodeName == "Backup" ? 1 : 2;
                sourceNodeName = nodes[i - 1].sName;
            }
            layout.log.DebugLvl(kTag, 0, layout.jobId,
                                "Current node type is [%d], Source node type is [%s]",
                                currentNodeType, sourceNodeName.c_str());
            // Only a version with at least two members is handled, and only if its node is the
            // "Backup" node or is fed by it. With the nodes Primary, Backup, Mirror, an instance
            // on Mirror has type 2 but the source "Backup", and so qualifies.
            if (version.vSnapMembers.size() < 2 ||
                (currentNodeType != 1 && sourceNodeName != "Backup")) {
                layout.log.DebugLvl(kTag, -1, layout.jobId, "%s",
                                    "+++Primary path on filer maps to only one dataset member.+++");
                continue;
            }
            layout.log.DebugLvl(
                kTag, -1, layout.jobId, "%s",
                "+++Primary path on filer maps to more than one dataset member.+++");
            if (!HandleVersionMember(layout, version, nonQtreePath))
                return false;
        }
    }
    return true;
}

} // namespace

bool MakeSecondaryVolumeLookLikePrimaryVolume(
    MountCall &call, KDSO::SnapInfo *item, std::int32_t backupInstanceId,
    const std::string &dataSetId, const _NAArrayNameAndCreds &serverCreds,
    const _NAArrayNameAndCreds &secondaryCreds, const _NAArrayNameAndCreds &primaryCreds,
    std::string &volumeName, const std::string & /*secondarySnapName*/,
    const std::string & /*secondaryPath*/, const std::string &primaryVolume,
    const std::string &primarySnapName, const std::string &primaryPath,
    const std::string &qmkType) {
    const KDUint64 jobId = call.jobId;
    EvDebug log;
    eDFMType kind = serverCreds.eDFMType;
    ServerObject server(
        ManageONTAPDFMBase::getInstance(serverCreds.sArrayName, serverCreds.sUserName,
                                        serverCreds.sPassword, jobId, kind, false, 0));
    const char *serverName =
        serverCreds.sArrayName.empty() ? "EMPTY" : serverCreds.sArrayName.c_str();
    // Fail can't be used yet, because a Layout needs a reference to a live server. The item's log
    // and the call's reason are therefore set by hand.
    if (!server) {
        log.DebugLvl(kTag, -1, jobId, "Failed to create ontap object for oncommand server:[%s].",
                     serverName);
        const std::string text = std::string("Error:Unable to connect to the oncommand server:[") +
                                 serverName +
                                 "] to make the secondary volume look like the primary volume.";
        item->LogMessage(2, kTag, "%s", text.c_str());
        SetReason(call, item, HOST_ERR_DFM_JOB_FAILED, text);
        return false;
    }
    if (kind == DFM_TYPE_CMODE) {
        log.DebugLvl(kTag, 0, jobId,
                     "No additional processing required to make secondary volume look like "
                     "primary volume for oncommand server:[%s].",
                     serverName);
        return true;
    }
    // The values are matched to the fields by position alone. Several neighbours are strings, so a
    // swapped pair would still compile; keep this list in step with the struct. appended is left
    // to its default.
    Layout layout{call,          jobId,           item,         backupInstanceId,
                  dataSetId,     secondaryCreds,  primaryCreds, volumeName,
                  primaryVolume, primarySnapName, primaryPath,  qmkType == "vmware",
                  *server,       EvDebug()};
    std::vector<DFMBackupInstanceInfoDuplicate> instances;
    // An empty list counts as a failure just like a refused request, since the walk would
    // otherwise report success without having looked at any backup.
    if (server->DFMBackupInstanceList(instances, dataSetId, 0, backupInstanceId, 0) != 1 ||
        instances.empty())
        return Fail(layout,
                    "Error:Unable to get the backup instance information for dataset [" +
                        dataSetId + "] Backup instance [" + std::to_string(backupInstanceId) +
                        "]Error : [" + LastErrorText(*server) + "]",
                    true);
    return WalkBackups(layout, instances);
}

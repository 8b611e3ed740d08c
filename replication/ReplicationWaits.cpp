// The worker's two longer waits: a destination snapshot still under a temporary
// deduplication name, and the additional update of a mirror-vault relationship.
#include "host/SettingsReaders.h"
#include "kd/EvDebug.h"
#include "kd/EvEvent.h"
#include "kd/KdSleep.h"
#include "replication/TransferRecords.h"

namespace {

const char *const kDedupTag = "bool GetActualSnapshotName(std::string&, ManageONTAP*, KDUint64, "
                              "const std::string&, const std::string&)";
const char *const kMirrorVaultTag = "KDSnapNetApp::UpdateMirrorVaultRelationship";
constexpr unsigned kWaitMs = 30000;
constexpr int kMirrorVaultEvent = 645636858;
constexpr int kMirrorVaultMinorEvent = 654311887;

// The lengths 12 and 15 are those of the two prefixes and must change with them. A name shorter
// than the prefix compares as different and does not throw.
bool IsTemporaryName(const std::string &name) {
    return name.compare(0, 12, "snapmirrorSE") == 0 || name.compare(0, 15, "snapmirrorPreSE") == 0;
}

} // namespace

// Sleeps before every look, including the first, because the caller has just seen the temporary
// name. The snapshot is found by its version GUID, since its name is what changes. On false,
// actualName is untouched and the caller can keep the name it has.
bool GetActualSnapshotName(std::string &actualName, ManageONTAP *ontap, ConnectionLocks *locks,
                           KDUint64 jobId, const std::string &volumePath,
                           const std::string &versionGuid) {
    EvDebug log;
    int budget = 15;
    if (GetRegInt(nullptr, "nNetAppRetryCountForDedupCompletion", &budget))
        log.DebugJob(-1, kDedupTag, jobId,
                     "Found additional setting [nNetAppRetryCountForDedupCompletion] to set retry "
                     "count to [%d]",
                     budget);
    std::string name;
    for (;;) {
        // Counting down before the look makes the budget the number of looks: 15 allows 15 looks
        // over 450 seconds. A configured value of 0 or less still gives one look, as the limit is
        // tested only after it.
        --budget;
        log.DebugJob(0, kDedupTag, jobId,
                     "Wait for 30 seconds before checking the dedupe processing status on volume "
                     "[%s] for snapshot with version GUID [%s].",
                     volumePath.c_str(), versionGuid.c_str());
        UXSLEEP_InTeRnAl(kWaitMs);
        std::vector<SnapShotInfo_t> snapshots;
        {
            // The guard lives only for this block. The connection is therefore not locked during
            // the 30 second sleeps, and other users of it can go on.
            auto guard = locks->Hold(ontap);
            ontap->GetSnapShotListCMODE(snapshots, volumePath, 0, "", versionGuid);
        }
        // Only a single match identifies the snapshot. None or several end the wait at once,
        // without using up the remaining looks.
        if (snapshots.size() != 1) {
            log.DebugJob(2, kDedupTag, jobId,
                         "Unable to get the snapshot information on volume [%s] for snapshot with "
                         "version GUID [%s].",
                         volumePath.c_str(), versionGuid.c_str());
            return false;
        }
        name = snapshots.front().sName;
        if (!IsTemporaryName(name)) {
            actualName = name;
            log.DebugJob(2, kDedupTag, jobId, "Dedup process completed. Target snapshot Name [%s]",
                         name.c_str());
            return true;
        }
        if (budget < 1)
            break;
    }
    log.DebugJob(2, kDedupTag, jobId,
                 "Dedup process is still underway on volume [%s] for snapshot [%s]. Retry count "
                 "[%d]",
                 volumePath.c_str(), name.c_str(), budget);
    // When the time is up, the final name may already be contained in the temporary one. From
    // "snapmirrorSE.x.RJ_12" the part after the last dot, "RJ_12", is accepted, and any other
    // ending gives false.
    const std::string::size_type dot = name.rfind('.');
    if (dot == std::string::npos)
        return false;
    const std::string tail = name.substr(dot + 1);
    if (tail.compare(0, 3, "RJ_") == 0) {
        actualName = tail;
        return true;
    }
    log.DebugJob(2, kDedupTag, jobId, "Unable to get the actual snapshot name from [%s]",
                 name.c_str());
    return false;
}

// Starts one more update on the relationship and blocks until the array shows no operation for it.
// The wait has no limit on its rounds and ends only with an empty operation id or a failed query.
bool UpdateMirrorVaultRelationship(ManageONTAP *ontap, ConnectionLocks *locks,
                                   const std::string &destinationPath, KDUint64 jobId) {
    EvDebug log;
    if (destinationPath.empty()) {
        log.DebugLvl(kMirrorVaultTag, -1, jobId, "%s", "Destination cannot be empty");
        return false;
    }
    log.DebugLvl(kMirrorVaultTag, 0, jobId,
                 "Updating mirror vault relationship for destination path [%s]",
                 destinationPath.c_str());
    std::string operation;
    int error = 0;
    {
        auto guard = locks->Hold(ontap);
        // The error is read under the same lock as the call that caused it, so another user of the
        // connection cannot replace it in between. The value 103 selects the text for a transfer
        // already in progress, and -1 leaves the text empty.
        if (ontap->StartSVSMUpdate(operation, destinationPath, "") != 1)
            error = ontap->GetLastError() == MO_ERR_TRANSFER_IN_PROGRESS ? 103 : -1;
    }
    if (error != 0) {
        const char *text = error == 103 ? "Another transfer is in progress" : "";
        log.DebugLvl(kMirrorVaultTag, -1, jobId,
                     "The snapmirror update failed for the MirrorVault relationship with "
                     "destination path [%s]. Error returned: [%s]",
                     destinationPath.c_str(), text);
        EvEvent event;
        // The event is sent only if it could be initialized. The function returns false either
        // way.
        if (event.initialize(2, kMirrorVaultEvent, jobId, nullptr, "")) {
            event << destinationPath.c_str() << text;
            event.MinorEvent(kMirrorVaultMinorEvent, jobId, 0);
        }
        return false;
    }
    for (;;) {
        _SVSMRelationshipProgressInfo progress;
        progress.Clear();
        bool queried = false;
        {
            auto guard = locks->Hold(ontap);
            queried = ontap->GetSnapMirrorInfoCMode(progress, destinationPath) == 1;
        }
        // Without an answer the state of the update is unknown, so the wait ends as a failure and
        // is not repeated.
        if (!queried) {
            log.DebugLvl(kMirrorVaultTag, -1, jobId,
                         "No replication is in progress for destination path[%s].",
                         destinationPath.c_str());
            return false;
        }
        // An empty operation id means that nothing is running on the relationship any more, which
        // ends the wait.
        if (progress.sOperationId.empty())
            break;
        log.DebugLvl(kMirrorVaultTag, 0, jobId, "%s",
                     "Wait for 30 secs before checking the status of the snapmirror-update call "
                     "again.");
        UXSLEEP_InTeRnAl(kWaitMs);
    }
    log.DebugLvl(kMirrorVaultTag, 0, jobId,
                 "Successfully updated the mirror vault relationship for destination path [%s]",
                 destinationPath.c_str());
    return true;
}

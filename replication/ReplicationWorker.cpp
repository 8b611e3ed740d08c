// The worker of one destination array: per level, start every transfer (coping with busy
// relationships), then poll them together every 30 seconds until none runs, and find each
// transferred snapshot on the destination by its version GUID.
#include "host/HostVocabulary.h"
#include "host/SettingsReaders.h"
#include "kd/EvDebug.h"
#include "kd/KdSleep.h"
#include "replication/TransferRecords.h"

namespace {

const char *const kTag = "KDSnapNetApp::ReplicateSnapshots";
const char *const kFlexGroupOperation = "00000000-0000-0000-0000-000000000000";
constexpr unsigned kWaitMs = 30000;

// Both low bits of the type must be set: 3 passes, 1 and 2 do not. Such a transfer is started
// without naming a snapshot.
bool IsCascade(const _NAReplicationInfo &t) {
    return t.bToThirdNode && (t.eRelationshipType & 3) == 3;
}

// Start and progress query must both use this path, or the query would look at another
// relationship than the one updated. The reference points into the record and lives no longer than
// it.
const std::string &UpdateTarget(const _NAReplicationInfo &t) {
    return t.bIsSVMDRConstituent ? t.sSVMDRTargetPath : t.sDstPath;
}

// For the SVM "s2" and the volume "v2" this gives "/s2/v2", the form in which the snapshot list is
// requested.
std::string VolumePath(const std::string &relationshipPath) {
    std::string svm, volume;
    ParseRelationshipPath(relationshipPath, svm, volume);
    return "/" + svm + "/" + volume;
}

// Holds the state of one thread's run. The records are changed in place through m_map, so the
// arguments must outlive the worker, and iState, sError and sDstSnapName carry the results back.
// Query and FindByGuid leave their answers in m_progress and m_snapshots, which the next call
// overwrites, so callers must read them first. The connection is locked for each use of it and
// never during a sleep of this class.
class Worker {
  public:
    explicit Worker(_ThreadArgs &args)
        : m_jobId(args.pCommonArgs->llJobId), m_cache(args.pCommonArgs->pConnCache),
          m_locks(args.pCommonArgs->pConnectionLocks), m_map(args.stArrayMap) {}

    void Run();

  private:
    void StartLevel(std::vector<_NAReplicationInfo> &level);
    void StartTransfer(_NAReplicationInfo &t);
    void ReportBusy(_NAReplicationInfo &t);
    void PollLevel(std::vector<_NAReplicationInfo> &level);
    bool PollTransfer(_NAReplicationInfo &t);
    void CompleteTransfer(_NAReplicationInfo &t);
    bool Query(_NAReplicationInfo &t);
    enum class Replica { Found, Absent, Unread };
    Replica FindByGuid(const std::string &volumePath, const std::string &guid, std::string &error);

    KDUint64 m_jobId;
    NAConnectionObjectCache *m_cache;
    ConnectionLocks *m_locks;
    _NAArrayToReplicationInfoMap &m_map;
    ManageONTAP *m_ontap = nullptr;
    // One budget for the whole worker, not one per transfer. Waits for a busy relationship use it
    // up, and CompleteTransfer sets it to 3, which also limits the waits in later levels.
    int m_retry = 15;
    bool m_ontap97 = false;
    _SVSMRelationshipProgressInfo m_progress;
    std::vector<SnapShotInfo_t> m_snapshots;
    EvDebug m_log;
};

// Checks what it needs before touching any transfer. If it returns early, only the log says so and
// the records keep the states they came with.
void Worker::Run() {
    const std::string &array = m_map.stDstArrayCreds.sArrayName;
    if (m_map.vLevels.empty()) {
        m_log.DebugLvl(kTag, -1, m_jobId, "%s", "Replication information missing.");
        return;
    }
    if (array.empty()) {
        m_log.DebugLvl(kTag, -1, m_jobId, "%s", "File server name or credentials are empty.");
        return;
    }
    m_log.DebugLvl(kTag, 0, m_jobId, "Replicate snapshots to file server[%s]", array.c_str());
    m_ontap = m_cache->GetOntapConnectionObject(array, nullptr, 0, MONTAP_CONNECT_HTTP);
    bool open = false;
    if (m_ontap) {
        auto guard = m_locks->Hold(m_ontap);
        open = m_ontap->OpenConnection() == 1;
    }
    if (!open) {
        m_log.DebugLvl(kTag, -1, m_jobId, "Failed to connect to file server[%s].", array.c_str());
        return;
    }
    if (GetRegInt(nullptr, "nNetAppRetryCountForSnapMirrorTransfer", &m_retry))
        m_log.DebugLvl(kTag, -1, m_jobId,
                       "Found additional setting [nNetAppRetryCountForSnapMirrorTransfer] to set "
                       "retry count to [%d]",
                       m_retry);
    int major = 0, minor = 0, micro = 0;
    {
        auto guard = m_locks->Hold(m_ontap);
        // True from 9.7 on: 9.6 gives false, 9.7 and 10.0 give true. If the version cannot be
        // read, the flag stays false.
        if (m_ontap->GetFileServerVersion(major, minor, micro, false) == 1)
            m_ontap97 = (major == 9 && minor > 6) || major > 9;
    }
    // A level is polled to its end before the next one starts, because later levels hold further
    // snapshots for destination paths already used in earlier ones.
    for (std::vector<_NAReplicationInfo> &level : m_map.vLevels) {
        StartLevel(level);
        PollLevel(level);
    }
}

// The destination's snapshot of that version; Unread (with the array's text) when the
// destination could not be listed, which says nothing about the replica.
Worker::Replica Worker::FindByGuid(const std::string &volumePath, const std::string &guid,
                                   std::string &error) {
    m_snapshots.clear();
    // The guard lasts until the return, so the error text read below belongs to this listing and
    // not to another user's call.
    auto guard = m_locks->Hold(m_ontap);
    if (m_ontap->GetSnapShotListCMODE(m_snapshots, volumePath, 0, "", guid) != 1) {
        m_ontap->GetLastError(error);
        return Replica::Unread;
    }
    // Several matches count as absent. Found therefore guarantees exactly one entry, and callers
    // may take front() without a test.
    return m_snapshots.size() == 1 ? Replica::Found : Replica::Absent;
}

// Takes the lock itself, and its callers have released theirs before the call. After false,
// m_progress holds nothing to rely on.
bool Worker::Query(_NAReplicationInfo &t) {
    m_progress.Clear();
    auto guard = m_locks->Hold(m_ontap);
    return m_ontap->GetSnapMirrorInfoCMode(m_progress, UpdateTarget(t)) == 1;
}

void Worker::StartLevel(std::vector<_NAReplicationInfo> &level) {
    for (_NAReplicationInfo &t : level) {
        t.bDstOntap97 = m_ontap97;
        StartTransfer(t);
        // A start that failed for another reason than a busy relationship also becomes requested.
        // Its error is not stored, and polling later judges the transfer by whether the snapshot
        // is on the destination.
        if (t.iState != TRANSFER_IN_PROGRESS && t.iState != TRANSFER_DONE &&
            t.iState != TRANSFER_BUSY)
            t.iState = TRANSFER_REQUESTED;
    }
}

// Leaves one of four outcomes: already done, joined to a running transfer, reported busy, or state
// untouched for StartLevel to set. Only a relationship in use by some other transfer leads to
// another round.
void Worker::StartTransfer(_NAReplicationInfo &t) {
    const bool noSnapshotNamed = IsCascade(t) || t.bIsSVMDRConstituent;
    for (bool again = true; again;) {
        again = false;
        std::string unread;
        // An update that names no snapshot may find its snapshot delivered by an earlier transfer.
        // The test is repeated after each wait, since the transfer that kept the relationship busy
        // may have brought it. If the destination cannot be listed, the update is started all the
        // same.
        if (noSnapshotNamed &&
            FindByGuid(VolumePath(t.sDstPath), t.sVersionGUID, unread) == Replica::Found) {
            t.sDstSnapName = m_snapshots.front().sName;
            m_log.DebugLvl(kTag, 0, m_jobId,
                           "Target snapshot is already present on the destination [%s]",
                           t.sDstSnapName.c_str());
            t.iState = TRANSFER_DONE;
            return;
        }
        int error = 0;
        {
            auto guard = m_locks->Hold(m_ontap);
            if (m_ontap->StartSVSMUpdate(t.sOperationId, UpdateTarget(t),
                                         noSnapshotNamed ? "" : t.sSrcSnapName) != 1)
                error = m_ontap->GetLastError();
        }
        // Returns when the update was started, when it failed for any other reason, and when the
        // running transfer cannot be queried.
        if (error != MO_ERR_TRANSFER_IN_PROGRESS || !Query(t))
            return;
        m_log.DebugLvl(kTag, 3, "Transferred Snap [%s] Current Snap [%s]",
                       m_progress.sTransferringSnapshot.c_str(), t.sSrcSnapName.c_str());
        const std::string &running = m_progress.sTransferringSnapshot;
        // The running transfer already does this record's work, so its operation id is taken over
        // and polling will recognize it. For a constituent the update covers the path up to the
        // colon and not one volume, so the snapshot name is not compared.
        if ((!running.empty() && running == t.sSrcSnapName) || t.bIsSVMDRConstituent) {
            t.sOperationId = m_progress.sOperationId;
            t.iState = TRANSFER_IN_PROGRESS;
        } else if (m_retry < 1) {
            ReportBusy(t);
        } else {
            m_log.DebugLvl(kTag, 0, m_jobId,
                           "Relationship for target[%s] is in use. Retry after 30 secs. Remaining "
                           "retry count[%d]",
                           t.sDstPath.c_str(), m_retry);
            UXSLEEP_InTeRnAl(kWaitMs);
            again = true;
            // With 15 left and nothing else waiting, a relationship that stays busy is retried 15
            // times over 450 seconds and then reported busy.
            --m_retry;
        }
    }
}

void Worker::ReportBusy(_NAReplicationInfo &t) {
    const std::string message = "The relationship for the Source [" + t.sSrcPath +
                                "] and Destination [" + t.sDstPath +
                                "] cannot be used for replication as the relationship is in a "
                                "'transferring' state.The replication will be re-attempted after "
                                "sometime.";
    std::string svm, volume;
    ParseRelationshipPath(t.sSrcPath, svm, volume);
    // The record may hold several items, and only those with its snapshot name and source volume
    // receive the error and the retry status. The busy state is set inside the loop, so if no item
    // matches, StartLevel marks the record as requested and it is polled.
    for (const _NASnapInfo &snap : t.vSnaps) {
        if (snap.sSnapName != t.sSrcSnapName || snap.sVolumeName != volume || !snap.pSnapInfo)
            continue;
        snap.pSnapInfo->SetErrorCode(HOST_ERR_REPLICATION_FAILED, message.c_str());
        snap.pSnapInfo->ReportMessage(2, message.c_str());
        snap.pSnapInfo->SetReplicationStatus(KDSO::SNAP_REPLICATION_RETRY_LATER);
        t.iState = TRANSFER_BUSY;
    }
}

void Worker::PollLevel(std::vector<_NAReplicationInfo> &level) {
    for (bool pending = true; pending;) {
        pending = false;
        // Every open transfer is looked at in each round, even after one was found pending, and a
        // round costs a single sleep however many there are. Finished, failed and busy records are
        // skipped.
        for (_NAReplicationInfo &t : level)
            if ((t.iState == TRANSFER_REQUESTED || t.iState == TRANSFER_IN_PROGRESS) &&
                PollTransfer(t))
                pending = true;
        if (pending) {
            m_log.DebugLvl(kTag, -1, m_jobId, "%s",
                           "Wait for 30 secs before checking the job status again.");
            UXSLEEP_InTeRnAl(kWaitMs);
        }
    }
}

// One look at a transfer; true while it is pending.
bool Worker::PollTransfer(_NAReplicationInfo &t) {
    // The state is left as it was. If other transfers keep the level going, this one is queried
    // again in the next round; otherwise it ends in that state without an error text.
    if (!Query(t)) {
        m_log.DebugLvl(kTag, -1, m_jobId,
                       "Failed to get replication progress info on file server[%s] for "
                       "destination path[%s], source snapshot[%s].",
                       m_map.stDstArrayCreds.sArrayName.c_str(), t.sDstPath.c_str(),
                       t.sSrcSnapName.c_str());
        return false;
    }
    // Two empty ids: nothing runs and nothing was started; the transfer has ended.
    const bool bothEmpty = m_progress.sOperationId.empty() && t.sOperationId.empty();
    // Equal ids mean that this record's own operation is still running. If the record has "a1" and
    // the array shows "b2" or nothing, its operation is over, unless one of the two tests below
    // applies.
    if (!bothEmpty && m_progress.sOperationId == t.sOperationId) {
        t.iState = TRANSFER_IN_PROGRESS;
        m_log.DebugLvl(kTag, -1, m_jobId,
                       "Snapshot replication in progress for destination path[%s], source "
                       "snapshot[%s].",
                       t.sDstPath.c_str(), t.sSrcSnapName.c_str());
        return true;
    }
    // A queued transfer may not show its operation id yet. Without this test the differing ids
    // would pass for the end of the transfer.
    if (m_progress.stRelationship.sRelationshipStatus == "queued") {
        m_log.DebugLvl(kTag, 0, m_jobId,
                       "The snapmirror transfer operation for the destination [%s] is in a queued "
                       "state.",
                       t.sDstPath.c_str());
        return true;
    }
    // The start gave only this fixed id, which no running operation would match. It is replaced by
    // the id the array shows now, and the next round compares with that. If the array shows none,
    // both ids are empty then and the transfer is completed.
    if (t.sOperationId == kFlexGroupOperation) {
        t.sOperationId = m_progress.sOperationId;
        t.iState = TRANSFER_IN_PROGRESS;
        m_log.DebugLvl(kTag, 0, m_jobId,
                       "The current operationID for flexgroup replication is [%s]",
                       t.sOperationId.c_str());
        return true;
    }
    CompleteTransfer(t);
    return false;
}

// The presence of the snapshot decides: if it is found, the transfer is done even when the array
// reported an error. If it is absent and the array gave a reason, that reason is final. Without a
// reason the search is repeated, as the snapshot may appear late.
void Worker::CompleteTransfer(_NAReplicationInfo &t) {
    const std::string volumePath = VolumePath(t.sDstPath);
    m_retry = 3;
    // With 3 as the start there are at most three looks, each failed one followed by 30 seconds of
    // waiting. The error of the last look then remains and marks the transfer as failed.
    for (bool again = true; again && m_retry > 0;) {
        again = false;
        // Removes the text of the previous look, which would otherwise turn a later success into a
        // failure.
        t.sError.clear();
        std::string unread;
        const Replica replica = FindByGuid(volumePath, t.sVersionGUID, unread);
        if (replica == Replica::Found) {
            t.sDstSnapName = m_snapshots.front().sName;
            if (t.sDstSnapName.compare(0, 12, "snapmirrorSE") == 0 ||
                t.sDstSnapName.compare(0, 15, "snapmirrorPreSE") == 0) {
                m_log.DebugLvl(kTag, 0, m_jobId,
                               "Dedup process might be running on volume [%s] for snapshot [%s]",
                               volumePath.c_str(), t.sDstSnapName.c_str());
                std::string actual;
                // If the final name cannot be found, the temporary one is kept and the transfer
                // still counts as done.
                if (GetActualSnapshotName(actual, m_ontap, m_locks, m_jobId, volumePath,
                                          t.sVersionGUID))
                    t.sDstSnapName = actual;
            }
            m_log.DebugLvl(kTag, 0, m_jobId, "Target snapshot [%s]", t.sDstSnapName.c_str());
        } else if (m_progress.sLastError.empty()) {
            t.sError = replica == Replica::Unread
                           ? "The replica of snapshot [" + t.sSrcSnapName + "] with version id[" +
                                 t.sVersionGUID + "] on volume [" + t.sDstPath +
                                 "] could not be verified: " + unread
                           : "Failed to find snapshot with version id[" + t.sVersionGUID +
                                 "] on volume [" + t.sDstPath + "]";
            m_log.DebugLvl(kTag, 0, m_jobId,
                           "ERROR: [%s]. Retry again after 30 seconds. Remaining retry count [%d]",
                           t.sError.c_str(), m_retry);
            UXSLEEP_InTeRnAl(kWaitMs);
            --m_retry;
            again = true;
        } else {
            t.sError = m_progress.sLastError;
        }
    }
    t.iState = t.sError.empty() ? TRANSFER_DONE : TRANSFER_FAILED;
    m_log.DebugLvl(kTag, 0, m_jobId,
                   "Snapshot replication completed for destination path[%s], source snapshot[%s]. "
                   "Status:[%s]",
                   t.sDstPath.c_str(), t.sSrcSnapName.c_str(),
                   t.sError.empty() ? "Successful" : t.sError.c_str());
    // The type comes from the last query in PollTransfer, as nothing since then has overwritten
    // m_progress. The extra update blocks the polling of the other transfers while it runs, and
    // its result does not change this record's state.
    if (m_progress.stRelationship.eRelationshipType == RELATIONSHIP_TYPE_MIRROR_VAULT &&
        !t.bToThirdNode && !t.bIsSVMDRConstituent) {
        m_log.DebugLvl(kTag, 0, m_jobId, "%s",
                       "Calling snapmirror update call for mirror-vault relationship");
        UpdateMirrorVaultRelationship(m_ontap, m_locks, t.sDstPath, m_jobId);
    }
}

} // namespace

// Has the signature of a thread routine and returns null in every case, so the outcome must be
// read from the records in the arguments. These must stay alive until the thread has ended.
void *ReplicateSnapshots(void *threadArgs) {
    _ThreadArgs *args = static_cast<_ThreadArgs *>(threadArgs);
    if (args && args->pCommonArgs)
        Worker(*args).Run();
    return nullptr;
}

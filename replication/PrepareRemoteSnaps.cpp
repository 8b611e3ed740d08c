/*
 * Prepares source snapshots for replication, one after another in the calling thread. PrepareItem
 * finds where the snapshot lives, opens that array, has the relationship manager reserve a target,
 * then checks and labels the snapshot and stores the result as metadata on the item. PrepareCall
 * carries what the items share: the connection cache, the manager, the labels already set and the
 * last known relationship type, so the order of the items can matter. The manager has to be
 * initialized before the first item.
 */
#include "replication/PrepareRemoteSnaps.h"

#include "array/ConnectionCache.h"
#include "array/CredentialLookup.h"
#include "host/EntryFrame.h"
#include "host/HostVocabulary.h"
#include "identify/SnapLocation.h"
#include "kd/EvDebug.h"
#include "replication/RelationshipMgmt.h"
#include "replication/ReplicationItems.h"

#include <algorithm>
#include <string>
#include <vector>

namespace {

const char *const kTag = "KDSnapEngineNetApp::kdso_prepareRemoteSnaps";
const char *const kLabel = "Velloxane";

struct PrepareCall {
    KDUint64 jobId;
    KDSO::KDOSUtil *util;
    NAConnectionObjectCache &cache;
    NARelationshipMgmt &manager;
    std::vector<std::string> labelled; // file server + snapshot name
    int copyType = 0;
    eRelationshipType relationshipType = RELATIONSHIP_TYPE_NONE;
};

std::string Tagged(const std::string &text) {
    return std::string(kTag) + text;
}

// The copy type of the item decides the relationship type; another value keeps the last one.
void ReadRelationshipType(PrepareCall &call, KDSO::SnapInfo *item) {
    item->GetValue(KDSO::GET_SNAP_COPY_TYPE, &call.copyType);
    if (call.copyType == KDSO::SNAP_COPY_TYPE_VAULT) {
        call.relationshipType = RELATIONSHIP_TYPE_VAULT;
        item->LogMessage(1, kTag, "%s", "Replication type:[Vault]");
    } else if (call.copyType == KDSO::SNAP_COPY_TYPE_MIRROR) {
        call.relationshipType = RELATIONSHIP_TYPE_MIRROR;
        item->LogMessage(1, kTag, "%s", "Replication type:[Mirror]");
    }
    // The manager works with one current type, so it is set again for each item before
    // GetRelationshipTargetForSource is called.
    call.manager.SetRelationshipType(call.relationshipType);
}

// The source SVM's UUID and control-host id, as far as they can be learnt.
void ResolveSourceSvm(PrepareCall &call, ManageONTAP *ontap, const _NAArrayNameAndCreds &creds,
                      _NASnapInfo &source) {
    EvDebug log;
    std::vector<MOVserverInfo_t> vservers;
    // An SVM connection is expected to list exactly one SVM, its own; none or several leave the
    // UUID empty. That does not fail the item, and iSVMControlHostId stays as it was.
    if (!creds.bIsClusterInterface) {
        if (ontap->GetVserverList(vservers, "", false, 2) == 1 && vservers.size() == 1) {
            log.DebugLvl(kTag, 0, call.jobId, "Source SVM [%s], UUID[%s]",
                         vservers[0].sName.c_str(), vservers[0].sUUID.c_str());
            source.sSVMUUID = vservers[0].sUUID;
        }
        return;
    }
    log.DebugLvl(kTag, 0, call.jobId,
                 "The snap belongs to the cluster client. Name [%s] ControlHostID [%d]",
                 creds.sArrayName.c_str(), creds.iControlHostId);
    std::string svm, volume;
    // A cluster connection can see many SVMs, so the name has to come from the path first.
    if (ontap->GetVserverAndVolName(source.sPath, svm, volume) != 1)
        return;
    log.DebugLvl(kTag, 0, call.jobId,
                 "Got source SVM and volume information. Source SVM [%s] Volume[%s]", svm.c_str(),
                 volume.c_str());
    // The UUID is kept only when the manager also maps it to a control-host id; the order of the
    // tests makes sure that vservers[0] exists before it is read.
    if (ontap->GetVserverList(vservers, svm, false, 2) == 1 && vservers.size() == 1 &&
        call.manager.GetArrayIdForSVMUUID(vservers[0].sUUID, source.iSVMControlHostId)) {
        log.DebugLvl(kTag, 0, call.jobId, "Source SVM [%s], UUID[%s] Control HostID [%d]",
                     svm.c_str(), vservers[0].sUUID.c_str(), source.iSVMControlHostId);
        source.sSVMUUID = vservers[0].sUUID;
        return;
    }
    // The second way looks the SVM up by name and yields the control-host id alone; sSVMUUID stays
    // empty.
    _NAArrayNameAndCreds svmCreds;
    if (GetArrayNameAndCredentialsById(call.jobId, call.util, svm, svmCreds, nullptr, nullptr)) {
        log.DebugLvl(kTag, 3, call.jobId, "Source SVM [%s] Control HostID [%d]",
                     svmCreds.sArrayName.c_str(), svmCreds.iControlHostId);
        source.iSVMControlHostId = svmCreds.iControlHostId;
    }
}

// The version GUID of the one source snapshot; false (item failed) otherwise.
bool SourceSnapshotGuid(ManageONTAP *ontap, KDSO::SnapInfo *item, const _NASnapInfo &source,
                        std::string &guid) {
    std::vector<SnapShotInfo_t> snapshots;
    // The name filter should leave one entry; without a GUID that entry is of no use, because the
    // GUID goes into the metadata.
    const bool listed =
        ontap->GetSnapShotListCMODE(snapshots, source.sPath, 0, source.sSnapName, "") == 1;
    if (listed && snapshots.size() == 1 && !snapshots[0].sVersionGUID.empty()) {
        guid = snapshots[0].sVersionGUID;
        return true;
    }
    const std::string message =
        snapshots.empty()
            ? Tagged("Snapshot[" + source.sSnapName + "]" + "not found on file server[" +
                     source.sFileServerName + "] path[" + source.sPath + "]")
            : Tagged("Failed get snapshot information for file server[" + source.sFileServerName +
                     "] path[" + source.sPath + "] snapshot[" + source.sSnapName + "]");
    FailItem(item, kTag, HOST_ERR_STORAGE_LAYOUT, message);
    return false;
}

// Labels the snapshot once per file server and name. False when the item fails with it.
bool LabelSnapshot(PrepareCall &call, ManageONTAP *ontap, KDSO::SnapInfo *item,
                   const _NASnapInfo &source, bool constituent) {
    // Items may share a snapshot: "svm1" and "snapA" give the key "svm1snapA", and a second item
    // with that key makes no call to the array.
    const std::string key = source.sFileServerName + source.sSnapName;
    if (std::find(call.labelled.begin(), call.labelled.end(), key) != call.labelled.end())
        return true;
    SnapShotInfo_t record;
    record.Clear();
    record.sSnapmirrorLabel = kLabel;
    if (ontap->ModifySnapshot(source.sSnapName, record) == 1) {
        // Only a success is remembered; after a failure the next item with this snapshot tries
        // again.
        call.labelled.push_back(key);
        return true;
    }
    const std::string message =
        Tagged("Failed to set snapmirror label for snapshot:[" + source.sSnapName +
               "] on file server[" + source.sFileServerName + "].");
    item->LogMessage(2, kTag, "%s", message.c_str());
    // Without the label only a constituent under a vault relationship is refused; any other item
    // goes on with a message in its log.
    if (constituent && call.relationshipType == RELATIONSHIP_TYPE_VAULT) {
        item->SetErrorCode(HOST_ERR_STORAGE_LAYOUT, message.c_str());
        return false;
    }
    return true;
}

bool PrepareItem(PrepareCall &call, KDSO::SnapInfo *item) {
    _NAArrayNameAndCreds creds;
    _NASnapInfo source;
    // Already replicated: it counts as a success and keeps its status, which the create call tests
    // again.
    if (item->GetStatus() == KDSO::SNAP_STATUS_SNAPPED) {
        LogAlreadyCopied(item, kTag);
        return true;
    }
    // Each early return below leaves this status standing; PREPARED is set only after the metadata
    // is stored.
    item->SetStatus(KDSO::SNAP_STATUS_PREPARE_FAILED);
    if (!GetVolumeAndFilerInfoFromSnap1(call.jobId, call.util, item, creds, source.sVolumeName,
                                        source.sSnapName, source.sPath, nullptr, false, true)) {
        FailItem(item, kTag, HOST_ERR_STORAGE_LAYOUT,
                 Tagged("Unable to get the array and volume information from the snap uuid "
                        "metadata"));
        return false;
    }
    ReadRelationshipType(call, item);
    source.sFileServerName = creds.sArrayName;
    source.iControlHostId = creds.iControlHostId;
    ManageONTAP *ontap = call.cache.GetOntapConnectionObject(
        source.sFileServerName, nullptr, source.iControlHostId, MONTAP_CONNECT_HTTP);
    if (!ontap || ontap->OpenConnection() != 1) {
        FailItem(item, kTag, HOST_ERR_STORAGE_LAYOUT,
                 Tagged("Failed get connection information for file server[" +
                        source.sFileServerName + "]"));
        return false;
    }
    ResolveSourceSvm(call, ontap, creds, source);
    source.iControlHostId = creds.iControlHostId;
    source.pSnapInfo = item;

    std::string sourcePath, destinationServer, destinationPath;
    bool constituent = false;
    // Comes after the SVM lookup and the item pointer, because the manager works from the filled
    // source.
    if (!call.manager.GetRelationshipTargetForSource(source, sourcePath, destinationServer,
                                                     destinationPath, constituent)) {
        item->LogMessage(-1, kTag,
                         "Failed to find and reserve relationship for source path [%s], filer[%s]",
                         source.sPath.c_str(), source.sFileServerName.c_str());
        return false;
    }
    std::string guid;
    // The order of the tests keeps a snapshot that was not found from being labelled.
    if (!SourceSnapshotGuid(ontap, item, source, guid) ||
        !LabelSnapshot(call, ontap, item, source, constituent))
        return false;
    // With server dst1, target svm2:vol2, source svm1:vol1, GUID g1 and no constituent this is
    // "dst1|svm2:vol2|svm1:vol1|g1|false|", closing bar included. The create call reads this text
    // back, so the order of the fields must not change on one side alone.
    const std::string metadata = destinationServer + "|" + destinationPath + "|" + sourcePath +
                                 "|" + guid + "|" + (constituent ? "true" : "false") + "|";
    item->SetSnapMetadata2(SM_MDT_REPLICATION_METADATA, metadata.c_str());
    item->LogMessage(1, kTag, "Replication Metadata:[%s]", metadata.c_str());
    EvDebug().DebugLvl(kTag, 0, call.jobId, "%s", std::string(96, '=').c_str());
    item->SetStatus(KDSO::SNAP_STATUS_PREPARED);
    return true;
}

int PrepareRemoteSnaps(KDSO::SnapInfo **items, std::int16_t count, KDSO::KDOSUtil *util,
                       KDUint64 jobId) {
    EvDebug log;
    // The manager is given the cache's address and call refers to both, so this order of
    // declaration destroys each one after its users.
    NAConnectionObjectCache cache(jobId, util, nullptr);
    NARelationshipMgmt manager(&cache, jobId);
    PrepareCall call{jobId, util, cache, manager, {}, 0, RELATIONSHIP_TYPE_NONE};
    log.DebugLvl(kTag, 0, jobId, "Prepare [%d] snaps for replication.", count);
    int succeeded = 0;
    if (!items && count > 0) {
        log.DebugLvl(kTag, -1, jobId, "%s", "No snaps were given for replication.");
        count = 0;
    }
    // The manager loads its information once, through the first item; if that fails, no item is
    // touched and the count of successes stays 0.
    if (count > 0 && items[0] && !manager.Initialize(items[0])) {
        log.DebugLvl(kTag, -1, jobId, "%s",
                     "Failed to get relationship and SVM mapping information from the database.");
    } else if (count > 0 && items[0]) {
        // Null entries are passed over but still count in the total.
        for (int i = 0; i < count; ++i)
            if (items[i] && PrepareItem(call, items[i]))
                ++succeeded;
    }
    log.DebugLvl(kTag, 0, jobId, "Prepare successful for [%d] out of [%d] snaps for replication.",
                 succeeded, static_cast<int>(count));
    log.DebugLvl(kTag, 0, jobId, "%s", StatusLine(succeeded, count));
    return ComputeResultCode(succeeded, count);
}

} // namespace

extern "C" int kdso_prepareRemoteSnaps(KDSO::SnapInfo **items, std::int16_t count,
                                       KDSO::KDOSUtil *util) {
    const KDUint64 jobId = util ? util->getJobId() : 0;
    // Exceptions stop here, at the C boundary; after one, the call reports no success even if some
    // items were already prepared.
    try {
        return PrepareRemoteSnaps(items, count, util, jobId);
    } catch (...) {
        EvDebug().DebugLvl(kTag, -1, jobId, "%s", "Error: Unable to set up the replication call.");
        return kResultNoneSucceeded;
    }
}

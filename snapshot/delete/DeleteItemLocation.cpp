/*
 * Fills one location record from a snapshot item's metadata and reports on the item when that
 * metadata cannot be read.
 */
#include "snapshot/delete/DeleteItemLocation.h"

#include "host/HostVocabulary.h"
#include "identify/DfmSnapLocation.h"

std::int32_t DfmItemLocation::FirstBackupInstanceId() const {
    return backupInstanceIds.empty() ? -1 : backupInstanceIds.front();
}

bool ReadDfmItemLocation(KDUint64 jobId, KDSO::SnapInfo *item, KDSO::KDOSUtil *util,
                         NAArrayInfoCache *arrayCache, DfmItemLocation &l) {
    // In both the credentials and the strings the secondary place comes before the primary. They
    // share their types, so a swapped pair would compile and mix up the two places.
    return GetDFMInfoFromSnap2(jobId, item, util, l.backupInstanceIds, l.dataSetId,
                               l.storageServiceId, l.storageServiceNodeId, l.serverCreds,
                               l.secondary.creds, l.primary.creds, l.secondary.volume,
                               l.secondary.snapName, l.secondary.path, l.primary.volume,
                               l.primary.snapName, l.primary.path, l.isSecondary, arrayCache);
}

void ReportUnreadableLocation(KDSO::SnapInfo *item) {
    const char *text = "Unable to get snapshot information stored in db.";
    item->ReportMessage(2, text);
    item->SetErrorCode(HOST_ERR_SNAPSHOT_INFO_UNREADABLE, text);
}

#include "snapshot/SnapPlaceRead.h"

#include "host/HostVocabulary.h"
#include "identify/SnapLocation.h"

namespace {

void SetItemError(KDSO::SnapInfo *item, int code, const std::string &text) {
    item->SetErrorCode(code, text.c_str());
}

} // namespace

bool ReadSnapPlace(KDUint64 jobId, KDSO::KDOSUtil *util, KDSO::SnapInfo *item, const char *tag,
                   NAArrayInfoCache *arrayCache, _NAArrayNameAndCreds &creds, std::string &volume,
                   std::string &snapName, std::string &path, ItemFailure fail) {
    bool readerSetCode = false;
    if (GetVolumeAndFilerInfoFromSnap(jobId, util, item, creds, volume, snapName, path, arrayCache,
                                      false, &readerSetCode))
        return true;
    const std::string text = std::string(tag) +
                             ": Error:Unable to get the filer and volume information from the "
                             "snap information";
    item->ReportMessage(2, text.c_str());
    // The reader gives its own code where it has one (the array entry is missing), also when
    // it is the code an earlier phase left; that earlier code alone does not say why this call
    // could not place the snapshot.
    if (!readerSetCode)
        (fail ? fail : SetItemError)(item, HOST_ERR_SNAPSHOT_INFO_UNREADABLE, text);
    return false;
}

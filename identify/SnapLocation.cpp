// GetVolumeAndFilerInfoFromSnap1 and GetVolumeAndFilerInfoFromSnap: a snapshot's location
// read back from the item.
#include "identify/SnapLocation.h"

#include "array/CredentialLookup.h"
#include "host/HostGetter.h"
#include "host/HostVocabulary.h"
#include "host/ItemReaders.h"

namespace {

const char *const kTag = "GetVolumeAndFilerInfoFromSnap";

// The clone flag is tested first, so it wins when both flags are set.
std::int16_t LocationMetadataType(bool cloneSnapshot, bool sourceSnapshot) {
    if (cloneSnapshot)
        return SM_MDT_CLONE_SNAP_UUID;
    return sourceSnapshot ? SM_MDT_SOURCE_SNAP_UUID : SM_MDT_SNAP_UUID;
}

void ReportOnItem(KDSO::SnapInfo *item, const std::string &message) {
    item->ReportMessage(2, message.c_str());
}

} // namespace

bool GetVolumeAndFilerInfoFromSnap1(KDUint64 jobId, KDSO::KDOSUtil *util, KDSO::SnapInfo *item,
                                    _NAArrayNameAndCreds &arrayRecord, std::string &volume,
                                    std::string &snapshot, std::string &path,
                                    NAArrayInfoCache *arrayCache, bool cloneSnapshot,
                                    bool sourceSnapshot, bool *codeSet) {
    if (codeSet)
        *codeSet = false;
    arrayRecord.Clear();
    volume.clear();
    snapshot.clear();
    path.clear();
    if (!item)
        return false;
    const std::int16_t type = LocationMetadataType(cloneSnapshot, sourceSnapshot);

    std::string device;
    if (!ReadItemText(item, &KDSO::SnapInfo::GetSourceDevice, device)) {
        ReportOnItem(item, std::string(kTag) + ": Error:Unable to get the source device.");
        return false;
    }
    std::string uniqueId;
    if (!GetSnapMetadata(item, type, uniqueId)) {
        item->LogMessage(2, kTag, "Error:Unable to get the snapUUID for device :[%s]",
                         device.c_str());
        return false;
    }
    if (uniqueId.empty()) {
        item->LogMessage(2, kTag,
                         "Error:Metadata (snapUUID) for device :[%s] seems to be empty, cannot "
                         "proceed.",
                         device.c_str());
        return false;
    }
    item->LogMessage(1, kTag, "SM_MDT_SNAP_UUID for device:[%s] is [%s]", device.c_str(),
                     uniqueId.c_str());

    // A malformed value locates nothing: acting on what it left would find the wrong
    // snapshot.
    if (!ParseUniqueId(jobId, uniqueId.c_str(), arrayRecord.sArrayName, volume, snapshot, path)) {
        item->LogMessage(2, kTag,
                         "Error:Metadata (snapUUID) for device :[%s] is malformed, cannot "
                         "proceed.",
                         device.c_str());
        return false;
    }
    if (!GetArrayNameAndCredentials(jobId, util, item, arrayRecord, arrayCache)) {
        const std::string message = std::string(kTag) +
                                    ": Error:Unable to get the array information for device:[" +
                                    device + "]";
        ReportOnItem(item, message);
        item->SetErrorCode(HOST_ERR_ARRAY_CREDENTIALS, message.c_str());
        if (codeSet)
            *codeSet = true;
        return false;
    }
    return true;
}

bool GetVolumeAndFilerInfoFromSnap(KDUint64 jobId, KDSO::KDOSUtil *util, KDSO::SnapInfo *item,
                                   _NAArrayNameAndCreds &arrayRecord, std::string &volume,
                                   std::string &snapshot, std::string &path,
                                   NAArrayInfoCache *arrayCache, bool cloneSnapshot,
                                   bool *codeSet) {
    return GetVolumeAndFilerInfoFromSnap1(jobId, util, item, arrayRecord, volume, snapshot, path,
                                          arrayCache, cloneSnapshot, false, codeSet);
}

/*
 * Works out which array, volume, snapshot and path a revert has to act on, and which device the
 * host knows the data by. The bookkeeping is read first because it decides between the two ways of
 * choosing the base: a secondary copy takes the primary's recorded place, anything else is read
 * from the item. The source device is parsed last, and each step runs only if the one before it
 * succeeded.
 */
#include "snapshot/revert/RevertLocation.h"

#include "host/HostVocabulary.h"
#include "host/TextUtil.h"
#include "identify/DeviceIdentifier.h"
#include "identify/DfmSnapLocation.h"
#include "identify/MountHost.h"
#include "snapshot/BufferedReads.h"
#include "snapshot/SnapPlaceRead.h"

namespace {

const char *const kSnapInfoUnreadable = "Unable to get snapshot information stored in db.";

bool ReadDfmInfo(KDUint64 jobId, KDSO::SnapInfo *item, KDSO::KDOSUtil *util, RevertLocation &l) {
    if (GetDFMInfoFromSnap(jobId, item, util, l.backupInstanceId, l.dataSetId, l.storageServiceId,
                           l.storageServiceNodeId, l.dfmServerCreds, l.secondaryCreds,
                           l.primaryCreds, l.secondaryVolume, l.secondarySnapName, l.secondaryPath,
                           l.primaryVolume, l.primarySnapName, l.primaryPath, l.isSecondary,
                           nullptr))
        return true;
    item->ReportMessage(2, kSnapInfoUnreadable);
    item->SetErrorCode(HOST_ERR_SNAPSHOT_INFO_UNREADABLE, kSnapInfoUnreadable);
    return false;
}

bool ChooseSecondaryBase(KDUint64 jobId, KDSO::SnapInfo *item, const char *tag, RevertLocation &l) {
    item->LogMessage(2, tag,
                     "DFM Meta data in SnapShot - this is a snapshot on secondary copy. Secondary "
                     "filer name [%s].",
                     l.secondaryCreds.sArrayName.c_str());
    // Although the snapshot is on the secondary, the base becomes the primary's, since that is
    // where the data is put back. The secondary fields stay filled beside it.
    l.creds = l.primaryCreds;
    l.volume = l.primaryVolume;
    l.snapName = l.primarySnapName;
    l.path = l.primaryPath;
    // Either id is enough to mark a cluster-mode copy. The node lookup is then skipped and
    // nodeType stays empty.
    if (!l.storageServiceId.empty() || !l.storageServiceNodeId.empty()) {
        item->LogMessage(0, tag, "%s", "This is NetApp cluster mode secondary snapshot");
        return true;
    }
    bool isSnapVault = false;
    std::string errorText;
    // This call is what fills nodeType; if it fails, the item is refused rather than reverted with
    // an unknown node.
    if (IsSnapVaultSnapShot(jobId, item, l.backupInstanceId, l.dataSetId, l.dfmServerCreds,
                            isSnapVault, errorText, l.nodeType))
        return true;
    const std::string text =
        "Unable to find out if this snapshot is from a SnapVault node, error[" + errorText + "]";
    item->SetErrorCode(HOST_ERR_SNAPSHOT_INFO_UNREADABLE, text.c_str());
    return false;
}

bool ChoosePrimaryBase(KDUint64 jobId, KDSO::SnapInfo *item, KDSO::KDOSUtil *util, const char *tag,
                       RevertLocation &l) {
    l.nodeType = kPrimaryDataNodeType;
    return ReadSnapPlace(jobId, util, item, tag, nullptr, l.creds, l.volume, l.snapName, l.path);
}

bool ParseSourceDevice(KDUint64 jobId, KDSO::SnapInfo *item, const char *tag, RevertLocation &l) {
    // A device text without "type:" is an operating-system device. That is no error: the
    // identifier fields stay empty and vmware stays false.
    if (nase_findi(l.sourceDevice, "type:") == std::string::npos)
        return true;
    if (!ParseDeviceIdentifier(jobId, l.sourceDevice, l.identifier, l.targetIdentifier,
                               l.targetHostName, l.type, l.qmkType)) {
        const std::string text =
            "Error:Unable to determine the file server information for device " + l.sourceDevice;
        item->LogMessage(2, tag, "%s", text.c_str());
        item->SetErrorCode(HOST_ERR_SNAPSHOT_INFO_UNREADABLE, text.c_str());
        return false;
    }
    l.vmware = l.qmkType == "vmware";
    return true;
}

} // namespace

bool ReadRevertLocation(KDUint64 jobId, KDSO::SnapInfo *item, KDSO::KDOSUtil *util,
                        HostBuffer &buffer, const char *tag, RevertLocation &location) {
    // Clears whatever an earlier item left in the caller's object. Some paths set no nodeType or
    // identifier, so old values would otherwise pass for this item's.
    location = RevertLocation();
    if (!ReadItemTextInto(buffer, item, &KDSO::SnapInfo::GetSourceDevice, location.sourceDevice)) {
        const char *text = "Error:Unable to get the source device.";
        item->LogMessage(2, tag, "%s", text);
        item->SetErrorCode(HOST_ERR_SNAPSHOT_INFO_UNREADABLE, text);
        return false;
    }
    if (!ReadDfmInfo(jobId, item, util, location))
        return false;
    // isSecondary is valid only after ReadDfmInfo has run, so this choice cannot move above it.
    const bool based = location.isSecondary ? ChooseSecondaryBase(jobId, item, tag, location)
                                            : ChoosePrimaryBase(jobId, item, util, tag, location);
    return based && ParseSourceDevice(jobId, item, tag, location);
}

// The device phase's branches by device type: NFS exports (their rules and storage path),
// CIFS shares (the share behind the UNC path, its ACL and properties) and native paths (the
// volume's sizes).
#include "snapshot/backup/PrepareDevice.h"

#include "host/HostVocabulary.h"
#include "identify/DeviceIdentifier.h"
#include "kd/EvDebug.h"
#include "snapshot/ShareMetadata.h"
#include "snapshot/backup/VolumeAccessOptions.h"

#include <vector>

namespace {

// words
const std::string kTag = kPrepareTag;

// Reports only; it sets no error code, so a message sent through here does not by itself fail the
// device.
void Report(KDSO::SnapInfo *item, int level, const std::string &text) {
    item->ReportMessage(level, text.c_str());
}

// The volume of a storage path "/vol/<volume>[/...]".
std::string VolumeOfStoragePath(const std::string &storagePath) {
    // Offset just past "/vol/". For "/vol/vol1/qt" the next slash is at 9, so four characters from
    // 5 give "vol1"; for "/vol/vol1" there is no further slash and the rest of the text is taken.
    // The prefix itself is not checked, only its length is assumed.
    const std::string::size_type start = 5;
    // A path of five characters or fewer has no room for a volume name and gives an empty one.
    if (storagePath.size() <= start)
        return std::string();
    const std::string::size_type end = storagePath.find('/', start);
    return storagePath.substr(start, end == std::string::npos ? end : end - start);
}

// A share made inside a snapshot: the text before "/.snapshot/" is a slash, a name, a slash
// and a name (the /vol/<volume> of the volume's own snapshot directory).
bool IsShareInsideSnapshot(const std::string &sharePath) {
    const std::string::size_type snapshotDir = sharePath.find("/.snapshot/");
    if (snapshotDir == std::string::npos)
        return false;
    const std::string before = sharePath.substr(0, snapshotDir);
    const std::string::size_type slash = before.find('/', 1);
    // The search from 1 steps over the leading slash. "/vol/vol1/.snapshot/s1" leaves "/vol/vol1",
    // with one further slash at 4, and matches; "/vol/vol1/qt/.snapshot/s1" has one slash too many
    // and "/vol1/.snapshot/s1" one too few, so neither does.
    return slash != std::string::npos && before.find('/', slash + 1) == std::string::npos;
}

// The export's rules in the stored form of its array's mode; false with the array's error
// reported on the device.
bool ReadExportRules(PreparedDevice &device, ManageONTAP &ontap, KDUint64 jobId,
                     std::string &value) {
    const std::string &exportPath = device.path;
    bool listed = false;
    if (ontap.IsCluster()) {
        std::vector<NFSExportRuleInfo_t> rules;
        listed = ontap.ListNfsExportRulesCMode(rules, exportPath, "") == 1;
        // Composed even when the listing failed; the false result below makes the caller drop the
        // value before it is stored.
        value = ComposeNfsClusterInfo(jobId, rules);
    } else {
        std::vector<NFSSecurityRuleInfo_t> rules;
        listed = ontap.ListNfsExportRules(exportPath, false, rules) == 1;
        value = ComposeNfsSevenModeInfo(jobId, rules);
    }
    if (listed)
        return true;
    std::uint32_t code = 0;
    std::string text;
    LastArrayError(ontap, code, text);
    LogFailure(device.item, static_cast<int>(code),
               "Error:Unable to list rules for export:[" + exportPath + "] on file server:[" +
                   device.entry.sArrayName + "]. Error[" + text + "]");
    return false;
}

} // namespace

// Looks up the rules by export path first, then swaps device.path for the storage path behind it,
// from which the volume is cut. Metadata is written only after both array queries succeeded, so a
// failing device gets no new SM_MDT_FS_INFO value here.
DeviceOutcome PrepareNfsExport(PrepareCallState &call, PreparedDevice &device, ManageONTAP &ontap) {
    KDSO::SnapInfo *item = device.item;
    // A copy, not a reference: device.path is overwritten below, while the metadata report still
    // has to name the export.
    const std::string exportPath = device.path;
    std::string value;
    if (!ReadExportRules(device, ontap, call.jobId, value))
        return DeviceOutcome::Failed;
    std::string storagePath;
    if (ontap.GetActualStoragePathForNfsExport(exportPath, storagePath) != 1) {
        std::uint32_t code = 0;
        std::string text;
        LastArrayError(ontap, code, text);
        const std::string message = "Error: Unable find the actual storage path for NFS export:[" +
                                    exportPath + "] on filer:[" + device.entry.sArrayName +
                                    "] error:[" + text + "]";
        EvDebug log;
        log.DebugLvl(kPrepareTag, -1, call.jobId, "%s", message.c_str());
        ReportFailure(item, static_cast<int>(code), message);
        return DeviceOutcome::Failed;
    }
    device.path = storagePath;
    Report(item, 1,
           "Setting Metadata [" + value + "] for metadata type[SM_MDT_FS_INFO] for share [" +
               exportPath + "]");
    item->SetSnapMetadata(SM_MDT_FS_INFO, value.c_str());
    device.volume = VolumeOfStoragePath(storagePath);
    // Cluster mode is addressed by the full storage path, the other mode by the bare volume name,
    // so device.volume must be set before this call.
    SetOffNoI2P(call.util, item, ontap, ontap.IsCluster() ? storagePath : device.volume);
    return DeviceOutcome::Continue;
}

// Resolves the device to a UNC path, and that to a volume and share path, then refuses unsuitable
// volumes and shares before any option is touched or metadata written. From there on nothing fails
// the device: a missing ACL or property list only makes the stored value poorer.
DeviceOutcome PrepareCifsShare(PrepareCallState &call, PreparedDevice &device, ManageONTAP &ontap) {
    KDSO::SnapInfo *item = device.item;
    std::string unc, targetIdentifier, targetHostName, type, qmkType;
    // Only unc is used afterwards; the other results are there because the parser hands them out
    // together.
    if (!ParseDeviceIdentifier(call.jobId, device.device, unc, targetIdentifier, targetHostName,
                               type, qmkType)) {
        LogFailure(item, HOST_ERR_STORAGE_LAYOUT,
                   "Error: Unable to determine file server information for snap device [" +
                       device.device + "]");
        return DeviceOutcome::Failed;
    }
    std::string server, volume, shareName, sharePath;
    if (ontap.GetNameAndVolume(unc, server, volume, shareName, sharePath) != 1) {
        LogFailure(item, HOST_ERR_STORAGE_LAYOUT,
                   "Failed to get file server details for UNC path[" + unc +
                       "]. Please make sure: 1. Path is valid 2. File server volume is online "
                       "and mounted on a junction path.");
        return DeviceOutcome::Failed;
    }
    // Stored before the clone check, which is handed nothing but the device and so depends on
    // these fields.
    device.volume = volume;
    device.path = sharePath;
    Report(item, 1,
           "Got UNC[" + unc + "], file server[" + server + "], Volume[" + volume + "] Share path[" +
               sharePath + "]");
    // The outcome is passed on unchanged, so a clone volume may end as Skipped, letting the next
    // device follow, or as Failed, ending the whole call.
    const DeviceOutcome cloneVolume = CheckProductCloneVolume(device);
    if (cloneVolume != DeviceOutcome::Continue)
        return cloneVolume;
    if (IsShareInsideSnapshot(sharePath)) {
        LogFailure(item, HOST_ERR_STORAGE_LAYOUT,
                   "Cannot run snap backup on CIFS share derived from snapshot. Mount point is[" +
                       sharePath + "]");
        return DeviceOutcome::Failed;
    }
    const bool cluster = ontap.IsCluster();
    SetOffNoI2P(call.util, item, ontap, cluster ? sharePath : volume);

    std::vector<CIFSShareACL_t> acls;
    if (ontap.GetShareACL(acls, "", unc) != 1 || acls.empty()) {
        // Drops whatever a failed call may have left in the list, so that no partial ACL reaches
        // the metadata.
        acls.clear();
        Report(item, 1,
               "Could not get share information for path [" + unc +
                   "]. Do not store share ACL metadata");
    }
    std::vector<CIFSShareInfo_t> shares;
    // Share properties are asked for in cluster mode only; the test on cluster comes first and
    // keeps the other mode from making the query or reporting its absence.
    if (cluster && (ontap.GetCIFSSharesList1(shares, "", "", "", unc) != 1 || shares.empty())) {
        shares.clear();
        Report(item, 1,
               "Could not get share information for path [" + unc +
                   "]. Do not store share property metadata");
    }
    // A null list means properties do not apply to this mode, while a cluster whose query failed
    // passes an empty list.
    const std::string value = ComposeCifsInfo(call.jobId, acls, cluster ? &shares : nullptr);
    Report(item, 1,
           "Setting Metadata [" + value + "] for metadata type[SM_MDT_FS_INFO] for path [" + unc +
               "]");
    item->SetSnapMetadata(SM_MDT_FS_INFO, value.c_str());
    return DeviceOutcome::Continue;
}

// Only a wrongly formed cluster path stops the device here. The volume sizes are extra
// information: when they cannot be read the device still goes on, without a size written by this
// call.
DeviceOutcome PrepareNativePath(PrepareCallState &call, PreparedDevice &device,
                                ManageONTAP &ontap) {
    KDSO::SnapInfo *item = device.item;
    ontap.OpenConnection();
    const bool cluster = ontap.IsCluster();
    // The trailing slash is part of the comparison: "/vol/vol1" is refused on a cluster, while
    // "/volume/data" passes because its fifth character is not a slash.
    if (cluster && device.path.compare(0, 5, "/vol/") == 0) {
        ReportFailure(item, HOST_ERR_STORAGE_LAYOUT,
                      "Invalid path:[" + device.path +
                          "]. For NetApp cluster mode, subclient path should be of the form "
                          "\"/vserver-name/volume-name\"");
        // Skipped rather than Failed: the device carries the error and is not counted, but the
        // devices after it are still prepared.
        return DeviceOutcome::Skipped;
    }
    std::vector<VolumeInfo_t> volumes;
    // A cluster looks the volume up by its whole path, the other mode by its name; the same
    // argument must serve the option call at the end.
    const std::string volumeArgument = cluster ? device.path : device.volume;
    if (ontap.GetVolumeList(volumes, volumeArgument, {}) != 1 || volumes.empty()) {
        Report(item, 2,
               "Failed to get volume information for volume[" + device.volume + "], file server[" +
                   device.entry.sArrayName + "].");
    } else {
        // Only the first volume returned is used. A total of 1000 bytes with 400 used is stored as
        // "1000|400".
        const std::string value = VolumeSizeText(volumes.front());
        item->SetSnapMetadata(SM_MDT_VOLUME_SIZE, value.c_str());
        Report(item, 0,
               "Set Metadata[" + value + "] for metadata type [SM_MDT_VOLUME_SIZE] for volume[" +
                   device.volume + "], file server[" + device.entry.sArrayName + "].");
    }
    SetOffNoI2P(call.util, item, ontap, volumeArgument, device.volume, kPrepareTag);
    return DeviceOutcome::Continue;
}

/*
 * Prepares one device for its snapshot: finds the file server, volume and path behind it, connects
 * to the array, forms the snapshot name and stores the location in the item's metadata. The steps
 * run in a fixed order, each filling fields of one PreparedDevice that later steps read, and a
 * step that fails ends the device. Product clones leave this path early with a location taken from
 * their source. Findings that concern the whole job, such as the clone flag, the ONTAP version and
 * the two array switches, go into the shared call state.
 */
#include "snapshot/backup/PrepareDevice.h"

#include "array/ArrayNaming.h"
#include "array/ArrayRegistration.h"
#include "array/CredentialLookup.h"
#include "host/HostVocabulary.h"
#include "host/ItemFlags.h"
#include "host/ItemReaders.h"
#include "host/SettingsReaders.h"
#include "identify/FileServer.h"
#include "identify/SnapLocation.h"
#include "snapshot/ArrayErrorMap.h"
#include "snapshot/BufferedReads.h"
#include "snapshot/SnapNames.h"

#include <cinttypes>
#include <cstdio>

namespace {

const std::string kTag = kPrepareTag;
const char *const kScheduleConfig = "SMCONFIG_NAME_TURN_OFF_SNAPSHOT_SCHEDULE";
const char *const kAutodeleteConfig = "SMCONFIG_NAME_TURN_OFF_SNAPSHOT_AUTODELETE_OPTION";

void Report(KDSO::SnapInfo *item, int level, const std::string &text) {
    item->ReportMessage(level, text.c_str());
}

void Log(KDSO::SnapInfo *item, int level, const std::string &text) {
    // The text is passed as an argument behind %s, so a percent sign in a device name or an array
    // message is not read as a format.
    item->LogMessage(level, kTag.c_str(), "%s", text.c_str());
}

// The host's id of the snapshot request cannot be read: no snapshot name can be formed.
void ReportSnapUuidUnreadable(const PreparedDevice &device) {
    ReportFailure(device.item, HOST_ERR_SNAPSHOT_FAILED,
                  kTag + ": Error:Unable to get the SnapUUID for device [" + device.device + "].");
}

// Steps 1 and 2: the item's start state and its source device.
bool StartDevice(PrepareCallState &call, PreparedDevice &device) {
    KDSO::SnapInfo *item = device.item;
    device.entry.Clear();
    // The item starts as failed, so a step that returns early does not have to set the status. It
    // changes once the location has been stored.
    item->SetStatus(KDSO::SNAP_STATUS_PREPARE_FAILED);
    item->SetSnapGroupId(0);
    // This flag describes one device although it lives in the call state. Left set by an earlier
    // replication destination, it would make GetSnapName keep the name field of this device
    // instead of building a new one.
    call.lrep = false;
    // Unlike lrep, this flag is not cleared per device: one product clone marks the whole job, and
    // the busy-snapshot check of the volume phase then ends early.
    if (item->IsOptionSet(SNAP_OPT_PRODUCT_CLONE))
        call.cloneJob = true;
    if (GetSnapInfoData(item, NASNAPINFO_SOURCE_DEVICE, device.device))
        return true;
    LogFailure(item, HOST_ERR_SNAPSHOT_FAILED, "Error:Unable to get the src device to be prepared");
    return false;
}

// Step 3: a replication destination takes its location from its own snapshot UUID.
bool LocateReplicationDestination(PrepareCallState &call, PreparedDevice &device) {
    KDSO::SnapInfo *item = device.item;
    Log(item, 1, "Preparing a LREP device");
    // One read fills the array entry, volume, snapshot name and path. The name survives the later
    // naming step, because GetSnapName leaves a name that is not empty alone when lrep is set.
    if (!GetVolumeAndFilerInfoFromSnap(call.jobId, call.util, item, device.entry, device.volume,
                                       device.snapName, device.path, &call.arrayCache, false)) {
        ReportFailure(item, HOST_ERR_STORAGE_LAYOUT,
                      kTag + ": Error:This seems to be a LREP destination snap but the snap  UUID "
                             "seems to be missing. Unable to get the filer and volume "
                             "information from the clone information");
        return false;
    }
    device.fileServer = device.entry.sArrayName;
    // The name from the array entry is the starting value. With this option the name saved in the
    // metadata is read into the same field, which FindArrayEntry uses to look the array up; the
    // connection still goes by the entry's own name.
    if (item->IsOptionSet(SNAP_OPT_LREP_INQ_NAME_FROM_METADATA))
        GetSnapMetadata(item, SM_MDT_SNAP_PRI_FILER_SCSI_INQ_NAME, device.fileServer);
    call.lrep = true;
    return true;
}

// Step 4: identification.
bool Identify(PrepareCallState &call, PreparedDevice &device) {
    KDSO::SnapInfo *item = device.item;
    if (!DetermineFileServer(device.device, call.util, true, device.fileServer, device.path,
                             device.volume, device.type, item, &call.arrayCache)) {
        // A code the item already carries is kept, since it may say more exactly what went wrong
        // than this general text.
        if (item->GetErrorCode() == 0) {
            const std::string text =
                "[" + device.device +
                "] is not a NetApp device OR the NetApp filer credentials haven't been entered "
                "OR the NetApp filer credential have been entered incorrectly. Please check the "
                "subclient content/NetApp filer credentials.";
            Report(item, 1, text);
            item->SetErrorCode(HOST_ERR_NOT_NETAPP_DEVICE, text.c_str());
        }
        return false;
    }
    item->LogMessage(1, kTag.c_str(), "[%s] is a NetApp device", device.device.c_str());
    return true;
}

// Step 5: a clone the product made is snapped under a new name at its source's location.
DeviceOutcome PrepareProductClone(PrepareCallState &call, PreparedDevice &device) {
    KDSO::SnapInfo *item = device.item;
    Report(item, 2, "Preparing a clone for the snapshot operation.");
    call.cloneJob = true;
    _NAArrayNameAndCreds source;
    // The source's place goes into separate variables, so device.path still holds the clone's own
    // path when the two locations are built. The old name is only a by-product of the read and is
    // not used again.
    std::string sourceVolume, oldName, sourcePath;
    if (!GetVolumeAndFilerInfoFromSnap(call.jobId, call.util, item, source, sourceVolume, oldName,
                                       sourcePath, &call.arrayCache, false)) {
        ReportFailure(item, HOST_ERR_STORAGE_LAYOUT,
                      kTag + ": Error:This seems to be a snap of a clone but the snap  UUID seems "
                             "to be missing. Unable to get the filer and volume information "
                             "from the clone information");
        return DeviceOutcome::Failed;
    }
    std::string snapUUID;
    if (!ReadItemTextInto(call.buffer, item, &KDSO::SnapInfo::GetSnapUUID, snapUUID)) {
        ReportSnapUuidUnreadable(device);
        return DeviceOutcome::Failed;
    }
    std::string newName;
    // With a count of 1 the base stays whole: abc_7 and a start time of 100 give abc_7_100. The
    // result needs no test, because GetSnapName refuses only for replication.
    GetSnapName(snapUUID, call.startTime, 1, newName, false);
    // The two locations differ only in their path. With array fs1, volume v1, name u_100, clone
    // path /c and source path /s, the clone gets fs1|v1|u_100|/c and the source gets
    // fs1|v1|u_100|/s.
    const std::string cloneLocation =
        SnapLocationText(source.sArrayName, sourceVolume, newName, device.path);
    Report(item, 1,
           kTag + ": Setting Metadata [" + cloneLocation + "] for clone device [" + device.device +
               "]");
    item->SetSnapMetadata(SM_MDT_CLONE_SNAP_UUID, cloneLocation.c_str());
    const std::string location =
        SnapLocationText(source.sArrayName, sourceVolume, newName, sourcePath);
    Report(item, 1,
           kTag + ": Resetting snap name in Metadata [" + location + "] for source device [" +
               device.device + "]");
    item->SetSnapMetadata(SM_MDT_SNAP_UUID, location.c_str());
    item->SetSnapName(newName.c_str());
    item->SetStatus(KDSO::SNAP_STATUS_PREPARED);
    // The device is finished at this point: the steps that connect to the array and read its
    // switches are not run for it.
    return DeviceOutcome::Prepared;
}

// Steps 7 and 8: the device's array entry, registering the file server when the host knows
// none, and its credentials.
bool FindArrayEntry(PrepareCallState &call, PreparedDevice &device) {
    KDSO::SnapInfo *item = device.item;
    // A file server the host does not know is not final yet. The item gets its error first, then
    // registration is tried, and if that succeeds the credential lookup below still decides the
    // outcome.
    if (!SetArrayInfo(item, device.fileServer, call.util, call.jobId)) {
        ReportFailure(item, HOST_ERR_ARRAY_CREDENTIALS,
                      kTag + ": Error:Unable to set the login credentials for array [" +
                          device.fileServer +
                          "]. If the sub client contents are LUNs which is from a "
                          "vfiler/vserver, the corresponding \t\t\tvfiler/vserver would be added "
                          "automatically else please make sure the array information has been "
                          "entered for device [" +
                          device.device + "] in the DB using array management.");
        // Set before the attempt, so it also records a registration that fails.
        call.registrationAttempted = true;
        if (!MakeArrayManagementEntry(call.jobId, device.fileServer, item, call.util)) {
            ReportFailure(item, HOST_ERR_ARRAY_CREDENTIALS,
                          kTag + ": Error:Unable to add the array [" + device.fileServer +
                              "] in array management");
            return false;
        }
    }
    if (GetArrayNameAndCredentials(call.jobId, call.util, item, device.entry, &call.arrayCache))
        return true;
    // A code set by the lookup stands, and so does the one left above when the first SetArrayInfo
    // failed; only an item without a code gets this text.
    if (item->GetErrorCode() == 0)
        ReportFailure(item, HOST_ERR_ARRAY_CREDENTIALS,
                      kTag + ": Error:Unable to set the login credentials for array [" +
                          device.fileServer +
                          "]. Please make sure array information has been "
                          "entered for device [" +
                          device.device + "] in the DB using array management.");
    return false;
}

// Step 10: the connection, its type and, on cluster mode, the ONTAP version.
ManageONTAP *Connect(PrepareCallState &call, PreparedDevice &device) {
    KDSO::SnapInfo *item = device.item;
    ManageONTAP *ontap = call.connections.GetOntapConnectionObject(device.entry.sArrayName, item, 0,
                                                                   MONTAP_CONNECT_HTTP);
    if (!ontap || ontap->OpenConnection() != 1) {
        std::uint32_t code = 0;
        std::string text;
        if (ontap) {
            LastArrayError(*ontap, code, text);
        } else {
            // No credentials for the array: no connect was even tried.
            text = "No login credentials for file server [" + device.entry.sArrayName + "]";
            MontapErrToMM(MO_ERR_CONNECTION, code, text);
        }
        LogFailure(item, static_cast<int>(code), "Connection failed. Error[" + text + "]");
        return nullptr;
    }
    // Stores the type the connection object reports, which need not be the HTTP constant passed in
    // above.
    item->SetSnapMetadata2(SM_MDT_CONNECT_TYPE, ConnectTypeText(ontap->GetConnectType()));
    if (!ontap->IsCluster())
        return ontap;
    // A value above zero skips the version check altogether. The version is then not read, and the
    // call state keeps the numbers it had.
    int allowOlder = 0;
    if (GetRegInt(nullptr, "nAllowNetappCmodeSnapPriorTo8.2", &allowOlder) && allowOlder > 0)
        return ontap;
    int major = 0, minor = 0, micro = 0;
    if (ontap->GetFileServerVersion(major, minor, micro, false) != 1) {
        // An unread version says nothing of the array's age: the array's own error stands.
        std::uint32_t code = 0;
        std::string text;
        LastArrayError(*ontap, code, text);
        LogFailure(item, static_cast<int>(code),
                   "Unable to read the ONTAP version of file server [" + device.entry.sArrayName +
                       "]. Error[" + text + "]");
        return nullptr;
    }
    call.ontapMajor = major;
    call.ontapMinor = minor;
    // The minor number matters only for major version 8: 8.1 is refused, while 8.2 and 9.0 pass.
    if (major < 8 || (major == 8 && minor < 2)) {
        // An unsupported array is a layout the job cannot have: the item says so with a code.
        LogFailure(item, HOST_ERR_STORAGE_LAYOUT,
                   "Snap backup for NetApp cluster mode is supported only for Ontap version 8.2 "
                   "and later.");
        return nullptr;
    }
    item->LogMessage(0, kTag.c_str(), "Snap backup supported on cluster-mode file server:[%s]",
                     device.entry.sArrayName.c_str());
    return ontap;
}

// Step 12: the location data of the device's type.
DeviceOutcome PrepareByType(PrepareCallState &call, PreparedDevice &device, ManageONTAP &ontap) {
    // Continue from a type step means that the location still has to be recorded by the caller.
    // Any other outcome is final for the device, and RecordLocation is not run after it.
    if (device.type == "nfs")
        return PrepareNfsExport(call, device, ontap);
    if (device.type == "unc")
        return PrepareCifsShare(call, device, ontap);
    if (device.type == "native_netapp")
        return PrepareNativePath(call, device, ontap);
    // Other types need no step of their own: the volume and path found so far are recorded as they
    // are.
    return DeviceOutcome::Continue;
}

// Steps 13 and 14: the metadata every prepared device carries.
void RecordLocation(PreparedDevice &device) {
    KDSO::SnapInfo *item = device.item;
    const std::string location =
        SnapLocationText(device.entry.sArrayName, device.volume, device.snapName, device.path);
    Report(item, 1,
           kTag + ": Setting Metadata [" + location +
               "] for metadata type[SM_MDT_SNAP_UUID] for device [" + device.device + "]");
    item->SetSnapMetadata(SM_MDT_SNAP_UUID, location.c_str());
    Report(item, 1,
           kTag + ": Setting Metadata [" + device.fileServer +
               "] for metadata type[SM_MDT_SNAP_PRI_FILER_SCSI_INQ_NAME] for device [" +
               device.device + "]");
    // This is the name the array was looked up by, which can differ from the entry's name inside
    // the location text. LocateReplicationDestination reads the same metadata type when its option
    // is set.
    item->SetSnapMetadata(SM_MDT_SNAP_PRI_FILER_SCSI_INQ_NAME, device.fileServer.c_str());
    // The status changes only after both metadata values have been handed to the item.
    item->SetStatus(KDSO::SNAP_STATUS_PREPARED);
    item->SetSnapName(device.snapName.c_str());
}

// Step 15: one per-array switch; the last device that finds it decides.
void ReadSwitch(const PreparedDevice &device, KDSO::SnapInfo *firstItem, const char *name,
                bool &on) {
    // The setting is read for the device's own item, but the messages go to the first item of the
    // job.
    int value = 0;
    if (ReadArrayConfig(device.item, name, value)) {
        on = value > 0;
        firstItem->LogMessage(0, kTag.c_str(), "Filer Config:[%s]-[%s]", name,
                              on ? "SET" : "NOT SET");
    } else {
        // The switch keeps its value when the read fails, so a device without the setting does not
        // undo what an earlier one decided.
        firstItem->LogMessage(2, kTag.c_str(), "Warn:Failed to get Filer Config[%s] for array[%s]",
                              name, device.entry.sArrayName.c_str());
    }
}

// The steps of the device phase for one device.
DeviceOutcome PrepareDeviceSteps(PrepareCallState &call, PreparedDevice &device,
                                 KDSO::SnapInfo *firstItem) {
    KDSO::SnapInfo *item = device.item;
    if (!StartDevice(call, device))
        return DeviceOutcome::Failed;
    // A replication destination skips identification, and with it the product clone path, even
    // when its clone option is set.
    if (item->IsOptionSet(SNAP_OPT_LREP_DESTINATION)) {
        if (!LocateReplicationDestination(call, device))
            return DeviceOutcome::Failed;
    } else {
        if (!Identify(call, device))
            return DeviceOutcome::Failed;
        // Comes after Identify because the clone's location is built with the path found there.
        if (item->IsOptionSet(SNAP_OPT_PRODUCT_CLONE))
            return PrepareProductClone(call, device);
    }
    // Runs before FindArrayEntry, so a refused clone volume does not cause its file server to be
    // registered with the host.
    const DeviceOutcome cloneVolume = CheckProductCloneVolume(device);
    if (cloneVolume != DeviceOutcome::Continue)
        return cloneVolume;
    if (!FindArrayEntry(call, device))
        return DeviceOutcome::Failed;
    // Read ahead of the connection, so a device that cannot be named ends here without opening
    // one.
    if (!GetSnapInfoData(item, NASNAPINFO_SNAP_UUID, device.snapUUID)) {
        ReportSnapUuidUnreadable(device);
        return DeviceOutcome::Failed;
    }
    ManageONTAP *ontap = Connect(call, device);
    if (!ontap)
        return DeviceOutcome::Failed;
    // The type steps below receive the device with its name already set. For a replication
    // destination, lrep keeps the name read from its own snapshot.
    GetSnapName(device.snapUUID, call.startTime, 1, device.snapName, call.lrep);
    const DeviceOutcome located = PrepareByType(call, device, *ontap);
    if (located != DeviceOutcome::Continue)
        return located;
    RecordLocation(device);
    // Devices that failed, were skipped or were finished by an earlier step have returned by now
    // and have no say in the two switches.
    ReadSwitch(device, firstItem, kScheduleConfig, call.turnOffSchedule);
    ReadSwitch(device, firstItem, kAutodeleteConfig, call.turnOffAutodelete);
    return DeviceOutcome::Prepared;
}

} // namespace

// ReportMessage takes no tag, so callers in this file put kTag at the front of the text.
// LogFailure passes the tag separately and expects text without it. Both store the code and the
// text in the item.
void ReportFailure(KDSO::SnapInfo *item, int code, const std::string &text) {
    Report(item, 2, text);
    item->SetErrorCode(code, text.c_str());
}

void LogFailure(KDSO::SnapInfo *item, int code, const std::string &text) {
    Log(item, 2, text);
    item->SetErrorCode(code, text.c_str());
}

// Turns the array's error number into a host code, with the text that goes with it. Call it before
// using the connection again, since it asks for the last error.
void LastArrayError(ManageONTAP &ontap, std::uint32_t &code, std::string &text) {
    const int error = ontap.GetLastError(text);
    MontapErrToMM(static_cast<std::uint32_t>(error), code, text);
}

DeviceOutcome CheckProductCloneVolume(PreparedDevice &device) {
    // The volume name alone decides, and the mark may stand anywhere in it: v1_KDclone_3 counts as
    // a clone volume.
    if (device.volume.find("_KDclone") == std::string::npos)
        return DeviceOutcome::Continue;
    KDSO::SnapInfo *item = device.item;
    const std::string refusal = kTag + ": Error: NetApp volume  [" + device.volume +
                                "] is a clone volume created by Orvanta. Clones created by "
                                "Orvanta are temporary and are not supported for Keelwarden "
                                "operation.";
    // The refusal is reported even when the setting below lets the volume through; in that case it
    // remains a message and no error code is set.
    Report(item, 2, refusal);
    // Starts at 0, which refuses; a value of 1 or more lets the clone volume take part.
    int allowClones = 0;
    GetRegInt(nullptr, "nNetAppSnapAllowOrvantaClones", &allowClones);
    if (allowClones >= 1) {
        Report(item, 2,
               "RegKey to allow Orvanta Clones to be part of Keelwarden operation is set. ");
        return DeviceOutcome::Continue;
    }
    // Skipped or failed, the device is not prepared and carries the refusal as its reason.
    item->SetErrorCode(HOST_ERR_STORAGE_LAYOUT, refusal.c_str());
    // The item carries the same code and text either way. Only the outcome differs, and
    // PrepareDeviceSteps hands it up unchanged.
    if (IsSnapActionFlagSet(item, SNAP_ACTION_PARTIAL_PREPARE_SUCCESS)) {
        Report(item, 2, "Prepare failed for volume, continue as partial success flag is set");
        return DeviceOutcome::Skipped;
    }
    return DeviceOutcome::Failed;
}

DeviceOutcome PrepareDevice(PrepareCallState &call, KDSO::SnapInfo *item, KDSO::SnapInfo *firstItem,
                            std::string &sourceDevice) {
    // Lives for this one device only; whatever must outlast it is written to the item or to the
    // call state.
    PreparedDevice device;
    device.item = item;
    const DeviceOutcome outcome = PrepareDeviceSteps(call, device, firstItem);
    // Copied out on failure as well, so the caller gets whatever source device had been read by
    // then.
    sourceDevice = device.device;
    return outcome;
}

// ---- stored values

const char *ConnectTypeText(montapConnectType type) {
    switch (type) {
    case MONTAP_CONNECT_RPC:
        return "MONTAP_CONNECT_RPC";
    case MONTAP_CONNECT_HTTPS:
        return "MONTAP_CONNECT_HTTPS";
    // Any type other than RPC and HTTPS is written as HTTP.
    default:
        return "MONTAP_CONNECT_HTTP";
    }
}

std::string VolumeSizeText(const VolumeInfo_t &volume) {
    char text[1024];
    // Total size comes first, then used size: 100 and 40 give 100|40. Two 64-bit numbers take at
    // most 20 digits each, so the text stays far below the buffer's size.
    std::snprintf(text, sizeof text, "%" PRIu64 "|%" PRIu64, volume.llTotalSize, volume.llUsedSize);
    return text;
}

std::string SnapLocationText(const std::string &arrayName, const std::string &volume,
                             const std::string &snapName, const std::string &path) {
    // The order of the four parts is fixed, and an empty part still keeps its bar: array fs1,
    // volume v1, no name and path /d give fs1|v1||/d.
    return arrayName + "|" + volume + "|" + snapName + "|" + path;
}

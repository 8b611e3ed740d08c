// GetDFMInfoFromSnap2 and GetDFMInfoFromSnap: the location of an OCUM/DFM-protected
// snapshot, read from the item's metadata.
#include "identify/DfmSnapLocation.h"

#include "array/CredentialLookup.h"
#include "host/HostGetter.h"
#include "host/HostVocabulary.h"
#include "host/ItemReaders.h"
#include "identify/SnapLocation.h"

#include <cstdio>
#include <cstdlib>

namespace {

const char *const kTag = "GetDFMInfoFromSnap_II";

// The outputs and the working values of one reading.
struct DfmReading {
    KDUint64 jobId;
    KDSO::SnapInfo *item;
    KDSO::KDOSUtil *util;
    NAArrayInfoCache *cache;
    // The references bind the caller's own output variables, so each helper writes straight into
    // them. Nothing is copied back at the end, and a reading that fails halfway leaves what it had
    // already filled in.
    std::vector<std::int32_t> &backupInstanceIds;
    std::string &dataSetId;
    std::string &storageServiceId;
    std::string &storageServiceNodeId;
    _NAArrayNameAndCreds &dfmServerCreds;
    _NAArrayNameAndCreds &secondaryCreds;
    _NAArrayNameAndCreds &primaryCreds;
    std::string &secondaryVolume;
    std::string &secondarySnapName;
    std::string &secondaryPath;
    std::string &primaryVolume;
    std::string &primarySnapName;
    std::string &primaryPath;
    bool &isSecondary;
    // The source device name, used only in log lines and error messages.
    std::string device;

    // Removes values left from an earlier call. isSecondary is not touched here, so whoever calls
    // this must set it.
    void ClearOutputs() {
        backupInstanceIds.clear();
        // Pointers are listed because a list of strings would hold copies, and clearing those
        // would leave the outputs as they were.
        for (std::string *text :
             {&dataSetId, &storageServiceId, &storageServiceNodeId, &secondaryVolume,
              &secondarySnapName, &secondaryPath, &primaryVolume, &primarySnapName, &primaryPath})
            text->clear();
        dfmServerCreds.Clear();
        secondaryCreds.Clear();
        primaryCreds.Clear();
    }
};

// A metadata value that is present and not empty.
bool ReadValue(DfmReading &reading, std::int16_t type, std::string &value) {
    // Cleared first, so that an old value cannot pass the emptiness test.
    value.clear();
    return GetSnapMetadata(reading.item, type, value) && !value.empty();
}

// The array-information failure of the item's own entry: reported with 62005 unless the item
// already carries a code.
void ReportMissingItemEntry(DfmReading &reading) {
    // A code already on the item stands, and then no message is added either.
    if (reading.item->GetErrorCode() != 0)
        return;
    const std::string message = std::string(kTag) +
                                ": Error:Unable to get the array information for device:[" +
                                reading.device + "]";
    reading.item->ReportMessage(2, message.c_str());
    reading.item->SetErrorCode(HOST_ERR_ARRAY_CREDENTIALS, message.c_str());
}

// Appends the ids of two metadata lists, the plain one first. GetDFMInfoFromSnap returns the front
// element, so this order decides which id its callers get.
void CollectBackupInstanceIds(DfmReading &reading) {
    std::vector<std::string> parts;
    GetSnapMetadataEx(reading.item, SM_MDT_EXT_BACKUP_INSTANCE, parts);
    for (const std::string &part : parts) {
        // atoi gives 0 for text without a leading number, so the test below drops such parts
        // together with zero and negative ids.
        const int id = std::atoi(part.c_str());
        if (id <= 0)
            continue;
        reading.item->LogMessage(1, kTag, "SM_MDT_EXT_BACKUP_INSTANCE: [%d]", id);
        reading.backupInstanceIds.push_back(id);
    }
    // Emptied so that no entry of the first list can be read again as one of the second.
    parts.clear();
    GetSnapMetadataEx(reading.item, SM_MDT_EXT_BACKUP_INSTANCE_LREP_SEC, parts);
    for (const std::string &part : parts) {
        int id = 0;
        int dataSet = 0;
        // Entries have the form id|dataset. "57|12" gives id 57 and data set 12; "57" alone still
        // counts, with data set 0; text without a leading number, or an empty part, converts
        // nothing and is skipped. The data set is only logged.
        if (std::sscanf(part.c_str(), "%d|%d", &id, &dataSet) < 1)
            continue;
        reading.item->LogMessage(
            1, kTag, "SM_MDT_EXT_BACKUP_INSTANCE_LREP_SEC for device:[%s] is [%d], datasetid:[%d]",
            reading.device.c_str(), id, dataSet);
        reading.backupInstanceIds.push_back(id);
    }
}

// One of the dataset and storage-service ids; a missing one is only logged.
void ReadServerId(DfmReading &reading, std::int16_t type, std::string &value, const char *name,
                  const char *missingText) {
    // The value is read straight into the caller's output. missingText serves as the format
    // string, so it must contain exactly one %s, for the device.
    if (ReadValue(reading, type, value))
        reading.item->LogMessage(1, kTag, "%s : [%s]", name, value.c_str());
    else
        reading.item->LogMessage(0, kTag, missingText, reading.device.c_str());
}

void ReadServerIds(DfmReading &reading) {
    ReadServerId(reading, SM_MDT_DFM_DATASET_ID, reading.dataSetId, "SM_MDT_DFM_DATASET_ID",
                 "Error:Unable to get the dataset for device :[%s].");
    ReadServerId(reading, SM_MDT_DFM_STORAGE_SERVICE_ID, reading.storageServiceId,
                 "SM_MDT_DFM_STORAGE_SERVICE_ID",
                 "Error:Unable to get the storage service ID for device :[%s]. This can be "
                 "ignored for OnCommand 5.x.");
    ReadServerId(reading, SM_MDT_DFM_STORAGE_SERVICE_NODE_ID, reading.storageServiceNodeId,
                 "SM_MDT_DFM_STORAGE_SERVICE_NODE_ID",
                 "Error:Unable to get the storage service node ID for device :[%s]. This can "
                 "be ignored for OnCommand 5.x.");
}

// The server's entry by its control-host id; false only when the id has no entry.
bool ReadServerCredentials(DfmReading &reading) {
    std::string idText;
    // A snapshot without this id is accepted: dfmServerCreds stays cleared and the reading goes
    // on. Only an id that is present but cannot be resolved stops it.
    if (!ReadValue(reading, SM_MDT_DFM_CONTROL_HOST_ID, idText)) {
        reading.item->LogMessage(0, kTag,
                                 "Error:Unable to get the DFM Control Host ID for device :[%s]",
                                 reading.device.c_str());
        return true;
    }
    const int id = std::atoi(idText.c_str());
    reading.item->LogMessage(1, kTag, "SM_MDT_DFM_CONTROL_HOST_ID : [%d]", id);
    if (!GetArrayNameAndCredentialsByControlHostId(reading.jobId, reading.util, id,
                                                   reading.dfmServerCreds, reading.cache)) {
        // Quotes the id as stored rather than the converted number, so text that atoi turned into
        // 0 can be recognised in the message.
        const std::string message = "Failed to get array info for ControlHost:[" + idText + "].";
        reading.item->ReportMessage(2, message.c_str());
        return false;
    }
    reading.item->LogMessage(2, kTag, "DFM Server Name [%s]",
                             reading.dfmServerCreds.sArrayName.c_str());
    return true;
}

// The location on the secondary copy; false only when the item's own entry is missing.
bool ReadSecondaryLocation(DfmReading &reading) {
    std::string copyUuid;
    // Without a copy UUID the secondary outputs stay empty and isSecondary keeps the value taken
    // from the item's options.
    if (!ReadValue(reading, SM_MDT_COPY_UUID, copyUuid)) {
        reading.item->LogMessage(0, kTag, "Error:Unable to get the copy uuid for device :[%s]",
                                 reading.device.c_str());
        return true;
    }
    reading.item->LogMessage(1, kTag, "SM_MDT_COPY_UUID : [%s]", copyUuid.c_str());
    reading.item->LogMessage(1, kTag, "%s", "This snapshot is on secondary copy.");
    std::string fileServer;
    // Splits the UUID into its parts. The file server part is not used further, because
    // secondaryCreds are filled from the item's own entry below.
    ParseUniqueId(reading.jobId, copyUuid.c_str(), fileServer, reading.secondaryVolume,
                  reading.secondarySnapName, reading.secondaryPath);
    // The metadata can raise the flag that the options left unset, but nothing here lowers it.
    // ReadPrimaryCredentials depends on the final value, so this step has to run before it.
    if (!reading.isSecondary) {
        reading.item->LogMessage(1, kTag, "%s",
                                 "Treating the snapshot as secondary based on snap metadata.");
        reading.isSecondary = true;
    }
    if (GetArrayNameAndCredentials(reading.jobId, reading.util, reading.item,
                                   reading.secondaryCreds, reading.cache))
        return true;
    ReportMissingItemEntry(reading);
    return false;
}

// The primary array's entry: by its control-host id, else by the snapshot UUID's array name
// (secondary snapshot), else the item's own entry (primary snapshot).
bool ReadPrimaryCredentials(DfmReading &reading) {
    std::string idText;
    // A stored id settles the route: if its lookup fails, neither the array name nor the item's
    // entry is tried instead.
    const bool byId = ReadValue(reading, SM_MDT_PRIMARY_CONTROL_HOST_ID, idText);
    bool found = false;
    if (byId) {
        const int id = std::atoi(idText.c_str());
        reading.item->LogMessage(1, kTag, "SM_MDT_PRIMARY_CONTROL_HOST_ID : [%d]", id);
        found = GetArrayNameAndCredentialsByControlHostId(reading.jobId, reading.util, id,
                                                          reading.primaryCreds, reading.cache);
    } else {
        reading.item->LogMessage(0, kTag,
                                 "Error:Unable to get the primary Control Host ID for device :[%s]",
                                 reading.device.c_str());
        // Copied because primaryCreds is also the output of the lookup, which could otherwise
        // overwrite its own search key. The name was put there by ParseUniqueId in ReadLocation,
        // so that call must come first.
        const std::string arrayName = reading.primaryCreds.sArrayName;
        // For a secondary snapshot the item's own entry is the one used for the secondary array,
        // so the primary array has to be found by name.
        found =
            reading.isSecondary
                ? GetArrayNameAndCredentialsById(reading.jobId, reading.util, arrayName,
                                                 reading.primaryCreds, reading.cache, reading.item)
                : GetArrayNameAndCredentials(reading.jobId, reading.util, reading.item,
                                             reading.primaryCreds, reading.cache);
    }
    // A secondary snapshot can do without the primary array's entry, so a failed lookup ends in
    // success there. Callers cannot take a true result as proof that primaryCreds is complete.
    if (found || reading.isSecondary)
        return true;
    // The lookup by id is not given the item and so cannot have put a code on it; the code is set
    // here outright. The lookup that does receive the item goes through ReportMissingItemEntry,
    // which respects an existing code.
    if (byId) {
        const std::string message = std::string(kTag) +
                                    ": Error:Unable to get the array information for device:[" +
                                    reading.device + "]";
        reading.item->ReportMessage(2, message.c_str());
        reading.item->SetErrorCode(HOST_ERR_ARRAY_CREDENTIALS, message.c_str());
    } else {
        ReportMissingItemEntry(reading);
    }
    return false;
}

// Runs the steps in the order they depend on each other: clear the outputs, take the flag from the
// options, read the device name that the messages quote, then resolve the server, the secondary
// and the primary. A false result can leave some outputs filled.
bool ReadLocation(DfmReading &reading) {
    reading.ClearOutputs();
    reading.isSecondary = (reading.item->GetOptions() & SNAP_OPTIONS_SECONDARY_COPY) != 0;
    if (reading.isSecondary)
        reading.item->LogMessage(1, kTag, "%s", "This is secondary snapshot.");
    // Fails only when the device cannot be read; an empty name is accepted and logged as EMPTY.
    if (!ReadItemText(reading.item, &KDSO::SnapInfo::GetSourceDevice, reading.device)) {
        const std::string message = std::string(kTag) + ": Error:Unable to get the source device.";
        reading.item->ReportMessage(2, message.c_str());
        return false;
    }
    reading.item->LogMessage(1, kTag, "Snap device [%s]",
                             reading.device.empty() ? "EMPTY" : reading.device.c_str());
    CollectBackupInstanceIds(reading);
    ReadServerIds(reading);
    // The server comes first, and its failure skips the secondary location altogether.
    if (!ReadServerCredentials(reading) || !ReadSecondaryLocation(reading))
        return false;

    std::string snapUuid;
    // Unlike the copy UUID this one is required, since the primary volume, snapshot name and path
    // come from nowhere else.
    if (!ReadValue(reading, SM_MDT_SNAP_UUID, snapUuid)) {
        reading.item->LogMessage(2, kTag,
                                 "Error:Unable to get the snapUUID for device :[%s]. This metadata "
                                 "should be present for both primary and secondary snaps.",
                                 reading.device.c_str());
        return false;
    }
    reading.item->LogMessage(1, kTag, "SM_MDT_SNAP_UUID : [%s]", snapUuid.c_str());
    // The array name goes into primaryCreds as the search key for the case without a primary
    // control-host id.
    ParseUniqueId(reading.jobId, snapUuid.c_str(), reading.primaryCreds.sArrayName,
                  reading.primaryVolume, reading.primarySnapName, reading.primaryPath);
    return ReadPrimaryCredentials(reading);
}

} // namespace

bool GetDFMInfoFromSnap2(KDUint64 jobId, KDSO::SnapInfo *item, KDSO::KDOSUtil *util,
                         std::vector<std::int32_t> &backupInstanceIds, std::string &dataSetId,
                         std::string &storageServiceId, std::string &storageServiceNodeId,
                         _NAArrayNameAndCreds &dfmServerCreds, _NAArrayNameAndCreds &secondaryCreds,
                         _NAArrayNameAndCreds &primaryCreds, std::string &secondaryVolume,
                         std::string &secondarySnapName, std::string &secondaryPath,
                         std::string &primaryVolume, std::string &primarySnapName,
                         std::string &primaryPath, bool &isSecondary,
                         NAArrayInfoCache *arrayCache) {
    // The values are matched to the members by position, so this list must follow the declaration
    // order of DfmReading. Many neighbours are string references, and swapping two of them would
    // compile and silently exchange outputs. The last value is the still empty device name.
    DfmReading reading{jobId,
                       item,
                       util,
                       arrayCache,
                       backupInstanceIds,
                       dataSetId,
                       storageServiceId,
                       storageServiceNodeId,
                       dfmServerCreds,
                       secondaryCreds,
                       primaryCreds,
                       secondaryVolume,
                       secondarySnapName,
                       secondaryPath,
                       primaryVolume,
                       primarySnapName,
                       primaryPath,
                       isSecondary,
                       std::string()};
    // Tested after the reading is built, because ClearOutputs needs its references; building it
    // merely stores the pointer. A null item thus still gives cleared outputs and a false flag.
    if (!item) {
        reading.ClearOutputs();
        isSecondary = false;
        return false;
    }
    return ReadLocation(reading);
}

bool GetDFMInfoFromSnap(KDUint64 jobId, KDSO::SnapInfo *item, KDSO::KDOSUtil *util,
                        std::int32_t &backupInstanceId, std::string &dataSetId,
                        std::string &storageServiceId, std::string &storageServiceNodeId,
                        _NAArrayNameAndCreds &dfmServerCreds, _NAArrayNameAndCreds &secondaryCreds,
                        _NAArrayNameAndCreds &primaryCreds, std::string &secondaryVolume,
                        std::string &secondarySnapName, std::string &secondaryPath,
                        std::string &primaryVolume, std::string &primarySnapName,
                        std::string &primaryPath, bool &isSecondary, NAArrayInfoCache *arrayCache) {
    // Stays -1 when the snapshot carries no usable backup instance id.
    backupInstanceId = -1;
    std::vector<std::int32_t> ids;
    const bool read = GetDFMInfoFromSnap2(
        jobId, item, util, ids, dataSetId, storageServiceId, storageServiceNodeId, dfmServerCreds,
        secondaryCreds, primaryCreds, secondaryVolume, secondarySnapName, secondaryPath,
        primaryVolume, primarySnapName, primaryPath, isSecondary, arrayCache);
    // Done whatever the result, because the ids are collected before the steps that can fail on
    // credentials or UUIDs. With ids 57 and 60 the caller gets 57, even if read is false.
    if (!ids.empty())
        backupInstanceId = ids.front();
    return read;
}

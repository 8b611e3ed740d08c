/*
 * Refines one name in place, from the array name through the stored metadata and a choice made
 * over the ONTAP connection to the settings override. A step that finds nothing leaves the earlier
 * value standing, so the caller gets a usable fallback. Missing metadata ends the refinement but
 * still counts as success; only a failed cluster interface choice gives false. The metadata reads
 * share one HostBuffer, so each value is copied out before the next read.
 */
#include "identify/MountHost.h"

#include "host/HostGetter.h"
#include "host/SettingsReaders.h"
#include "identify/DataInterfaceChoice.h"

// The extern declaration in the header gives this constant external linkage. Without that include,
// a const at namespace scope would be private to this file and other users of the name would not
// link.
const char *const kPrimaryDataNodeType = "Primary data";

namespace {

const char *const kTag = "GetFilerNameFromScsiInquiry";
const std::uint32_t kOptionSecondaryCopyMount = 0x1000000;
const int kMetadataCopyUuid = 29;
const int kMetadataPrimaryInquiryName = 33;
const int kMetadataSecondaryInquiryName = 34;
const int kOverrideBufferSize = 1024;
const int kOperationMount = 1;

// A metadata value and the warnings logged when it is missing or empty.
struct StoredValue {
    // Narrowed to 16 bits by ReadStored for the host call, so a type must fit std::int16_t; 29, 33
    // and 34 do.
    int type;
    std::string missingWarning;
    std::string emptyWarning;
};

// Reads a value into the buffer that every read of the call shares; false, with the value's
// warning logged, when it is missing or empty.
bool ReadStored(KDSO::SnapInfo *item, HostBuffer &buffer, const StoredValue &stored,
                std::string &value) {
    // The size goes to the host call by address, so it is set back to the full capacity first; a
    // size left by an earlier read must not limit this one.
    buffer.Size() = buffer.Capacity();
    const std::int16_t type16 = static_cast<std::int16_t>(stored.type);
    const bool read = ReadHostText(buffer, [&](char *data, std::int16_t &size) {
        return SnapInfoAnswer(item->GetSnapMetadata(type16, data, &size));
    });
    // A failed read leaves value as it was, while an empty text overwrites it, so callers must go
    // by the return value.
    if (read)
        value = buffer.Text();
    if (read && !value.empty())
        return true;
    item->LogMessage(2, kTag, "%s", (read ? stored.emptyWarning : stored.missingWarning).c_str());
    return false;
}

// The inquiry name stored with a primary snapshot; false when it is missing or empty.
bool PrimaryInquiryName(KDSO::SnapInfo *item, HostBuffer &buffer, std::string &name) {
    const StoredValue stored{
        kMetadataPrimaryInquiryName,
        "Warning:Unable to get metadata SM_MDT_SNAP_PRI_FILER_SCSI_INQ_NAME for device, this "
        "could be a snap created by an older version, ignoring this error",
        "Warning:metadata SM_MDT_SNAP_PRI_FILER_SCSI_INQ_NAME is empty, this could be a snap "
        "created by an older version, ignoring this error"};
    // Read into a local so that name keeps the array name set by GetFilerNameFromScsiInquiry when
    // the metadata gives nothing.
    std::string value;
    if (!ReadStored(item, buffer, stored, value))
        return false;
    name = value;
    item->LogMessage(2, kTag, "Primary Snap:SM_MDT_SNAP_PRI_FILER_SCSI_INQ_NAME:[%s]",
                     name.c_str());
    return true;
}

// The inquiry name of a secondary snapshot (or the array name when it moved); false when
// the copy UUID or the stored name is missing or empty.
bool SecondaryInquiryName(KDSO::SnapInfo *item, HostBuffer &buffer,
                          const _NAArrayNameAndCreds &creds, const std::string &volume, bool moved,
                          std::string &name) {
    const StoredValue copyUuid{
        kMetadataCopyUuid,
        "Warning:Unable to get metadata SM_MDT_COPY_UUID for device, this could be a snap "
        "created by an older version, ignoring this error.",
        "Warning:Volume name [" + volume +
            "] suggests that this is a secondary snapshot but metadata SM_MDT_COPY_UUID for "
            "device seems to be empty, ignoring this error."};
    const StoredValue secondaryName{
        kMetadataSecondaryInquiryName,
        "Warning:Unable to get metadata SM_MDT_SNAP_SEC_FILER_SCSI_INQ_NAME for device, this "
        "could be a snap created by an older version, ignoring this error",
        "Warning:metadata SM_MDT_SNAP_SEC_FILER_SCSI_INQ_NAME is empty, this could be a snap "
        "created by an older version, ignoring this error"};
    std::string value;
    // The copy UUID is only a gate: its text is not used, and the next read overwrites it. It is
    // checked before moved, so a moved snapshot without a copy UUID also gives false.
    if (!ReadStored(item, buffer, copyUuid, value))
        return false;
    // After a move the stored inquiry name is not read at all, and the name comes from the
    // credentials.
    if (moved) {
        name = creds.sArrayName;
        return true;
    }
    if (!ReadStored(item, buffer, secondaryName, value))
        return false;
    name = value;
    return true;
}

// A replica on 7-mode is reached under the system's own name.
void UseSystemName(KDSO::SnapInfo *item, ManageONTAP &ontap, const std::string &nodeType,
                   std::string &name) {
    item->LogMessage(2, kTag,
                     "Is LREP Snap:SM_MDT_SNAP_SEC_FILER_SCSI_INQ_NAME:computed till now[%s]:[%s]",
                     name.c_str(), nodeType.c_str());
    MOSystemInfo info;
    // Neither a failed query nor an empty system name is an error for the mount: the name computed
    // so far stays.
    if (ontap.GetSystemInformation(info)) {
        if (!info.sSystemName.empty()) {
            name = info.sSystemName;
            item->LogMessage(2, kTag, "System name/new scsci inquiry name :[%s]", name.c_str());
        }
        return;
    }
    std::string error;
    ontap.GetLastError(error);
    item->LogMessage(2, kTag,
                     "Unable to get system information. Error:[%s]. Ignoring this error and "
                     "using the scsci inquiry name as computed till now:[%s]",
                     error.c_str(), name.c_str());
}

// The match is exact and case-sensitive; any other text makes ChooseInterface take the LUN branch.
bool IsNasProtocol(const std::string &protocol) {
    return protocol == "nfs" || protocol == "unc";
}

// The interface choice for a secondary snapshot; false when the cluster's choice failed.
bool ChooseInterface(const InterfaceChoiceContext &context, const _NAArrayNameAndCreds &creds,
                     const std::string &volume, const std::string &nodeType, ManageONTAP *ontap,
                     bool lrep, std::string &name) {
    // Without a connection the metadata's name stands, and that counts as success.
    if (!ontap)
        return true;
    if (!ontap->IsConnected())
        ontap->OpenConnection();
    // For nfs and unc, a cluster's interface choice decides the result, while the alias choice on
    // a 7-mode system cannot fail the call. A LUN changes its name only for a replica on 7-mode; a
    // LUN on a cluster keeps the stored inquiry name.
    if (IsNasProtocol(context.protocol)) {
        if (ontap->IsCluster())
            return ChooseClusterDataInterface(context, creds, volume, *ontap, name);
        ChooseFilerAlias(context, *ontap, name);
    } else if (!ontap->IsCluster() && lrep) {
        UseSystemName(context.item, *ontap, nodeType, name);
    }
    return true;
}

void ApplyOverride(KDSO::SnapInfo *item, const std::string &arrayName, std::string &name) {
    // Built from the registered array name, not from the name chosen so far, so an interface
    // choice does not change which setting applies. Array "nas1" reads
    // "nas1_DataIPORHostNameForMount".
    const std::string setting = arrayName + "_DataIPORHostNameForMount";
    char value[kOverrideBufferSize] = {0};
    // A setting that exists but is empty counts as absent, so it cannot blank the name.
    if (!GetRegStr(nullptr, setting.c_str(), value, sizeof value) || value[0] == '\0')
        return;
    name = value;
    item->LogMessage(2, kTag,
                     "Registry key [%s] is set, IP/Hostname to be used for mounting the snap "
                     "is:[%s]",
                     setting.c_str(), name.c_str());
}

} // namespace

bool GetFilerNameFromScsiInquiry(KDUint64 jobId, KDSO::SnapInfo *item,
                                 const _NAArrayNameAndCreds &creds, const std::string &volume,
                                 std::string &name, const std::string &nodeType, bool &skipProbe,
                                 const std::string &protocol, int &operationCode,
                                 ManageONTAP *ontap, bool moved, bool &lrep) {
    // The fallback for each path below that finds nothing better.
    name = creds.sArrayName;
    const bool secondaryCopyMount = item->IsOptionSet(kOptionSecondaryCopyMount);
    // Starts at 0 so that an absent setting leaves probing on.
    int skipSetting = 0;
    if (GetRegInt(nullptr, "nSkipDataInterfaceValidation", &skipSetting))
        item->LogMessage(1, kTag, "Found registry key[nSkipDataInterfaceValidation], Value[%d]",
                         skipSetting);
    item->LogMessage(2, kTag, "Node Type:%s", nodeType.c_str());

    HostBuffer buffer;
    buffer.Allocate();
    const bool primary = nodeType == kPrimaryDataNodeType;
    const bool found = primary ? PrimaryInquiryName(item, buffer, name)
                               : SecondaryInquiryName(item, buffer, creds, volume, moved, name);
    bool result = true;
    // Without a stored name both the interface choice and the override are skipped: the array name
    // is returned with true, even when an override setting exists.
    if (found) {
        if (!primary || secondaryCopyMount) {
            InterfaceChoiceContext context;
            context.jobId = jobId;
            context.item = item;
            context.protocol = protocol;
            // Either switch turns probing off, but the setting does so only with the value 1:
            // skipProbe false with setting 1 gives no probe, with setting 2 it still probes.
            context.probe = !skipProbe && skipSetting != 1;
            result = ChooseInterface(context, creds, volume, nodeType, ontap, lrep, name);
            if (result)
                item->LogMessage(2, kTag, "Secondary/Replica Snap Scsi inquiry name[%s]",
                                 name.c_str());
        }
        // Runs last so that the override wins over the stored name and the chosen interface. It
        // also applies to a primary snapshot, which may have skipped the block above.
        if (result && operationCode == kOperationMount)
            ApplyOverride(item, creds.sArrayName, name);
    }
    item->LogMessage(2, kTag, "Filer SCSI Inquiry Name:[%s]:[%s]", name.c_str(), nodeType.c_str());
    return result;
}

/*
 * Loads an array entry's connection data into a ManageONTAP and, where a database is at hand,
 * brings the stored partner state in line with the live one. SetONTAPObject turns away an empty
 * entry, then has AimAt set the fields before the connection is opened with them. Only over an
 * open connection does SyncPartnerState ask the array and, on a difference, write the setting.
 */
#include "array/SetOntapObject.h"

#include "array/ArrayConfigNames.h"
#include "host/SettingsReaders.h"
#include "kd/EvDebug.h"

namespace {

void AimAt(ManageONTAP &ontap, const _NAArrayNameAndCreds &record, montapConnectType connectType) {
    ontap.SetConnectType(connectType);
    ontap.SetFileServerName(record.sArrayName);
    ontap.SetPhysicalFiler(record.sClusterName);
    ontap.SetVserver(record.sVserverName);
    ontap.SetLogin(record.sUserName);
    ontap.SetPassword(record.sPassword, false);
    ontap.SetPartnerFileServerName(record.sPartnerName);
    ontap.SetPartnerLogin(record.sPartnerUserName);
    ontap.SetPartnerPassword(record.sPartnerPassword);
    ontap.SetPartnerAsActive(record.bPartnerActive);
    ontap.SetUniqueIdentifier(record.sUniqueId);
}

// Writes the partner state the array reports when the database holds the other one.
void SyncPartnerState(const char *tag, ManageONTAP &ontap, const _NAArrayNameAndCreds &record,
                      KDSO::KDOSUtil *util) {
    const bool active = ontap.IsPartnerActive();
    if (active == record.bPartnerActive)
        return;
    // This name serves the log lines only; the write below is keyed by the control host id.
    const std::string &cluster =
        record.sClusterName.empty() ? record.sArrayName : record.sClusterName;
    EvDebug log;
    log.DebugLvl(tag, 0, "Changing Metrocluster partner state in db to [%s] for Cluster[%s]",
                 active ? "active" : "inactive", cluster.c_str());
    if (WriteArrayConfig(util, record.iClusterControlHostId, kPartnerActiveConfig, active ? 1 : 0))
        log.DebugLvl(tag, 0, "Successfully updated Metrocluster partner state for Cluster[%s]",
                     cluster.c_str());
}

} // namespace

bool SetONTAPObject(ManageONTAP &ontap, const _NAArrayNameAndCreds &record, KDSO::KDOSUtil *util,
                    montapConnectType connectType) {
    if (record.IsEmpty())
        return false;
    AimAt(ontap, record, connectType);
    // Writing back needs both the utility object and a control host id. Without either, the entry
    // is only aimed, which counts as success.
    if (!util || record.iClusterControlHostId == 0)
        return true;
    if (ontap.OpenConnection() != 1)
        return true;
    SyncPartnerState(__PRETTY_FUNCTION__, ontap, record, util);
    return true;
}

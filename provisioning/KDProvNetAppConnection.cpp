/*
 * Prepares the array connection for one LUN: the request's texts are read one at a time and each
 * goes to oOntap before the next is read. A failed read therefore leaves the earlier values
 * already set on the connection, and the error must stop the caller from using it.
 */
#include "provisioning/KDProvNetAppConnection.h"

#include "kd/EvDebug.h"
#include "provisioning/LunInfoText.h"

#include <string>

namespace {

const char *const kTag = "KDSProvNetAppConnection::GetAndSetDetails";
const char *const kUnit = "KDProvNetAppConnection";

// Reads one value; on failure logs logText and gives the error of errorText.
bool ReadValue(KDSO::LUNInfo *request, LunTextGetter getter, KDUint64 jobId, const char *logText,
               std::string &value) {
    if (ReadLunText(request, getter, value))
        return true;
    EvDebug().DebugJob(-1, kTag, jobId, "%s", logText);
    return false;
}

} // namespace

CUxError KDSProvNetAppConnection::GetAndSetDetails(KDSO::LUNInfo *request, KDUint64 jobId) {
    // Each row pairs a request getter with the connection setter that takes its value. The row's
    // place is also its index in values, and the loop bound and the array size both have to grow
    // with the table.
    const struct {
        LunTextGetter getter;
        void (ManageONTAP::*setter)(const std::string &);
        const char *logText;
        const char *errorText;
    } names[] = {
        {&KDSO::LUNInfo::GetArrayName, &ManageONTAP::SetFileServerName,
         "Unable to get the filer information.", "Unable to get the filer information."},
        {&KDSO::LUNInfo::GetPhysicalFilerName, &ManageONTAP::SetPhysicalFiler,
         "Unable to get the physical filer information.",
         "Unable to get the physical filer information."},
        {&KDSO::LUNInfo::GetVserver, &ManageONTAP::SetVserver, "Unable to get the vserver name.",
         "Unable to get the vserver name information."},
    };
    std::string values[3];
    for (std::size_t i = 0; i < 3; ++i) {
        if (!ReadValue(request, names[i].getter, jobId, names[i].logText, values[i]))
            return KDPROV_ERROR(kUnit, "%s", names[i].errorText);
        (oOntap.*names[i].setter)(values[i]);
    }

    // The getter's result is not looked at: when the host sets nothing the flag stays 0 and the
    // ordinary account is used. One flag picks both the user name and the password, so the two
    // come from the same account.
    std::int16_t alternate = 0;
    request->GetAlternateCredentialFlag(&alternate);
    std::string login;
    if (!ReadValue(request,
                   alternate ? &KDSO::LUNInfo::GetAlternateUserName : &KDSO::LUNInfo::GetUserName,
                   jobId, "Unable to get the array user name.", login))
        return KDPROV_ERROR(kUnit, "%s", "Unable to get the array user name information.");
    oOntap.SetLogin(login);
    std::string password;
    if (!ReadValue(request,
                   alternate ? &KDSO::LUNInfo::GetAlternatePassword : &KDSO::LUNInfo::GetPassword,
                   jobId, "Unable to get the array password.", password))
        return KDPROV_ERROR(kUnit, "%s", "Unable to get the array password.");
    oOntap.SetPassword(password, true);

    // The password is left out of the log, and an empty value shows as EMPTY.
    EvDebug().DebugJob(
        -1, kTag, jobId,
        "Got fileserver[%s], physical file server name[%s] vserver name[%s] login:[%s].",
        OrEmpty(values[0]), OrEmpty(values[1]), OrEmpty(values[2]), OrEmpty(login));
    return CUxError::Success();
}

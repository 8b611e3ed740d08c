#include "provisioning/KDProvNetAppConnection.h"

#include "kd/EvDebug.h"
#include "provisioning/LunInfoText.h"

#include <string>

namespace {

const char *const kTag = "KDSProvNetAppConnection::GetAndSetDetails";
const char *const kUnit = "KDProvNetAppConnection";

} // namespace

CUxError KDSProvNetAppConnection::GetAndSetDetails(KDSO::LUNInfo *request, KDUint64 jobId) {
    EvDebug log;
    std::string fileServer;
    if (!ReadLunText(request, &KDSO::LUNInfo::GetArrayName, fileServer)) {
        log.DebugJob(-1, kTag, jobId, "%s", "Unable to get the filer information.");
        return KDPROV_ERROR(kUnit, "%s", "Unable to get the filer information.");
    }
    oOntap.SetFileServerName(fileServer);
    std::string physicalFiler;
    if (!ReadLunText(request, &KDSO::LUNInfo::GetPhysicalFilerName, physicalFiler)) {
        log.DebugJob(-1, kTag, jobId, "%s", "Unable to get the physical filer information.");
        return KDPROV_ERROR(kUnit, "%s", "Unable to get the physical filer information.");
    }
    oOntap.SetPhysicalFiler(physicalFiler);
    std::string vserver;
    if (!ReadLunText(request, &KDSO::LUNInfo::GetVserver, vserver)) {
        log.DebugJob(-1, kTag, jobId, "%s", "Unable to get the vserver name.");
        return KDPROV_ERROR(kUnit, "%s", "Unable to get the vserver name information.");
    }
    oOntap.SetVserver(vserver);

    std::int16_t alternate = 0;
    request->GetAlternateCredentialFlag(&alternate);
    std::string login;
    if (!ReadLunText(request,
                     alternate ? &KDSO::LUNInfo::GetAlternateUserName : &KDSO::LUNInfo::GetUserName,
                     login)) {
        log.DebugJob(-1, kTag, jobId, "%s", "Unable to get the array user name.");
        return KDPROV_ERROR(kUnit, "%s", "Unable to get the array user name information.");
    }
    oOntap.SetLogin(login);
    std::string password;
    if (!ReadLunText(request,
                     alternate ? &KDSO::LUNInfo::GetAlternatePassword : &KDSO::LUNInfo::GetPassword,
                     password)) {
        log.DebugJob(-1, kTag, jobId, "%s", "Unable to get the array password.");
        return KDPROV_ERROR(kUnit, "%s", "Unable to get the array password.");
    }
    oOntap.SetPassword(password, true);

    log.DebugJob(-1, kTag, jobId,
                 "Got fileserver[%s], physical file server name[%s] vserver name[%s] login:[%s].",
                 OrEmpty(fileServer), OrEmpty(physicalFiler), OrEmpty(vserver), OrEmpty(login));
    return CUxError::Success();
}

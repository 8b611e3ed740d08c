/*
 * Supplies the base provisioning object, whose operations report success without contacting the
 * array, and creates the LUN object that is used in its place.
 */
#include "provisioning/KDProvNetApp.h"

#include "provisioning/KDProvNetAppLUN.h"

#include <new>

std::string LastOntapError(ManageONTAP &ontap) {
    std::string error;
    ontap.GetLastError(error);
    return error;
}

CUxError KDSprovNetApp::Create(ManageONTAP &) {
    return CUxError::Success();
}

CUxError KDSprovNetApp::Map(ManageONTAP &) {
    return CUxError::Success();
}

CUxError KDSprovNetApp::UnMap(ManageONTAP &) {
    return CUxError::Success();
}

CUxError KDSprovNetApp::Delete(ManageONTAP &) {
    return CUxError::Success();
}

CUxError KDSprovNetApp::Resize(ManageONTAP &) {
    return CUxError::Success();
}

// Clears the request pointer, names and job id, so nothing of an earlier LUN remains.
CUxError KDSprovNetApp::Initialize() {
    pLUNInfo = nullptr;
    sAggregateName.clear();
    sLunName.clear();
    sVolumeName.clear();
    llJobId = 0;
    return CUxError::Success();
}

CUxError KDSprovNetApp::GetAndSetDetails(KDSO::LUNInfo *, KDUint64) {
    return CUxError::Success();
}

// Success here leaves the caller's list as it was.
CUxError KDSprovNetApp::GetLUNInitiators(ManageONTAP &, const std::string &,
                                         std::vector<LunIgroupAssign_t> &) {
    return CUxError::Success();
}

CUxError KDSprovNetApp::DeleteVolume(ManageONTAP &) {
    return CUxError::Success();
}

// The type argument is ignored. The result is null when memory runs out, as nothrow new does not
// throw, and the caller owns the object.
KDSprovNetApp *KDSprovNetApp::GetInstance(KDProvNetAppObjectType) {
    return new (std::nothrow) KDSprovNetAppLUN();
}

// The LUN object's create, delete and resize, and the clean-up of the volume that storage
// provisioning made for its LUNs.
#include "provisioning/KDProvNetAppLUN.h"

#include "kd/EvDebug.h"
#include "provisioning/LunInfoText.h"

#include <cinttypes>

namespace {

const char *const kUnit = "KDProvNetAppLUN";

} // namespace

// Reads the OS, checks the required values, writes both paths back into the request and only then
// creates the LUN. GetAndSetDetails must have succeeded first, because pLUNInfo is used at once,
// before the check of the required values.
CUxError KDSprovNetAppLUN::Create(ManageONTAP &ontap) {
    const char *const tag = "KDSprovNetAppLUN::Create";
    EvDebug log;
    std::string osType;
    if (!ReadLunText(pLUNInfo, &KDSO::LUNInfo::GetOSType, osType)) {
        log.DebugJob(-1, tag, llJobId, "%s",
                     "Unable to get the OS information for create LUN operation");
        return KDPROV_ERROR(kUnit, "%s",
                            "Unable to get the OS information for create LUN operation");
    }
    // Goes to LunCreate as the request gave it; the translation by xlateOsType belongs to
    // MapToHost.
    sOSType = osType;
    log.DebugJob(0, tag, llJobId, "LUN OS[%s]", sOSType.c_str());
    // The size is tested here for the first time, since GetAndSetDetails accepts a request whose
    // size is 0.
    if (sAggregateName.empty() || sVolumeName.empty() || sLunName.empty() || sOSType.empty() ||
        llLunSize == 0) {
        const char *const format =
            "Required parameters aggregate name [%s] or volume name [%s]or lun name [%s] or lun "
            "size[%" PRIu64 "] or ostype [%s] has not been set. Please call routine "
            "GetAndSetDetails before calling this routine";
        log.DebugJob(-1, tag, llJobId, format, OrEmpty(sAggregateName), OrEmpty(sVolumeName),
                     OrEmpty(sLunName), llLunSize, OrEmpty(sOSType));
        return KDPROV_ERROR(kUnit, format, OrEmpty(sAggregateName), OrEmpty(sVolumeName),
                            OrEmpty(sLunName), llLunSize, OrEmpty(sOSType));
    }
    // Volume "vol1" and LUN "lun1" give "/vol/vol1/lun1", on a cluster too. Only the volume path
    // below depends on the kind of array.
    sLunPath = "/vol/" + sVolumeName + "/" + sLunName;
    // For volume "vol1" this is "/vs1/vol1" on a cluster whose vserver is "vs1", and "/vol/vol1"
    // otherwise.
    const std::string volumePath = ontap.IsCluster()
                                       ? "/" + ontap.GetVserverName() + "/" + sVolumeName
                                       : "/vol/" + sVolumeName;
    log.DebugJob(0, tag, llJobId, "Volume Path is [%s]", volumePath.c_str());
    log.DebugJob(0, tag, llJobId, "LUN Path is [%s]", sLunPath.c_str());
    // Both paths are stored before the LUN exists, so the request keeps them even if LunCreate
    // fails. The result of this call is not looked at, while a nonzero result for the volume path
    // ends the action before anything is created.
    pLUNInfo->SetLunPath(sLunPath.c_str());
    if (pLUNInfo->SetVolumePath(volumePath.c_str()) != 0) {
        log.DebugJob(-1, tag, llJobId, "ERROR: Unable to set the Volume Path[%s]",
                     volumePath.c_str());
        return KDPROV_ERROR(kUnit, "%s", "Lun Creation failed");
    }
    if (ontap.LunCreate(sAggregateName, sVolumeName, sLunName, llLunSize, sOSType, true, true) == 1)
        return CUxError::Success();
    return KDPROV_ERROR(kUnit, "Lun Creation failed. Error:[%s]", LastOntapError(ontap).c_str());
}

// Asks the array for the path instead of building it as Create does, so a LUN the array cannot
// find ends the action with the lookup's error. The removal itself is done by UncloneLunFromSnap,
// and the volume stays; DeleteVolume is a separate action.
CUxError KDSprovNetAppLUN::Delete(ManageONTAP &ontap) {
    const char *const tag = "KDSprovNetAppLUN::Delete";
    const CUxError path = LookUpLunPath(ontap);
    if (path.IsError())
        return path;
    // Tests the path as well as the names, because a successful lookup can still leave it empty.
    if (sAggregateName.empty() || sVolumeName.empty() || sLunName.empty() || sLunPath.empty()) {
        EvDebug().DebugJob(-1, tag, llJobId,
                           "Required parameters aggregate name [%s] or volume name [%s] or lun "
                           "name [%s] or lun path [%s] has not been set. Please call routine "
                           "GetAndSetDetails before calling this routine",
                           OrEmpty(sAggregateName), OrEmpty(sVolumeName), OrEmpty(sLunName),
                           OrEmpty(sLunPath));
        return KDPROV_ERROR(kUnit,
                            "Required parameters aggregate name [%s] or volume name [%s]or lun "
                            "name [%s] or lun path [%s] has not been set. Please call routine "
                            "GetAndSetDetails before calling this routine",
                            OrEmpty(sAggregateName), OrEmpty(sVolumeName), OrEmpty(sLunName),
                            OrEmpty(sLunPath));
    }
    if (ontap.UncloneLunFromSnap(sVolumeName, "", sLunPath) == 1)
        return CUxError::Success();
    // Fetched once, right after the failed call, so that the log and the returned error carry the
    // same text.
    const std::string error = LastOntapError(ontap);
    EvDebug().DebugJob(-1, tag, llJobId, "Lun [%s] deletion failed. Error:[%s]", sLunPath.c_str(),
                       error.c_str());
    return KDPROV_ERROR(kUnit, "Lun [%s] deletion failed. Error:[%s]", sLunPath.c_str(),
                        error.c_str());
}

// The new size is llLunSize, read from the request by GetAndSetDetails, and the path is looked up
// afresh on each call.
CUxError KDSprovNetAppLUN::Resize(ManageONTAP &ontap) {
    const char *const tag = "KDSprovNetAppLUN::Resize";
    EvDebug log;
    const CUxError path = LookUpLunPath(ontap);
    if (path.IsError())
        return path;
    // A size of 0 means the request gave none, and it is refused before the array is asked to
    // resize.
    if (sLunPath.empty() || llLunSize == 0) {
        const char *const format =
            "Required parameters lun path [%s] or lun size [%" PRIu64 "] is missing.";
        log.DebugJob(-1, tag, llJobId, format, OrEmpty(sLunPath), llLunSize);
        return KDPROV_ERROR(kUnit, format, OrEmpty(sLunPath), llLunSize);
    }
    log.DebugJob(3, tag, llJobId, "Resize lun :[%s], new size:[%" PRIu64 "]", sLunPath.c_str(),
                 llLunSize);
    if (ontap.LunResize(sAggregateName, sVolumeName, sLunPath, llLunSize, false, true) == 1) {
        log.DebugJob(3, tag, llJobId, "%s", "Successfully resized lun");
        return CUxError::Success();
    }
    const std::string error = LastOntapError(ontap);
    log.DebugJob(-1, tag, llJobId, "Lun resize failed. Error:[%s]", error.c_str());
    return KDPROV_ERROR(kUnit, "Lun resize failed. Error:[%s]", error.c_str());
}

// Three steps whose order matters: list the volume's LUNs, take the volume offline, destroy it.
// The only condition tested is that no LUN is left, not who made the volume, so the caller has to
// know that it came from provisioning.
CUxError KDSprovNetAppLUN::DeleteVolume(ManageONTAP &ontap) {
    const char *const tag = "KDSprovNetAppLUN::DeleteVolume";
    EvDebug log;
    // Points into sVolumeName, so the member must not change while this method runs.
    const char *const volume = sVolumeName.c_str();
    if (sAggregateName.empty() || sVolumeName.empty()) {
        const char *const format =
            "Required parameters aggregate name [%s] or volume name [%s] has not been set. "
            "Please call routine GetAndSetDetails before calling this routine";
        log.DebugJob(-1, tag, llJobId, format, OrEmpty(sAggregateName), OrEmpty(sVolumeName));
        return KDPROV_ERROR(kUnit, format, OrEmpty(sAggregateName), OrEmpty(sVolumeName));
    }
    std::vector<LunInfo_t> luns;
    // A failed listing has to end the action: the vector could be empty then too, and would look
    // like a volume without LUNs.
    if (ontap.GetLunsInfo(luns, "", sVolumeName) != 1) {
        const std::string error = LastOntapError(ontap);
        log.DebugJob(-1, tag, llJobId, "Unable to get LUNs under Volume [%s]. Error:[%s]", volume,
                     error.c_str());
        return KDPROV_ERROR(kUnit, "Unable to get LUNs under Volume [%s]. Error:[%s]", volume,
                            error.c_str());
    }
    // A volume still in use is returned as an error, although it is logged at level 1 and not at
    // -1 like the failures. A caller that treats this as a normal outcome has to allow for that.
    if (!luns.empty()) {
        log.DebugJob(1, tag, llJobId, "Volume[%s] has LUNs associated with it. Not deleting it.",
                     volume);
        return KDPROV_ERROR(kUnit, "Volume[%s] has LUNs associated with it. Not deleting it.",
                            volume);
    }
    log.DebugJob(1, tag, llJobId,
                 "Volume [%s] does not have any LUNs associated with it. This Volume was created "
                 "by Storage Provisioning. Trying to delete it.",
                 volume);
    // ONTAP destroys only volumes that are offline, so this step cannot be skipped or moved. If it
    // fails, nothing has been destroyed.
    if (ontap.TakeVolOffline(sVolumeName) != 1) {
        const std::string error = LastOntapError(ontap);
        log.DebugJob(-1, tag, llJobId, "Unable to take Volume [%s] offline. Error:[%s]", volume,
                     error.c_str());
        return KDPROV_ERROR(kUnit, "Unable to take Volume [%s] offline. Error:[%s]", volume,
                            error.c_str());
    }
    // When this fails the volume has already been taken offline, and nothing here brings it back
    // online.
    if (ontap.DestroyVolume(sVolumeName, "") == 1)
        return CUxError::Success();
    const std::string error = LastOntapError(ontap);
    log.DebugJob(-1, tag, llJobId, "Volume [%s] deletion failed. Error:[%s]", volume,
                 error.c_str());
    return KDPROV_ERROR(kUnit, "Volume [%s] deletion failed. Error:[%s]", volume, error.c_str());
}

// The LUN object's details, its reset and the initiator groups of a LUN.
#include "provisioning/KDProvNetAppLUN.h"

#include "kd/EvDebug.h"
#include "provisioning/LunInfoText.h"

#include <cinttypes>

namespace {

const char *const kUnit = "KDProvNetAppLUN";

} // namespace

// Back to the state in which Create and Resize refuse to run: a size of 0 counts as missing there.
CUxError KDSprovNetAppLUN::Initialize() {
    llLunSize = 0;
    sOSType.clear();
    sLunPath.clear();
    return KDSprovNetApp::Initialize();
}

// The three names go straight into the members, so a failure part-way leaves the earlier ones
// overwritten. llJobId and pLUNInfo are set only once all names have passed, which is why the
// logging here uses the jobId parameter.
CUxError KDSprovNetAppLUN::GetAndSetDetails(KDSO::LUNInfo *request, KDUint64 jobId) {
    const char *const tag = "KDSprovNetAppLUN::GetAndSetDetails";
    EvDebug log;
    // In the same order as the rows of reads: one index serves both.
    std::string *const fields[] = {&sLunName, &sVolumeName, &sAggregateName};
    const struct {
        LunTextGetter getter;
        const char *logText;
        const char *errorText;
    } reads[] = {
        {&KDSO::LUNInfo::GetLunName, "Unable to get the lun name information.",
         "Unable to get the lun name."},
        {&KDSO::LUNInfo::GetVolumeName, "Unable to get the volume information.",
         "Unable to get the volume name."},
        {&KDSO::LUNInfo::GetAggregateName, "Unable to get the aggregate name.",
         "Unable to get the aggregate name."},
    };
    for (std::size_t i = 0; i < 3; ++i) {
        if (!ReadLunText(request, reads[i].getter, *fields[i])) {
            log.DebugJob(-1, tag, jobId, "%s", reads[i].logText);
            return KDPROV_ERROR(kUnit, "%s", reads[i].errorText);
        }
    }
    // A read can succeed and still give an empty text, so emptiness is tested apart from failure.
    if (sLunName.empty() || sVolumeName.empty() || sAggregateName.empty()) {
        const char *const text =
            "One or more of the required parameters lunname, volname or aggregate name is empty.";
        log.DebugJob(-1, tag, jobId, "%s", text);
        return KDPROV_ERROR(kUnit, "%s", text);
    }
    // The result is ignored and a size of 0 is not refused here, because map, unmap and delete
    // need no size. Create and Resize test it themselves.
    request->GetLunSize(&llLunSize);
    llJobId = jobId;
    // Create, Map and UnMap read further texts through this pointer, so the request has to outlive
    // those calls.
    pLUNInfo = request;
    log.DebugJob(-1, tag, jobId,
                 "Got lunname[%s], volname[%s] aggregate name[%s] lunsize :[%" PRIu64 "].",
                 sLunName.c_str(), sVolumeName.c_str(), sAggregateName.c_str(), llLunSize);
    return CUxError::Success();
}

// Works on the path it is given and not on sLunPath, so no lookup has to come first.
CUxError KDSprovNetAppLUN::GetLUNInitiators(ManageONTAP &ontap, const std::string &lunPath,
                                            std::vector<LunIgroupAssign_t> &groups) {
    const char *const tag = "KDSprovNetAppLUN::GetLUNInitiators";
    if (lunPath.empty())
        return KDPROV_ERROR(kUnit, "Unable to get the Initiators. Error:[%s]",
                            "Invalid arguements. Empty Lun Path");
    if (ontap.GetInitiatorsMappedToLUN(lunPath, false, groups) == 1) {
        EvDebug().DebugJob(3, tag, llJobId, "Successfully got the Initiators List for lun[%s]",
                           lunPath.c_str());
        return CUxError::Success();
    }
    const std::string error = LastOntapError(ontap);
    EvDebug().DebugJob(-1, tag, llJobId, "Unable to get the Initiators. Error:[%s]", error.c_str());
    return KDPROV_ERROR(kUnit, "Unable to get the Initiators. Error:[%s]", error.c_str());
}

// Success does not prove that sLunPath holds text; the callers, or MapToHost for a map, test for
// an empty path before they use it.
CUxError KDSprovNetAppLUN::LookUpLunPath(ManageONTAP &ontap) {
    if (ontap.GetLunPath(sLunName, sVolumeName, sLunPath) == 1)
        return CUxError::Success();
    return KDPROV_ERROR(kUnit, "Unable to get the lun path. Error:[%s]",
                        LastOntapError(ontap).c_str());
}

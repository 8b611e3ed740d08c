/*
 * Adds a cluster's MetroCluster partner to a record that is already filled. A setting of the
 * cluster's control host names the partner, that name leads to the partner's own entry, and a
 * second setting tells whether it is active. iClusterControlHostId must be set beforehand, because
 * both settings are read under it.
 */
#include "array/ArrayConfigNames.h"
#include "array/ArrayInfoString.h"
#include "array/CredentialLookup.h"
#include "host/HostBuffer.h"
#include "host/HostGetter.h"
#include "host/SettingsReaders.h"
#include "kd/EvDebug.h"

namespace {

// The partner's entry, read with one call into a work buffer.
bool ReadPartnerEntry(KDSO::KDOSUtil *util, const std::string &partner, std::string &text) {
    HostBuffer buffer;
    if (!buffer.Allocate())
        return false;
    if (UtilAnswer(util->getArrayInfoByName(partner.c_str(), buffer.Data(), &buffer.Size())) !=
        HostAnswer::Done)
        return false;
    text = buffer.Text();
    return true;
}

} // namespace

bool GetMCCInfoFromDB(_NAArrayNameAndCreds &record, KDSO::KDOSUtil *util, KDUint64 jobId) {
    const char *const tag = __PRETTY_FUNCTION__;
    std::string partner;
    if (!ReadArrayConfigString(util, record.iClusterControlHostId, kMetroClusterPartnerConfig,
                               partner))
        return false;
    if (partner.empty())
        return true;
    std::string text;
    // A partner without a readable entry leaves the partner fields untouched.
    if (!ReadPartnerEntry(util, partner, text))
        return true;
    ParseArrayInfo(jobId, text, record.sPartnerName, record.sPartnerUserName,
                   record.sPartnerPassword);
    int active = 0;
    if (ReadArrayConfig(util, record.iClusterControlHostId, kPartnerActiveConfig, active)) {
        // Exactly 1 means active; 0 or 2 does not. When the setting cannot be read the flag keeps
        // its earlier value.
        record.bPartnerActive = active == 1;
        EvDebug().DebugLvl(tag, 0, jobId,
                           record.bPartnerActive
                               ? "Metrocluster partner[%s] is marked active in the database."
                               : "Metrocluster partner[%s] is *not* marked active in the "
                                 "database.",
                           record.sPartnerName.c_str());
    }
    return true;
}

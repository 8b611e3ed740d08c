/*
 * Finds the cluster whose vserver owns a given interface address and has that vserver added to the
 * array management. MakeArrayManagementEntry walks the registered arrays with one ManageONTAP
 * object, which SearchArray points at each array in turn, and the first hit fills a VserverMatch.
 * Register turns that match into a request for the central server. Only then is the host asked
 * again through SetArrayInfo, whose answer decides the result.
 */
#include "array/ArrayRegistration.h"

#include "array/ArrayListText.h"
#include "array/ArrayNaming.h"
#include "array/CredentialLookup.h"
#include "array/RegistrationRequest.h"
#include "array/SetOntapObject.h"
#include "array/UxSdkSession.h"
#include "host/HostGetter.h"
#include "host/HostVocabulary.h"
#include "kd/EvDebug.h"
#include "mmdb/KDMMSnapAPI.h"
#include "mmdb/KDMMconfig.h"
#include "ontap/ManageONTAP.h"

#include <vector>

namespace {

constexpr const char *kTag = "KDSnapEngineNetapp::MakeArrayManagementEntry";
constexpr const char *kMultiSiteParameter = "MMS2_CONFIG_SNAP_MULTI_TENANT_SITE";

// The vserver of a cluster that owns an interface address equal to fileServer.
struct VserverMatch {
    // The name from the array list, which goes into the request as the vserver's cluster.
    std::string clusterName;
    // Its iControlHostId leads Register to the client id.
    _NAArrayNameAndCreds clusterRecord;
    MOVserverInfo_t vserver;
    std::string address;
};

// Compares as text and stops at the first hit, so a host name matches only where an interface
// lists that same string. match is written on a hit only.
bool FindInterface(const std::vector<MOVserverInfo_t> &vservers, const std::string &fileServer,
                   VserverMatch &match) {
    for (const MOVserverInfo_t &vserver : vservers)
        for (const MOCModeAlias &interface : vserver.vAliases)
            for (const std::string &address : interface.vAddresses)
                if (address == fileServer) {
                    match.vserver = vserver;
                    match.address = address;
                    return true;
                }
    return false;
}

// Searches one registered array; true when one of its vservers owns the name.
bool SearchArray(KDUint64 jobId, KDSO::KDOSUtil *util, KDMMSnapAPI &database, ManageONTAP &ontap,
                 const std::string &arrayName, const std::string &fileServer, VserverMatch &match) {
    EvDebug log;
    SMControlHostInfo info;
    if (!database.getControlHostInfoByArrayId(arrayName, info)) {
        log.DebugJob(kTag, jobId,
                     "Error:Unable to get control host info for array [%s]. Continuing with the "
                     "next array",
                     arrayName.c_str());
        return false;
    }
    // An OCUM/DFM server is passed over before a login is fetched for it. The test is for
    // equality: an entry with flags 5 is still searched.
    if (info.getSMHostFlags() == 1)
        return false;
    _NAArrayNameAndCreds record;
    // The shared ontap object must take this array's login before the connection is opened, or the
    // calls below would not address this array.
    if (!GetArrayNameAndCredentialsById(jobId, util, arrayName, record, nullptr, nullptr) ||
        !SetONTAPObject(ontap, record, nullptr, MONTAP_CONNECT_HTTP)) {
        log.DebugJob(kTag, jobId,
                     "Error:Unable to get login credentials for array [%s]. Continuing with the "
                     "next array",
                     arrayName.c_str());
        return false;
    }
    if (ontap.OpenConnection() != 1) {
        log.DebugLvl(kTag, 1, jobId,
                     "Not able to open connection to filer[%s]. Continuing with the next array",
                     arrayName.c_str());
        return false;
    }
    if (!ontap.IsCluster())
        return false;
    std::vector<MOVserverInfo_t> vservers;
    if (ontap.GetVserverList(vservers, std::string(), true, 2) != 1) {
        log.DebugLvl(kTag, 1, jobId,
                     "Unable to get the vserver list for filer[%s]. Continuing with the next "
                     "array",
                     arrayName.c_str());
        return false;
    }
    if (!FindInterface(vservers, fileServer, match)) {
        // Closed here because the same object serves the next array. After a hit the connection
        // stays open while the vserver is registered.
        ontap.CloseConnection();
        return false;
    }
    match.clusterName = arrayName;
    match.clusterRecord = record;
    return true;
}

// Submits the matched vserver to the central server.
bool Register(KDUint64 jobId, KDMMSnapAPI &database, const VserverMatch &match,
              const std::string &fileServer) {
    EvDebug log;
    log.DebugLvl(kTag, 1, jobId,
                 "Alias for vserver[%s] found. [%s] will be added to the Array Management.",
                 fileServer.c_str(), match.address.c_str());
    int clientId = 0;
    // The client id is that of the cluster's control host, since the vserver itself is not
    // registered yet.
    if (!database.getClientIdByControlHostId(match.clusterRecord.iControlHostId, clientId)) {
        log.DebugLvl(kTag, -1, jobId, "Failed to get the client ID for control host[%s]",
                     match.clusterName.c_str());
        return false;
    }
    std::string request;
    BuildInputXML(match.vserver, match.clusterName, clientId, request);
    log.DebugLvl(kTag, 1, jobId, "Input XML = %s", request.c_str());
    if (!RunUxCommands(jobId, request)) {
        log.DebugLvl(kTag, -1, jobId, "Failed to run the UxCommands");
        return false;
    }
    return true;
}

// The message is reported in every case, but the error code is set only where none is present, so
// a code left by the look-up in SetArrayInfo is kept.
void ReportStillUnknown(KDSO::SnapInfo *item, const std::string &fileServer) {
    if (!item)
        return;
    const std::string text =
        std::string(kTag) + ": Error:Unable to set the login credentials for filer [" + fileServer +
        "]. " + kTag + "() has failed to add the array in the array management.";
    item->ReportMessage(2, text.c_str());
    if (item->GetErrorCode() == 0)
        item->SetErrorCode(HOST_ERR_ARRAY_CREDENTIALS, text.c_str());
}

} // namespace

bool IsMultiSiteEnabled() {
    MMConfigsParam parameter;
    // A parameter that cannot be read counts as off, as does a value other than 1.
    if (KDMMconfig(kSnapDatabase).getMMConfigsParam(kMultiSiteParameter, parameter) != 0 ||
        parameter.nValue != 1)
        return false;
    EvDebug().DebugLvl("bool IsMultiSiteEnabled()", 0, "MultiSite config is enabled");
    return true;
}

bool MakeArrayManagementEntry(KDUint64 jobId, std::string fileServer, KDSO::SnapInfo *item,
                              KDSO::KDOSUtil *util) {
    EvDebug log;
    if (IsMultiSiteEnabled()) {
        log.DebugLvl(kTag, 0, jobId,
                     "Automatic addition of SVMs is not supported when MultiSite is enabled.");
        return false;
    }
    log.DebugLvl(kTag, 1, jobId, "Adding Array[%s] to Array Management", fileServer.c_str());
    std::string arrays;
    // util is tested first because ReadArrayList is called with it. A missing util, a failed read
    // and an empty list all end with the same log line.
    if (!util || !ReadArrayList(util, kArrayListVendor, kArrayListSeparator, arrays) ||
        arrays.empty()) {
        log.DebugJob(kTag, jobId, "%s", kEmptyArrayListText);
        return false;
    }
    // The precision limits only the logged text to 1024 characters; the search below uses the
    // whole list.
    log.Debug(kTag, "FilerList:[%.1024s]", arrays.c_str());
    ManageONTAP ontap(jobId);
    KDMMSnapAPI database(kSnapDatabase);
    VserverMatch match;
    bool found = false;
    // An array that cannot be searched gives false like one without a match, so a single
    // unreachable cluster does not end the walk. List order decides when several clusters would
    // match.
    for (const std::string &name : SplitArrayList(arrays, kArrayListSeparator)) {
        found = SearchArray(jobId, util, database, ontap, name, fileServer, match);
        if (found)
            break;
    }
    if (!found) {
        log.DebugLvl(kTag, -1, jobId, "Unable to find the vserver!");
        return false;
    }
    if (!Register(jobId, database, match, fileServer))
        return false;
    // match holds copies of the vserver and the login record, so nothing below needs the
    // connection.
    ontap.CloseConnection();
    // With a null item this is false even after a successful registration, and ReportStillUnknown
    // then does nothing.
    if (SetArrayInfo(item, fileServer, util, jobId))
        return true;
    ReportStillUnknown(item, fileServer);
    return false;
}

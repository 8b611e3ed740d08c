/*
 * Finds the registered array that owns a file-server name by asking one array after another for
 * its interface names. GetFilerAliases records the name and its address in an AliasSearch;
 * TryArray then gets an array's credentials, queries it through one reused ManageONTAP object, and
 * lets the cluster or 7-mode builder compare and format the names. The search state is shared by
 * the whole walk: matched stays false until the first claim, which ends the walk, so list finishes
 * as the claiming array's list or empty. GetFilerAliasesAndUpdateDB runs the same search and
 * stores its list.
 */
#include "array/FilerAliases.h"

#include "array/ArrayListText.h"
#include "array/CredentialLookup.h"
#include "array/HostAddresses.h"
#include "array/SetOntapObject.h"
#include "host/HostGetter.h"
#include "host/SettingsReaders.h"
#include "kd/EvDebug.h"
#include "ontap/ManageONTAP.h"

#include <strings.h>
#include <vector>

namespace {

constexpr const char *kTag = "KdSnapNetapp::GetFilerAliases";

// What the walk over the arrays is looking for, and what it found.
struct AliasSearch {
    KDUint64 jobId = 0;
    std::string fileServer;
    std::string address; // fileServer's address; empty when it does not resolve
    std::string list;
    std::string matchedName; // the name or address that matched
    bool matched = false;
};

void LogFound(AliasSearch &search, const std::string &arrayName) {
    EvDebug().DebugJob(kTag, search.jobId,
                       "Found filer:[%s] corresponding to input filer:[%s]:[%s]", arrayName.c_str(),
                       search.fileServer.c_str(), search.address.c_str());
}

// The 7-mode form: the names of the first role, the name asked for and the registered name.
void BuildSevenModeList(AliasSearch &search, const std::vector<MOCModeAlias> &roles,
                        const std::string &arrayName) {
    // Another number of roles is logged but does not stop the work: the first role is used, and
    // without roles the result is an empty list.
    if (roles.size() != 1)
        EvDebug().DebugJob(kTag, search.jobId, "Got [%u] roles for aliases on file server:[%s]",
                           static_cast<unsigned>(roles.size()), arrayName.c_str());
    std::string list;
    if (!roles.empty()) {
        for (const std::string &name : roles.front().vAddresses) {
            if (!list.empty())
                list += '|';
            list += name;
            // After a match the remaining names still go into the list but are no longer compared.
            if (search.matched)
                continue;
            const bool byAddress = !search.address.empty() && name == search.address;
            // The address is tested only when the name resolved, so an empty interface name cannot
            // match an empty address. matchedName takes the caller's spelling, not the array's.
            if (byAddress || strcasecmp(name.c_str(), search.fileServer.c_str()) == 0) {
                search.matched = true;
                search.matchedName = byAddress ? search.address : search.fileServer;
                LogFound(search, arrayName);
            }
        }
    }
    // Interface names e0 and e1, a request for E1 and the registered name F1 give "e0|e1|E1|F1".
    // Without a match the collected names are dropped.
    search.list = search.matched ? list + "|" + search.fileServer + "|" + arrayName : "";
}

// The cluster form: one group per role, the name asked for behind a matching address.
void BuildClusterList(AliasSearch &search, const std::vector<MOCModeAlias> &roles,
                      const std::string &arrayName) {
    std::string list = "##cmode##";
    for (const MOCModeAlias &role : roles) {
        // If role 2 holds a1 and a2, and the requested fs resolves to a2, the text becomes
        // "##cmode##2$a1,a2,fs|"; a following role 3 with the name b adds "3$b|".
        list += std::to_string(role.iType) + "$";
        for (std::size_t i = 0; i < role.vAddresses.size(); ++i) {
            const std::string &name = role.vAddresses[i];
            if (i > 0)
                list += ',';
            list += name;
            const bool byAddress = !search.address.empty() && name == search.address;
            if (search.matched || (!byAddress && name != search.fileServer))
                continue;
            search.matched = true;
            // When the caller asked with the address itself, both tests hold. The requested name
            // is then taken and nothing is appended below, so the address is not listed twice.
            search.matchedName = name == search.fileServer ? search.fileServer : search.address;
            LogFound(search, arrayName);
            if (name != search.fileServer)
                list += "," + search.fileServer;
        }
        list += '|';
    }
    EvDebug().DebugLvl(kTag, 3, search.jobId, "Alias list:[%s] for filer:[%s]", list.c_str(),
                       arrayName.c_str());
    search.list = search.matched ? list : "";
}

// Asks one registered array for its names; true when it claims the file server.
bool TryArray(AliasSearch &search, KDSO::KDOSUtil *util, KDSO::SnapInfo *item, ManageONTAP &ontap,
              const std::string &arrayName, int &controlHostId) {
    EvDebug log;
    _NAArrayNameAndCreds record;
    // The null cache means the entry is read from the host again. SetONTAPObject must run for this
    // array before the query, because ontap still carries the previous array's settings.
    if (!GetArrayNameAndCredentialsById(search.jobId, util, arrayName, record, nullptr, item) ||
        !SetONTAPObject(ontap, record, nullptr, MONTAP_CONNECT_HTTP)) {
        log.DebugJob(kTag, search.jobId,
                     "Error:Unable to get login credentials for filer [%s] .. continuing with "
                     "the next filer",
                     arrayName.c_str());
        return false;
    }
    std::vector<MOCModeAlias> roles;
    if (ontap.GetAliasList(roles) != 1) {
        std::string error;
        ontap.GetLastError(error);
        log.DebugJob(kTag, search.jobId,
                     "Error:Unable to get the aliases for file server:[%s] : error : "
                     "[%s]..continuing with the next filer",
                     arrayName.c_str(), error.c_str());
        return false;
    }
    if (ontap.IsCluster())
        BuildClusterList(search, roles, arrayName);
    else
        BuildSevenModeList(search, roles, arrayName);
    // Also written for an array that does not match; the caller uses it only after a match, when
    // it belongs to the claiming array.
    controlHostId = record.iControlHostId;
    return search.matched;
}

std::string MultiTenancyPrefix(int controlHostId, const std::string &matchedName) {
    // Id 12 and the matched name fs give "##arrayNum##12##fs##".
    return "##arrayNum##" + std::to_string(controlHostId) + "##" + matchedName + "##";
}

} // namespace

bool GetFilerAliases(KDSO::KDOSUtil *util, const std::string &fileServer, std::string &aliasList,
                     std::string &arrayName, KDSO::SnapInfo *item) {
    if (!util)
        return false;
    AliasSearch search;
    search.jobId = util->getJobId();
    search.fileServer = fileServer;
    // When the name does not resolve, address stays empty and the walk goes on comparing by name
    // alone.
    GetIPAddressForHost(search.address, fileServer, search.jobId);
    EvDebug log;
    std::string arrays;
    if (!ReadArrayList(util, kArrayListVendor, kArrayListSeparator, arrays) || arrays.empty()) {
        log.DebugJob(kTag, search.jobId, "%s", kEmptyArrayListText);
        return false;
    }
    // The precision limits the log line to 1024 characters; the walk below uses the full list.
    log.Debug(kTag, "FilerList:[%.1024s]", arrays.c_str());
    ManageONTAP ontap(search.jobId);
    int controlHostId = 0;
    for (const std::string &name : SplitArrayList(arrays, kArrayListSeparator)) {
        // The first array to claim the name wins and later ones are not asked. Without a match
        // arrayName keeps the caller's value.
        if (TryArray(search, util, item, ontap, name, controlHostId)) {
            arrayName = name;
            break;
        }
    }
    aliasList = search.list;
    int multiTenancy = 0;
    GetRegInt(nullptr, "nEnableMultiTenancy", &multiTenancy);
    if (search.matched && !aliasList.empty() && multiTenancy == 1)
        aliasList = MultiTenancyPrefix(controlHostId, search.matchedName) + aliasList;
    return true;
}

bool GetFilerAliasesAndUpdateDB(KDSO::VolSnapArrayInfo *reportInfo, KDSO::KDOSUtil *util,
                                const std::string &fileServer, std::string &arrayName,
                                KDUint64 jobId) {
    static const char *const kUpdateTag = "KdSnapNetApp::GetFilerAliasesAndUpdateDB";
    EvDebug log;
    // Needed because GetFilerAliases leaves arrayName alone when nothing matches, and an old value
    // would pass for a match.
    arrayName.clear();
    std::string aliasList;
    if (!GetFilerAliases(util, fileServer, aliasList, arrayName, nullptr)) {
        log.DebugLvl(kUpdateTag, -1, jobId, "ERROR: Failed to get alias info for filer [%s].",
                     fileServer.c_str());
        return false;
    }
    // An empty list is stored too. A null reportInfo or a failed store is logged, and the result
    // stays true because the search itself succeeded.
    if (!reportInfo || reportInfo->SetArrayAliases(aliasList.c_str()) != 0)
        log.DebugLvl(kUpdateTag, -1, jobId, "ERROR: Failed to set alias info in DB for filer [%s].",
                     fileServer.c_str());
    return true;
}

/*
 * Hands out connection objects for file servers and OCUM servers and reuses them for later
 * requests. A request first searches the connections held, then looks up credentials through the
 * shared array cache, and only then creates an object. File servers and OCUM servers have separate
 * lists and locks; each lock is held from the search to the insertion, so two threads asking for
 * the same server do not both create one. Callers get plain pointers that the cache owns and frees
 * in its destructor, so they must not delete them or use them afterwards.
 */
#include "array/ConnectionCache.h"

#include "array/CredentialLookup.h"
#include "array/SetOntapObject.h"
#include "kd/EvDebug.h"

#include <algorithm>

namespace {

constexpr const char *kOntapTag = "NAConnectionObjectCache::GetOntapConnectionObject";
constexpr const char *kOcumTag = "NAConnectionObjectCache::GetOCUMConnectionObject";

bool Contains(const std::vector<std::string> &names, const std::string &name) {
    return std::find(names.begin(), names.end(), name) != names.end();
}

} // namespace

// util and arrayCache are borrowed, not freed here, and must stay valid for as long as connections
// are requested.
NAConnectionObjectCache::NAConnectionObjectCache(KDUint64 jobId, KDSO::KDOSUtil *util,
                                                 NAArrayInfoCache *arrayCache)
    : llJobId(jobId), pOSUtil(util), pArrayCache(arrayCache) {}

NAConnectionObjectCache::~NAConnectionObjectCache() {
    static const char *const kTag = "NAConnectionObjectCache::~NAConnectionObjectCache";
    EvDebug log;
    for (FSMOMap &entry : vFileServers) {
        if (!entry.pOntap)
            continue;
        // The name is read from the object itself, so the log line has to come before the reset.
        log.DebugLvl(kTag, 0, llJobId, "Deleting connection object for file server[%s]",
                     entry.pOntap->GetFileServerName().c_str());
        entry.pOntap.reset();
    }
    for (OCUMMOMap &entry : vOCUMServers) {
        if (!entry.pDFM)
            continue;
        log.DebugLvl(kTag, 0, llJobId, "Deleting connection object for file server[%s]",
                     entry.pDFM->GetOntap().GetFileServerName().c_str());
        entry.pDFM.reset();
    }
    vFileServers.clear();
    vOCUMServers.clear();
    // Frees the objects whose connection failed; callers may have held pointers to them until now.
    vRefused.clear();
}

// Matches the registered name or an alias under which the server was requested before. The result
// points into vFileServers, so it must not be used after an entry is added.
FSMOMap *NAConnectionObjectCache::FindFileServer(const std::string &name) {
    for (FSMOMap &entry : vFileServers)
        if (entry.sFileServerName == name || Contains(entry.vAliases, name))
            return &entry;
    return nullptr;
}

// failureFormat must hold exactly one %s, which receives name. The tag makes the log lines appear
// under the calling method.
bool NAConnectionObjectCache::CredentialsByName(const char *tag, const char *failureFormat,
                                                const std::string &name,
                                                _NAArrayNameAndCreds &record) {
    EvDebug log;
    if (!GetArrayNameAndCredentialsById(llJobId, pOSUtil, name, record, pArrayCache, nullptr)) {
        log.DebugLvl(tag, -1, llJobId, failureFormat, name.c_str());
        return false;
    }
    log.DebugLvl(tag, 0, llJobId,
                 "Found file server credentials for[%s] using array identifier[%s].",
                 record.sArrayName.c_str(), name.c_str());
    return true;
}

// Tries three sources in order: the item, the control-host id, then the name. foundById is nonzero
// only when the id gave the record.
bool NAConnectionObjectCache::FindFileServerCredentials(const std::string &name,
                                                        KDSO::SnapInfo *item, int controlHostId,
                                                        _NAArrayNameAndCreds &record,
                                                        int &foundById) {
    EvDebug log;
    foundById = 0;
    // The item's login counts only if it belongs to the requested server: with name svm2 and an
    // item of svm1, the search goes on to the id.
    if (item && GetArrayNameAndCredentials(llJobId, pOSUtil, item, record, pArrayCache) &&
        record.sArrayName == name) {
        log.DebugLvl(kOntapTag, 0, llJobId, "Found file server credentials in snapinfo for [%s].",
                     name.c_str());
        return true;
    }
    // The record's name is not compared with name here, so it may differ; GetOntapConnectionObject
    // therefore searches its entries again by the record's name.
    if (controlHostId != 0 && GetArrayNameAndCredentialsByControlHostId(
                                  llJobId, pOSUtil, controlHostId, record, pArrayCache)) {
        log.DebugLvl(kOntapTag, 0, llJobId,
                     "Found file server credentials for[%s] using control host id[%d].",
                     record.sArrayName.c_str(), controlHostId);
        foundById = controlHostId;
        return true;
    }
    return CredentialsByName(kOntapTag, "Unable to get login credentials for filer [%s]", name,
                             record);
}

// Returns the object even when the connection could not be opened, so a non-null result does not
// prove a connection.
ManageONTAP *NAConnectionObjectCache::Connect(const std::string &name,
                                              const _NAArrayNameAndCreds &record, int foundById,
                                              montapConnectType connectType) {
    EvDebug log;
    std::unique_ptr<ManageONTAP> ontap(new ManageONTAP(llJobId));
    SetONTAPObject(*ontap, record, pOSUtil, connectType);
    // Taken before the moves below, which leave ontap empty.
    ManageONTAP *const handed = ontap.get();
    if (ontap->OpenConnection() != 1) {
        log.DebugLvl(kOntapTag, -1, llJobId, "Failed to connect to file server[%s]",
                     record.sArrayName.c_str());
        // Kept so that the returned pointer stays valid, but outside vFileServers, so the next
        // request for this server tries again with a new object.
        vRefused.push_back(std::move(ontap));
        return handed;
    }
    FSMOMap entry;
    // The entry goes by the registered name, and the requested name becomes its first alias, so
    // either one finds it later.
    entry.sFileServerName = record.sArrayName;
    if (!name.empty())
        entry.vAliases.push_back(name);
    entry.pOntap = std::move(ontap);
    entry.iControlHostId = foundById;
    vFileServers.push_back(std::move(entry));
    log.DebugLvl(kOntapTag, 0, llJobId, "Creating new ManageOntap object for file server[%s]",
                 record.sArrayName.c_str());
    return handed;
}

ManageONTAP *NAConnectionObjectCache::GetOntapConnectionObject(const std::string &name,
                                                               KDSO::SnapInfo *item,
                                                               int controlHostId,
                                                               montapConnectType connectType) {
    KdCriticalSectionLock lock(csFileServerLock);
    EvDebug log;
    // A hit needs no credentials, and connectType is not compared: it matters only when a new
    // connection is made.
    if (FSMOMap *hit = FindFileServer(name)) {
        log.DebugLvl(kOntapTag, 0, llJobId, "Reusing ManageOntap object for file server[%s]",
                     name.c_str());
        return hit->pOntap.get();
    }
    _NAArrayNameAndCreds record;
    int foundById = 0;
    if (!FindFileServerCredentials(name, item, controlHostId, record, foundById))
        return nullptr;
    // The requested name may be another name of a server already held. If svm1-data leads to the
    // record of svm1, that connection is reused and svm1-data becomes an alias, so the next such
    // request ends at FindFileServer.
    for (FSMOMap &entry : vFileServers) {
        if (entry.sFileServerName != record.sArrayName)
            continue;
        log.DebugLvl(kOntapTag, 0, llJobId, "Reusing ManageOntap object for file server[%s]",
                     entry.sFileServerName.c_str());
        // An empty alias would make every later request without a name hit this entry, whatever
        // its control-host id.
        if (!name.empty()) {
            entry.vAliases.push_back(name);
            log.DebugLvl(kOntapTag, 0, llJobId, "Adding alias[%s] for file server[%s]",
                         name.c_str(), entry.sFileServerName.c_str());
        }
        return entry.pOntap.get();
    }
    return Connect(name, record, foundById, connectType);
}

bool NAConnectionObjectCache::FindServerCredentials(const std::string &name, int controlHostId,
                                                    _NAArrayNameAndCreds &record) {
    EvDebug log;
    // Unlike for file servers, a record found by id must also carry the requested name; otherwise
    // the look-up by name decides.
    if (controlHostId != 0 &&
        GetArrayNameAndCredentialsByControlHostId(llJobId, pOSUtil, controlHostId, record,
                                                  pArrayCache) &&
        record.sArrayName == name) {
        log.DebugLvl(kOcumTag, 0, llJobId,
                     "Found file server credentials for[%s] using control host id[%d].",
                     name.c_str(), controlHostId);
        return true;
    }
    return CredentialsByName(kOcumTag, "Unable to get login credentials for OCUM server [%s]", name,
                             record);
}

// dfmType is an output: it comes from the held entry or from the credentials record, and stays
// unchanged when no credentials are found.
ManageONTAPDFMBase *NAConnectionObjectCache::GetOCUMConnectionObject(const std::string &name,
                                                                     eDFMType &dfmType,
                                                                     int controlHostId) {
    KdCriticalSectionLock lock(csOCUMLock);
    EvDebug log;
    for (OCUMMOMap &entry : vOCUMServers) {
        if (entry.sServerName != name)
            continue;
        dfmType = entry.eDFMType;
        log.DebugLvl(kOcumTag, 0, llJobId, "Reusing connection object for OCUM server[%s].",
                     name.c_str());
        return entry.pDFM.get();
    }
    _NAArrayNameAndCreds record;
    if (!FindServerCredentials(name, controlHostId, record))
        return nullptr;
    dfmType = record.eDFMType;
    std::unique_ptr<ManageONTAPDFMBase> server(ManageONTAPDFMBase::getInstance(
        record.sArrayName, record.sUserName, record.sPassword, llJobId, dfmType, false, 0));
    // Nothing is stored on failure, so a later request tries again.
    if (!server) {
        log.DebugLvl(kOcumTag, -1, llJobId,
                     "Failed to create ontap object for oncommand server:[%s].",
                     record.sArrayName.c_str());
        return nullptr;
    }
    OCUMMOMap entry;
    // Stored under the requested name, the one the search above compares; there are no aliases
    // here.
    entry.sServerName = name;
    entry.pDFM = std::move(server);
    entry.eDFMType = dfmType;
    vOCUMServers.push_back(std::move(entry));
    log.DebugLvl(kOcumTag, 0, llJobId, "Creating new object for OCUM server[%s]",
                 record.sArrayName.c_str());
    // The pointer is to the object, not to the list entry, so it survives later growth of
    // vOCUMServers.
    return vOCUMServers.back().pDFM.get();
}

bool NAConnectionObjectCache::GetControlHostId(const std::string &name, int &controlHostId) {
    for (const FSMOMap &entry : vFileServers) {
        if (entry.sFileServerName != name && !Contains(entry.vAliases, name))
            continue;
        // This can be 0 with a result of true: the id is recorded only for a connection whose
        // credentials were found by control-host id, not through the item or the name.
        controlHostId = entry.iControlHostId;
        EvDebug().DebugLvl("NAConnectionObjectCache::GetControlHostId", 0, llJobId,
                           "File server[%s] has controlhost id[%d]", name.c_str(), controlHostId);
        return true;
    }
    return false;
}

// The per-call cache of array connections: one connected ManageONTAP per file server, found
// by its array name or by any name it was already asked for, and one OCUM/DFM server object
// per management server.
//
// The cache owns every object it hands out, connected or not, and destroys them all with
// itself; callers never close or delete them. The file-server list and the server list each
// have a lock, held for a whole look-up including the credential look-up and the connect, so
// that workers sharing the cache get one object per file server and connect one at a time.
// The two locks are never held together; the array-info cache's lock is taken inside them.
#pragma once
#include "array/ArrayInfoCache.h"
#include "host/KDSOHost.h"
#include "kd/KdCriticalSection.h"
#include "ontap/ManageONTAP.h"
#include "ontap/ManageONTAPDFM.h"

#include <memory>
#include <string>
#include <vector>

// One cached file-server connection.
struct FSMOMap {
    std::string sFileServerName;       // the entry's array name
    std::vector<std::string> vAliases; // the other names callers used for it
    std::unique_ptr<ManageONTAP> pOntap;
    int iControlHostId = 0; // when the credentials were found by control-host id
};

// One cached management-server connection.
struct OCUMMOMap {
    std::string sServerName; // exactly as requested
    std::unique_ptr<ManageONTAPDFMBase> pDFM;
    ::eDFMType eDFMType = DFM_TYPE_NONE;
};

class NAConnectionObjectCache {
  public:
    // util and arrayCache are borrowed; arrayCache may be null.
    NAConnectionObjectCache(KDUint64 jobId, KDSO::KDOSUtil *util, NAArrayInfoCache *arrayCache);
    ~NAConnectionObjectCache();
    NAConnectionObjectCache(const NAConnectionObjectCache &) = delete;
    NAConnectionObjectCache &operator=(const NAConnectionObjectCache &) = delete;

    // The connection to the file server known as name: connected, or, when the connect was
    // refused, a new unconnected object carrying the refused attempt's error (never handed
    // out again); null when no credentials were found. Credentials come from the item's
    // entry when it names this file server, else by controlHostId (when not 0), else by name.
    ManageONTAP *GetOntapConnectionObject(const std::string &name, KDSO::SnapInfo *item,
                                          int controlHostId, montapConnectType connectType);
    // The server object of the management server name, with its kind in dfmType; null when
    // no credentials were found or the server refused.
    ManageONTAPDFMBase *GetOCUMConnectionObject(const std::string &name, eDFMType &dfmType,
                                                int controlHostId);
    // True with the control-host id of the cached connection known as name. Takes no lock:
    // for use while no thread adds entries.
    bool GetControlHostId(const std::string &name, int &controlHostId);

  private:
    FSMOMap *FindFileServer(const std::string &name);
    // The credentials of name from array management; failureFormat (with one %s for the
    // name) is logged when there are none.
    bool CredentialsByName(const char *tag, const char *failureFormat, const std::string &name,
                           _NAArrayNameAndCreds &record);
    bool FindFileServerCredentials(const std::string &name, KDSO::SnapInfo *item, int controlHostId,
                                   _NAArrayNameAndCreds &record, int &foundById);
    ManageONTAP *Connect(const std::string &name, const _NAArrayNameAndCreds &record, int foundById,
                         montapConnectType connectType);
    bool FindServerCredentials(const std::string &name, int controlHostId,
                               _NAArrayNameAndCreds &record);

    KDUint64 llJobId;
    KdCriticalSection csFileServerLock;
    std::vector<FSMOMap> vFileServers;
    // Objects whose connect was refused: not reused, destroyed with the cache.
    std::vector<std::unique_ptr<ManageONTAP>> vRefused;
    KdCriticalSection csOCUMLock;
    std::vector<OCUMMOMap> vOCUMServers;
    KDSO::KDOSUtil *pOSUtil;
    NAArrayInfoCache *pArrayCache;
};

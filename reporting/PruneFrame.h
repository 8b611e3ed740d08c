// The frame that the three prune entry points share: per request the preset status, the
// management server's host info and connection, the request's own values, and the result.
#pragma once
#include "reporting/PruneInfo.h"

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

// What a request's own step works with.
struct PruneRequestContext {
    KDUint64 llJobId = 0;
    KDSO::KDOSUtil *pUtil = nullptr;
    NAConnectionObjectCache *pCache = nullptr;
    ManageONTAPDFMBase *pServer = nullptr;
    eDFMType eKind = DFM_TYPE_NONE;
    std::string sServerName;
    int iIndex = 0;
    std::map<PruneInfoType_t, std::string> values;

    const std::string &Value(PruneInfoType_t kind) { return values[kind]; }
};

template <typename Request> struct PruneEntry {
    const char *tag;
    const char *requestNoun; // "Request to prune [<count>] <noun>"
    const char *resultNoun;  // "Deleted [<successes>] <noun> out of [<count>]"
    int presetStatus;
    int noConnectionStatus; // 0: the status stays preset
    std::vector<PruneInfoType_t> kinds;
    bool (*read)(Request *, PruneInfoType_t, std::string &, KDSO::KDOSUtil *);
    // Called once before the first request (may be empty).
    std::function<void(PruneRequestContext &)> before;
    // The request's own step; true when it succeeded (its success status set).
    std::function<bool(Request *, PruneRequestContext &)> run;
};

// "TRUE" or "FALSE".
const char *FlagText(bool flag);
// The text, or "EMPTY" when it is empty.
const char *OrEmptyText(const std::string &text);

// Runs every request of a prune entry point and returns the result code.
template <typename Request>
int RunPruneRequests(Request **requests, std::int16_t count, KDSO::KDOSUtil *util,
                     const PruneEntry<Request> &entry);

extern template int RunPruneRequests(KDSO::DataSetPruneInfo **, std::int16_t, KDSO::KDOSUtil *,
                                     const PruneEntry<KDSO::DataSetPruneInfo> &);
extern template int RunPruneRequests(KDSO::DataSetMemberPruneInfo **, std::int16_t,
                                     KDSO::KDOSUtil *,
                                     const PruneEntry<KDSO::DataSetMemberPruneInfo> &);
extern template int RunPruneRequests(KDSO::StorageServicePruneInfo **, std::int16_t,
                                     KDSO::KDOSUtil *,
                                     const PruneEntry<KDSO::StorageServicePruneInfo> &);

/*
 * Runs a batch of prune requests through one sequence, with the differences between the request
 * types supplied by a PruneEntry. Each request gets its preset status, then a server connection
 * built from its own host info, then the values its entry lists, and last the entry's run step.
 * One context and one connection cache serve the whole batch, so the values and the server pointer
 * are cleared at the start of each turn. A failed stage ends only that request, and the number of
 * successes goes into the result code.
 */
#include "reporting/PruneFrame.h"

#include "array/ArrayInfoString.h"
#include "host/EntryFrame.h"
#include "kd/EvDebug.h"

const char *FlagText(bool flag) {
    return flag ? "TRUE" : "FALSE";
}

// For non-empty text the pointer leads into the argument itself, so it must not be kept beyond the
// string's life.
const char *OrEmptyText(const std::string &text) {
    return text.empty() ? "EMPTY" : text.c_str();
}

namespace {

// Reads the host info and connects to its management server; false (logged on the request)
// when either fails.
template <typename Request>
bool ConnectPruneServer(Request *request, const PruneEntry<Request> &entry,
                        PruneRequestContext &context) {
    std::string hostInfo;
    if (!entry.read(request, PRUNE_INFO_OCUM_HOST_INFO, hostInfo, context.pUtil)) {
        request->LogMessage(2, entry.tag, "%s", "Failed to get OCUM information");
        return false;
    }
    PrintArrayInfo(hostInfo);
    std::string login, password;
    ParseArrayInfo(context.llJobId, hostInfo, context.sServerName, login, password);
    context.pServer =
        context.pCache->GetOCUMConnectionObject(context.sServerName, context.eKind, 0);
    if (context.pServer)
        return true;
    request->LogMessage(2, entry.tag, "Failed to connect to OCUM server[%s], Login[%s]",
                        context.sServerName.c_str(), login.c_str());
    // Only a failed connection gets this status. A request whose host info could not be read has
    // already returned and keeps the preset one.
    if (entry.noConnectionStatus)
        request->SetStatus(entry.noConnectionStatus);
    return false;
}

} // namespace

template <typename Request>
int RunPruneRequests(Request **requests, std::int16_t count, KDSO::KDOSUtil *util,
                     const PruneEntry<Request> &entry) {
    EvDebug log;
    PruneRequestContext context;
    context.llJobId = util ? util->getJobId() : 0;
    context.pUtil = util;
    NAConnectionObjectCache cache(context.llJobId, util, nullptr);
    context.pCache = &cache;
    int succeeded = 0;
    log.DebugLvl(entry.tag, 0, context.llJobId, "Request to prune [%d] %s", static_cast<int>(count),
                 entry.requestNoun);
    if (entry.before)
        entry.before(context);
    // A null array or util skips the loop but still yields a result code with no successes. Null
    // entries are passed over yet stay in count: with three entries, one of them null and two
    // pruned, the result is computed from 2 out of 3.
    for (std::int16_t index = 0; requests && util && index < count; ++index) {
        Request *request = requests[index];
        if (!request)
            continue;
        context.values.clear();
        context.pServer = nullptr;
        context.iIndex = index;
        // Set before anything can fail, so every early exit below leaves a meaningful status on
        // the request.
        request->SetStatus(entry.presetStatus);
        if (!ConnectPruneServer(request, entry, context))
            continue;
        bool read = true;
        // The break leaves only this inner loop; the read flag is what keeps the run step from
        // starting with incomplete values.
        for (PruneInfoType_t kind : entry.kinds)
            if (!entry.read(request, kind, context.values[kind], util)) {
                request->LogMessage(2, entry.tag, "%s", "Failed to get information from db.");
                read = false;
                break;
            }
        if (read && entry.run(request, context))
            ++succeeded;
    }
    log.DebugLvl(entry.tag, 0, context.llJobId, "Deleted [%d] %s out of [%d]", succeeded,
                 entry.resultNoun, static_cast<int>(count));
    return ComputeResultCode(succeeded, count);
}

// The template's body is visible only in this source file, so a further request type needs its own
// instantiation here or its entry point will not link.
template int RunPruneRequests(KDSO::DataSetPruneInfo **, std::int16_t, KDSO::KDOSUtil *,
                              const PruneEntry<KDSO::DataSetPruneInfo> &);
template int RunPruneRequests(KDSO::DataSetMemberPruneInfo **, std::int16_t, KDSO::KDOSUtil *,
                              const PruneEntry<KDSO::DataSetMemberPruneInfo> &);
template int RunPruneRequests(KDSO::StorageServicePruneInfo **, std::int16_t, KDSO::KDOSUtil *,
                              const PruneEntry<KDSO::StorageServicePruneInfo> &);

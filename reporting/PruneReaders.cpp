// The readers of the prune requests' values.
#include "kd/EvDebug.h"
#include "reporting/PruneInfo.h"

#include <vector>

namespace {

constexpr std::uint32_t kStartSize = 4096;
// One try with the start size and at most two with a regrown buffer, so a host that keeps
// answering "too small" cannot hold the loop.
constexpr int kCalls = 3;

template <typename Request> using PruneGetter = int (Request::*)(char *buffer, std::uint32_t *size);

// The getter's text under the prune getters' protocol: 0 done, 2 too small (size needed).
template <typename Request>
bool ReadPruneText(Request *request, PruneGetter<Request> getter, std::string &value) {
    std::vector<char> buffer(kStartSize);
    std::uint32_t size = kStartSize;
    // Starting at "too small" lets the first pass enter the loop.
    int answer = 2;
    for (int call = 0; call < kCalls && answer == 2; ++call) {
        if (call > 0) {
            try {
                // The size the host left from the previous call becomes the new length. If the
                // first call offers 4096 bytes and gets answer 2 with size 10000, the second call
                // offers 10000.
                buffer.assign(size, '\0');
            } catch (const std::bad_alloc &) {
                // A failed allocation is turned into an empty buffer, so the next call passes null
                // with size 0 instead of letting the exception reach the extern "C" entry points.
                buffer.clear();
                size = 0;
            }
        }
        size = static_cast<std::uint32_t>(buffer.size());
        answer = (request->*getter)(buffer.empty() ? nullptr : buffer.data(), &size);
    }
    // An empty buffer fails even when the answer is 0, because there is no text to take. An empty
    // text in a real buffer is a success, which is how a request can carry an optional value.
    if (answer != 0 || buffer.empty())
        return false;
    // Forces an end inside the buffer before it is read as a C string; a text that fills it
    // without a terminator loses its last character.
    buffer.back() = '\0';
    value = buffer.data();
    return true;
}

// Common end of the three readers. The inputs are checked before the request is touched, so that
// failure goes to the debug log, while later ones are logged on the request. The value is left
// unchanged on failure.
template <typename Request>
bool ReadPruneInfo(const char *tag, Request *request, PruneInfoType_t kind,
                   PruneGetter<Request> getter, std::string &value, KDSO::KDOSUtil *util) {
    if (!request || kind == 0 || !util) {
        EvDebug().DebugLvl(tag, -1, "Invalid inputs. InfoType[%d]", static_cast<int>(kind));
        return false;
    }
    if (!getter || !ReadPruneText(request, getter, value)) {
        request->LogMessage(2, tag, "Failed to get information[%d]", static_cast<int>(kind));
        return false;
    }
    // The host info is kept out of the log because the login and password are parsed from it.
    if (kind != PRUNE_INFO_OCUM_HOST_INFO)
        EvDebug().DebugLvl(tag, 5, "InfoType[%d], Data[%s]", static_cast<int>(kind), value.c_str());
    return true;
}

} // namespace

// Only picks the getter for the kind; ReadPruneInfo does the checks and the call. A kind that this
// request lacks, such as PRUNE_INFO_MEMBER_NAME, leaves the getter null and is reported as a
// failed read. Taking a member's address does not touch the request, so a null one is still caught
// later.
bool GetDSPruneInfo(KDSO::DataSetPruneInfo *request, PruneInfoType_t kind, std::string &value,
                    KDSO::KDOSUtil *util) {
    typedef KDSO::DataSetPruneInfo R;
    PruneGetter<R> getter = nullptr;
    switch (kind) {
    case PRUNE_INFO_DATASET_NAME:
        getter = &R::GetDatasetName;
        break;
    case PRUNE_INFO_DATASET_ID:
        getter = &R::GetDatasetId;
        break;
    case PRUNE_INFO_STORAGE_SERVICE_NAME:
        getter = &R::GetStorageServiceName;
        break;
    case PRUNE_INFO_STORAGE_SERVICE_ID:
        getter = &R::GetStorageServiceId;
        break;
    case PRUNE_INFO_OCUM_HOST_INFO:
        getter = &R::GetHostInfo;
        break;
    default:
        break;
    }
    return ReadPruneInfo("KDSnapNetapp::GetDSPruneInfo", request, kind, getter, value, util);
}

// Accepts the dataset request's kinds plus the member's name and id; the storage-service node id
// is refused through the null getter.
bool GetDSMemberPruneInfo(KDSO::DataSetMemberPruneInfo *request, PruneInfoType_t kind,
                          std::string &value, KDSO::KDOSUtil *util) {
    typedef KDSO::DataSetMemberPruneInfo R;
    PruneGetter<R> getter = nullptr;
    switch (kind) {
    case PRUNE_INFO_DATASET_NAME:
        getter = &R::GetDatasetName;
        break;
    case PRUNE_INFO_DATASET_ID:
        getter = &R::GetDatasetId;
        break;
    case PRUNE_INFO_MEMBER_NAME:
        getter = &R::GetDatasetMemberName;
        break;
    case PRUNE_INFO_MEMBER_ID:
        getter = &R::GetDatasetMemberId;
        break;
    case PRUNE_INFO_STORAGE_SERVICE_NAME:
        getter = &R::GetStorageServiceName;
        break;
    case PRUNE_INFO_STORAGE_SERVICE_ID:
        getter = &R::GetStorageServiceId;
        break;
    case PRUNE_INFO_OCUM_HOST_INFO:
        getter = &R::GetHostInfo;
        break;
    default:
        break;
    }
    return ReadPruneInfo("KDSnapNetapp::GetDSMemberPruneInfo", request, kind, getter, value, util);
}

bool GetStorageServicePruneInfo(KDSO::StorageServicePruneInfo *request, PruneInfoType_t kind,
                                std::string &value, KDSO::KDOSUtil *util) {
    typedef KDSO::StorageServicePruneInfo R;
    PruneGetter<R> getter = nullptr;
    switch (kind) {
    case PRUNE_INFO_STORAGE_SERVICE_NAME:
        getter = &R::GetStorageServiceName;
        break;
    case PRUNE_INFO_STORAGE_SERVICE_ID:
        getter = &R::GetStorageServiceId;
        break;
    case PRUNE_INFO_OCUM_HOST_INFO:
        getter = &R::GetHostInfo;
        break;
    // May come back as an empty text, which PruneService takes as a request for the whole service.
    case PRUNE_INFO_STORAGE_SERVICE_NODE_ID:
        getter = &R::GetStorageServiceNodeId;
        break;
    default:
        break;
    }
    return ReadPruneInfo("bool GetStorageServicePruneInfo(KDSO::StorageServicePruneInfo*, "
                         "PruneInfoType_t, std::string&, KDSO::KDOSUtil*)",
                         request, kind, getter, value, util);
}

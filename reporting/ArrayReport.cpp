// kdso_getArrayInfo: every registered array with its system information, administration
// console, capacity and storage pools; the volume and LUN passes are in VolumeReport.cpp.
#include "reporting/ArrayReport.h"

#include "host/SettingsReaders.h"
#include "kd/EvDebug.h"
#include "reporting/ArrayReportTurn.h"
#include "reporting/ReportCredentials.h"

#include <memory>
#include <vector>

// Walks the host's list of registered arrays and, for one array after another, finds credentials,
// connects through ManageONTAP and writes what the array answers into the host's report objects.
// An ArrayTurn carries the job id, connection, name and id from step to step; a step that returns
// false ends that array's turn, and the loop goes on to the next array. Order matters within a
// turn: pools are registered before the known pools are refreshed, and volumes are collected
// before the database's volumes are checked against them. On a vserver connection the array's
// capacity is set late, from the pool refresh.
const char *const kArrayReportTag = "KDSnapEngineNetApp::kdso_getArrayData";

namespace {

// The name buffers get a terminator forced into their last byte after the host fills them, so at
// most 511 characters of an array name and 255 of a pool name are used.
constexpr int kArrayNameSize = 512;
constexpr int kPoolNameSize = 256;
constexpr int kPasswordSize = 256;
constexpr unsigned kMiBShift = 20;

// Sums the raw sizes and converts once in SetOn, so the remainders below one MiB add up instead of
// being cut off per aggregate. Two aggregates of 1572864 give 3145728, and shifted by 20 that is
// 3; shifting each one first would give 1 + 1 = 2.
struct Capacity {
    KDUint64 llTotal = 0;
    KDUint64 llAvailable = 0;
    void Add(const MOAggregateInfo &aggregate) {
        llTotal += aggregate.llTotalSize;
        llAvailable += aggregate.llAvailableSize;
    }
    void SetOn(KDSO::ArrayReportInfo *array) const {
        array->SetSpaceValue1MB(llTotal >> kMiBShift);
        array->SetSpaceValue3MB(llAvailable >> kMiBShift);
    }
};

// "sSkipLunDataCollection": on when it starts with 'T' or 't' or reads "true" in any case.
bool SkipLunCollection(KDSO::KDOSUtil *util) {
    std::string value;
    ReadAdditionalSetting(util, "sSkipLunDataCollection", 64, value);
    if (value.empty())
        return false;
    if (value[0] == 'T' || value[0] == 't')
        return true;
    return value.size() == 4 && (value[1] | 0x20) == 'r' && (value[2] | 0x20) == 'u' &&
           (value[3] | 0x20) == 'e';
}

// A failure is recorded on the array as not collected, with the connection's last error, and
// leaves the text fields unset here. It does not end the turn: the caller goes on to the console,
// pools and volumes.
void ReportSystemInformation(ManageONTAP &ontap, KDSO::ArrayReportInfo *array) {
    MOSystemInfo info;
    if (!ontap.GetSystemInformation(info)) {
        array->SetCollected(0);
        array->SetErrorCode(ontap.GetLastError());
        return;
    }
    array->SetCollected(1);
    array->SetErrorCode(0);
    array->SetSystemText1(info.sText1.c_str());
    array->SetSystemText2(info.sText2.c_str());
    array->SetSystemText3(info.sText3.c_str());
    array->SetSystemText4(info.sText4.c_str());
    array->SetSystemText5(info.sText5.c_str());
}

void ReportAdminConsole(ArrayTurn &turn, KDSO::ArrayReportInfo *array) {
    int major = 0, minor = 0, micro = 0;
    if (!turn.pOntap->GetFileServerVersion(major, minor, micro, false))
        return;
    // Versions up to and including 8.0 get the address: 7.3 and 8.0 pass, 8.1 and 9.0 only log.
    // When the version can't be read, neither happens.
    if (major < 8 || (major == 8 && minor == 0)) {
        const std::string url = "http://" + turn.sArrayName + "/na_admin";
        array->SetAdminConsoleURL(url.c_str());
        return;
    }
    EvDebug().DebugLvl(kArrayReportTag, 0, turn.llJobId, "Not setting admin console for array[%s].",
                       turn.sArrayName.c_str());
}

// The array's aggregates; false ends the turn.
bool ListAggregates(ArrayTurn &turn, const ReportCredentials &credentials, bool onVserver,
                    std::vector<MOAggregateInfo> &aggregates, KDSO::ArrayReportInfo *array) {
    EvDebug log;
    const char *name = turn.sArrayName.c_str();
    // Outside a vserver the empty name asks for the whole list, and the sizes that come with it
    // give the array's capacity at once.
    if (!onVserver) {
        if (!turn.pOntap->GetAggrInfo(aggregates, "")) {
            log.DebugLvl(kArrayReportTag, -1, turn.llJobId,
                         "Unable to get the aggregate list for array[%s].", name);
            return false;
        }
        Capacity capacity;
        for (const MOAggregateInfo &aggregate : aggregates)
            capacity.Add(aggregate);
        capacity.SetOn(array);
    } else {
        log.DebugLvl(kArrayReportTag, -1, turn.llJobId, "%s",
                     "ManageONTAP::GetAggrInfo() is not supported for vservers");
        std::vector<MOVserverInfo_t> vservers;
        if (!turn.pOntap->GetVserverList(vservers, credentials.sVserverName, true, 2)) {
            log.DebugLvl(kArrayReportTag, -1, turn.llJobId,
                         "Unable to get the vserver info for vserver[%s].", name);
            return false;
        }
        // These entries carry a name and no sizes, which is enough for RegisterPools; the capacity
        // has to wait for RefreshPools. Names are not compared, so an aggregate assigned to two
        // vservers appears twice in the list.
        for (const MOVserverInfo_t &vserver : vservers)
            for (const std::string &aggregateName : vserver.vAggregates) {
                MOAggregateInfo aggregate;
                aggregate.sName = aggregateName;
                aggregates.push_back(aggregate);
            }
    }
    // Both branches meet here: a call that succeeded but listed nothing also ends the turn, before
    // any pool is registered or marked deleted.
    if (aggregates.empty()) {
        log.DebugLvl(kArrayReportTag, -1, turn.llJobId, "Aggregate list is empty for array[%s].",
                     name);
        return false;
    }
    return true;
}

// Adds the aggregates the report object does not know yet, so that they have a record in the
// database. A failed insert is logged and the loop goes on with the next aggregate.
void RegisterPools(ArrayTurn &turn, int arrayValue,
                   const std::vector<MOAggregateInfo> &aggregates) {
    for (const MOAggregateInfo &aggregate : aggregates) {
        KDSO::StoragePoolReportInfo *found = nullptr;
        int poolId = 0;
        int arrayId = turn.iArrayId;
        const int known = turn.pReport->FindStoragePool(found, poolId, aggregate.sName, arrayId);
        // FindStoragePool hands over an object through the pointer; taking ownership here frees it
        // on the early continue as well as at the end of the pass.
        std::unique_ptr<KDSO::StoragePoolReportInfo> release(found);
        if (known == 0)
            continue;
        int newId = 0;
        if (turn.pReport->AddStoragePool(arrayValue, turn.iArrayId, aggregate.sName.c_str(),
                                         newId) != 0)
            EvDebug().DebugLvl(kArrayReportTag, -1, turn.llJobId,
                               "Failed to add details for storage pool[%s] to the DB.",
                               aggregate.sName.c_str());
    }
}

// The interface type of the turn's connection; false (logged with the array's text) when the
// array did not tell it. Which connection may speak for the pools then is not known.
bool ReadInterfaceType(ArrayTurn &turn, MOInterfaceType &type, const char *pool) {
    if (turn.pOntap->GetInterfaceType(type))
        return true;
    std::string error;
    turn.pOntap->GetLastError(error);
    if (pool)
        EvDebug().DebugLvl(kArrayReportTag, -1, turn.llJobId,
                           "Failed to get the interface type of array[%s]: %s. Storage pool[%s] "
                           "keeps its state.",
                           turn.sArrayName.c_str(), error.c_str(), pool);
    else
        EvDebug().DebugLvl(kArrayReportTag, -1, turn.llJobId,
                           "Failed to get the interface type of array[%s]: %s.",
                           turn.sArrayName.c_str(), error.c_str());
    // Resets whatever the failed call may have left in the output, so a caller that ignores the
    // result, as ReportArray does, treats the connection as not a vserver.
    type = MO_INTERFACE_UNKNOWN;
    return false;
}

// Three answers are needed because Gone makes RefreshPools mark the pool deleted, while Unknown
// must leave its record as it was.
enum class PoolOnArray { Found, Gone, Unknown };

// The pool's aggregate as the array answers now; on a vserver through the cluster. Gone
// only when the array says so (an empty answer, or "not found"); any other failure leaves
// the pool's state unknown.
PoolOnArray ReadPoolAggregate(ArrayTurn &turn, const ReportCredentials &credentials,
                              const std::string &pool, MOAggregateInfo &detail, int &lastError) {
    std::vector<MOAggregateInfo> details;
    int answered = turn.pOntap->GetAggrInfo(details, pool);
    // Taken before ReadInterfaceType makes another call on the same connection, so that the error
    // kept is the one of the aggregate query.
    lastError = turn.pOntap->GetLastError();
    MOInterfaceType type = MO_INTERFACE_UNKNOWN;
    if (!ReadInterfaceType(turn, type, pool.c_str()))
        return PoolOnArray::Unknown;
    // The vserver's own answer is thrown away and the cluster's takes its place, error code
    // included. The details are cleared first so that an entry from the vserver can't pass for one
    // from the cluster.
    if (type == MO_INTERFACE_VSERVER) {
        ManageONTAP cluster(turn.llJobId);
        cluster.SetConnectType(MONTAP_CONNECT_HTTP);
        cluster.SetFileServerName(credentials.sClusterName);
        cluster.SetLogin(credentials.sUserName);
        cluster.SetPassword(credentials.sPassword, true);
        details.clear();
        answered = cluster.GetAggrInfo(details, pool);
        lastError = cluster.GetLastError();
    }
    if (answered && !details.empty()) {
        detail = details.front();
        return PoolOnArray::Found;
    }
    // Answered with an empty list is Gone; not answered with MO_ERR_NOT_FOUND is Gone; not
    // answered with another error, such as a lost connection, is Unknown.
    return answered || lastError == MO_ERR_NOT_FOUND ? PoolOnArray::Gone : PoolOnArray::Unknown;
}

// Goes through the pools the database knows for this array, not through the list the array gave,
// since that is how a pool that has vanished from the array comes to be noticed.
void RefreshPools(ArrayTurn &turn, const ReportCredentials &credentials, bool onVserver,
                  KDSO::ArrayReportInfo *array) {
    EvDebug log;
    KDSO::StoragePoolReportInfo **pools = nullptr;
    int count = 0;
    if (turn.pReport->GetKnownStoragePoolList(pools, count, turn.iArrayId) != 0)
        return;
    Capacity capacity;
    for (int i = 0; pools && i < count; ++i) {
        KDSO::StoragePoolReportInfo *pool = pools[i];
        char name[kPoolNameSize] = {};
        int poolId = 0;
        if (pool->GetPoolNameAndId(name, kPoolNameSize, poolId) != 0) {
            log.DebugLvl(kArrayReportTag, -1, turn.llJobId, "%s",
                         "Failed to get storage pool details!!!");
            continue;
        }
        name[kPoolNameSize - 1] = '\0';
        MOAggregateInfo detail;
        int lastError = 0;
        const PoolOnArray state = ReadPoolAggregate(turn, credentials, name, detail, lastError);
        // No setter is called on this path, so the pool's earlier status, sizes and error code are
        // not touched.
        if (state == PoolOnArray::Unknown)
            continue;
        // The sizes are left alone; the status, the collected flag and the error code tell that
        // the pool is gone.
        if (state == PoolOnArray::Gone) {
            pool->SetStatus(KDSO::REPORT_STATUS_DELETED);
            pool->SetCollected(0);
            pool->SetErrorCode(lastError);
            continue;
        }
        pool->SetCollected(1);
        pool->SetErrorCode(0);
        pool->SetSpaceValue1MB(detail.llTotalSize >> kMiBShift);
        pool->SetSpaceValue2MB(detail.llUsedSize >> kMiBShift);
        pool->SetSpaceValue3MB(detail.llAvailableSize >> kMiBShift);
        pool->SetPoolValueA(detail.iValueA);
        pool->SetPoolValueB(detail.iValueB);
        pool->SetPoolText(detail.sText.c_str());
        pool->SetStatus(IsAggregateOffline(detail.iState) ? KDSO::REPORT_STATUS_OFFLINE
                                                          : KDSO::REPORT_STATUS_ONLINE);
        // Only pools found on the array count, so a pool that is gone or could not be read adds
        // nothing to the vserver's capacity.
        if (onVserver)
            capacity.Add(detail);
    }
    if (onVserver)
        capacity.SetOn(array);
    // The list came from the report object and goes back to it after the loop. That is why the
    // loop uses continue and never returns early.
    if (turn.pReport->DeleteStoragePoolList(pools, count) != 0)
        log.DebugLvl(kArrayReportTag, -1, turn.llJobId, "%s",
                     "Failed to delete StoragePoolList!!!");
}

// The credentials of the array; false (logged) skips it.
bool ArrayCredentials(ArrayTurn &turn, KDSO::KDOSUtil *util, ReportCredentials &credentials) {
    std::string alias;
    const CredentialLookup found = LookUpReportCredentials(
        turn.pReport, util, turn.sArrayName, kPasswordSize, turn.llJobId, credentials, alias);
    if (found == CredentialLookup::Found)
        return true;
    if (found == CredentialLookup::FoundByAlias) {
        // From here on the alias is the name used to connect, to build the console address and to
        // log. The array id stays the same, so the records still belong to the registered array.
        turn.sArrayName = alias;
        return true;
    }
    EvDebug().DebugLvl(kArrayReportTag, -1, turn.llJobId, "%s",
                       "Failed to get array credentials!!!");
    return false;
}

// Runs one array's turn. Each step before the volume pass either must succeed for the rest to make
// sense and returns, or, like the system information, only records its failure.
void ReportArray(KDUint64 jobId, KDSO::VolSnapArrayInfo *report, KDSO::KDOSUtil *util,
                 KDSO::ArrayReportInfo *array, bool skipLuns, TemporaryIds &ids) {
    EvDebug log;
    ArrayTurn turn;
    turn.llJobId = jobId;
    turn.pReport = report;
    turn.bSkipLuns = skipLuns;
    turn.pIds = &ids;
    char name[kArrayNameSize] = {};
    int arrayValue = 0;
    if (array->GetArrayNameAndType(name, kArrayNameSize, arrayValue) != 0) {
        log.DebugLvl(kArrayReportTag, -1, jobId, "%s", "Failed to get array details");
        return;
    }
    name[kArrayNameSize - 1] = '\0';
    turn.sArrayName = name;
    turn.iArrayId = array->GetArrayId();
    ReportCredentials credentials;
    if (!ArrayCredentials(turn, util, credentials))
        return;
    log.DebugLvl(kArrayReportTag, 0, jobId,
                 "+++++++++++++++++++++++++++++++++++Collecting reporting data for "
                 "array:[%s]++++++++++++++++++++++++++++++++++",
                 turn.sArrayName.c_str());
    ManageONTAP ontap(jobId);
    AimReportConnection(ontap, turn.sArrayName, credentials);
    if (!ontap.OpenConnection()) {
        log.DebugLvl(kArrayReportTag, -1, jobId, "%s", "Manageontap connection failed !!!");
        return;
    }
    // Set only once the connection is open; the steps below use this pointer without testing it.
    // It points to a local object, so it must not outlive this call.
    turn.pOntap = &ontap;
    ReportSystemInformation(ontap, array);
    ReportAdminConsole(turn, array);
    MOInterfaceType type = MO_INTERFACE_UNKNOWN;
    ReadInterfaceType(turn, type, nullptr);
    const bool onVserver = type == MO_INTERFACE_VSERVER;
    std::vector<MOAggregateInfo> aggregates;
    if (!ListAggregates(turn, credentials, onVserver, aggregates, array))
        return;
    RegisterPools(turn, arrayValue, aggregates);
    // Without a full volume list the check below would take volumes that were merely not read for
    // deleted ones, so the turn ends before CheckKnownVolumes.
    if (!ReportVolumesAndLuns(turn))
        return;
    RefreshPools(turn, credentials, onVserver, array);
    CheckKnownVolumes(turn);
    ontap.CloseConnection();
}

} // namespace

// States 2, 3, 8 and 13 count as offline. Any other value, 0 for example, makes RefreshPools
// report the pool as online.
bool IsAggregateOffline(int state) {
    return state == 2 || state == 3 || state == 8 || state == 13;
}

extern "C" int kdso_getArrayInfo(KDSO::VolSnapArrayInfo *report, KDSO::KDOSUtil *util) {
    EvDebug log;
    if (!report || !util)
        return 1;
    const KDUint64 jobId = util->getJobId();
    const bool skipLuns = SkipLunCollection(util);
    KDSO::ArrayReportInfo **arrays = nullptr;
    int count = 0;
    const int listed = report->GetArrayList(arrays, count);
    if (listed != 0) {
        log.DebugLvl(kArrayReportTag, -1, jobId, "%s", "Failed to get array list");
        return listed;
    }
    // One counter object serves all arrays, so temporary ids don't repeat between them: if the
    // first array's new volumes took -1 to -3, the next array goes on with -4.
    TemporaryIds ids;
    for (int i = 0; arrays && i < count; ++i)
        if (arrays[i])
            ReportArray(jobId, report, util, arrays[i], skipLuns, ids);
    // Freed after the loop because the turns write their results into these entries. A failure to
    // free is logged and does not change the result, nor does an array whose turn ended early.
    if (arrays && report->DeleteArrayList(arrays, count) != 0)
        log.DebugLvl(kArrayReportTag, -1, jobId, "%s", "Failed to delete ArrayList!!!");
    log.DebugLvl(kArrayReportTag, 0, "%s", "Done collecting array reporting data.");
    return 0;
}

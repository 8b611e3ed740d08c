/*
 * Stores array entries in a vector and finds them by a scan from the front. Each look-up and the
 * append take csLock before they touch the vector, and a hit is copied out under that lock, so the
 * caller's record is unaffected when a later append moves the vector's storage. A miss just
 * returns false; nothing here fetches or adds an entry on its own.
 */
#include "array/ArrayInfoCache.h"

#include "kd/EvDebug.h"

NAArrayInfoCache::NAArrayInfoCache(KDUint64 jobId) : llJobId(jobId) {}

bool NAArrayInfoCache::GetArrayInfo(const std::string &name, _NAArrayNameAndCreds &record) {
    static const char *const kTag = "NAArrayInfoCache::GetArrayInfo";
    KdCriticalSectionLock lock(csLock);
    EvDebug log;
    if (name.empty()) {
        log.DebugLvl(kTag, -1, llJobId, "Array name is empty.");
        return false;
    }
    log.DebugLvl(kTag, 5, llJobId, "Get array info for [%s]", name.c_str());
    for (const _NAArrayNameAndCreds &entry : vArrays) {
        if (entry.sArrayName == name) {
            log.DebugLvl(kTag, 0, llJobId, "Found array info for [%s] in the cache.", name.c_str());
            record = entry;
            return true;
        }
    }
    return false;
}

bool NAArrayInfoCache::GetArrayInfoByControlHostId(int controlHostId,
                                                   _NAArrayNameAndCreds &record) {
    static const char *const kTag = "NAArrayInfoCache::GetArrayInfoByControlHostId";
    KdCriticalSectionLock lock(csLock);
    EvDebug log;
    // Without this test, 0 would match the first entry whose iControlHostId is 0, whichever array
    // that is.
    if (controlHostId == 0) {
        log.DebugLvl(kTag, -1, llJobId, "Control Host Id is 0.");
        return false;
    }
    log.DebugLvl(kTag, 5, llJobId, "Get array info for control host[%d]", controlHostId);
    for (const _NAArrayNameAndCreds &entry : vArrays) {
        if (entry.iControlHostId == controlHostId) {
            log.DebugLvl(kTag, 0, llJobId, "Found array info for control host id[%d] in the cache.",
                         controlHostId);
            record = entry;
            return true;
        }
    }
    return false;
}

bool NAArrayInfoCache::AddArrayInfo(const _NAArrayNameAndCreds &record) {
    KdCriticalSectionLock lock(csLock);
    // Duplicates are not looked for: a second entry of the same name stays hidden behind the first
    // for look-ups by name.
    vArrays.push_back(record);
    EvDebug().DebugLvl("NAArrayInfoCache::AddArrayInfo", 0, "Added [%s] to the cache.",
                       record.sArrayName.c_str());
    return true;
}

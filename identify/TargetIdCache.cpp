/*
 * Holds the shared map, its stamp and their lock, with helpers that age, prune, log and reset
 * them. Expiry is only reported here; clearing the map is left to the caller holding the lock.
 */
#include "identify/TargetIdCache.h"

#include "kd/EvDebug.h"

#include <iterator>

KdCriticalSection g_oLockTargetIdentifierToFilerMap;
KDInt64 g_llTargetIdentifierToFilerMapTimeStamp = 0;

TargetIdentifierMap &TargetIdentifierToFilerMap() {
    static TargetIdentifierMap mapTargetIdentifierToFilerName;
    return mapTargetIdentifierToFilerName;
}

bool IsTargetIdentifierCacheExpired(KDInt64 now) {
    // With stamp 1000, the map is still valid at 605800 and expired at 605801.
    return g_llTargetIdentifierToFilerMapTimeStamp != 0 &&
           now - g_llTargetIdentifierToFilerMapTimeStamp > kTargetIdentifierCacheLifetime;
}

void ForgetTargetIdentifiersOf(const std::string &arrayName) {
    TargetIdentifierMap &map = TargetIdentifierToFilerMap();
    // Erasing invalidates the iterator, so the loop goes on from the one erase returns.
    for (auto it = map.begin(); it != map.end();)
        it = it->second == arrayName ? map.erase(it) : std::next(it);
}

void DumpTargetIdentifierCache(KDUint64 jobId) {
    const char *const tag = "DetermineFileServerVMWare";
    EvDebug log;
    log.DebugLvl(tag, 3, jobId, "Contents of target identifier to filer name cache");
    for (const auto &entry : TargetIdentifierToFilerMap())
        log.DebugLvl(tag, 3, jobId, "Target Identifier[%s], Array[%s]", entry.first.c_str(),
                     entry.second.c_str());
}

void ResetTargetIdentifierCache() {
    KdCriticalSectionLock lock(g_oLockTargetIdentifierToFilerMap);
    TargetIdentifierToFilerMap().clear();
    g_llTargetIdentifierToFilerMapTimeStamp = 0;
}

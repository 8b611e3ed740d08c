// The process-wide map from an array's SCSI target identifier (an iSCSI target node name, or
// an FC target WWPN in the array's form) to the name under which the array is registered in
// array management, so that identifying many VMware LUNs of one array costs one search of
// the registered arrays.
//
// The map is made empty on first use and lives until the process ends; its time stamp (world
// seconds of the last search, 0 before the first) and the lock that guards both are the only
// state the plug-in keeps between calls. The lock is constructed when the library is loaded.
// Every function below except ResetTargetIdentifierCache expects the caller to hold
// g_oLockTargetIdentifierToFilerMap.
#pragma once
#include "kd/KdCriticalSection.h"
#include "kd/KdTypes.h"

#include <map>
#include <string>

extern KdCriticalSection g_oLockTargetIdentifierToFilerMap;
extern KDInt64 g_llTargetIdentifierToFilerMapTimeStamp;

// Target identifier -> array name.
typedef std::map<std::string, std::string> TargetIdentifierMap;
TargetIdentifierMap &TargetIdentifierToFilerMap();

// Seconds after the last search when the whole map is dropped (a stamp older than this).
constexpr KDInt64 kTargetIdentifierCacheLifetime = 604800;

// True when the stamp is set and more than the lifetime lies between it and now.
bool IsTargetIdentifierCacheExpired(KDInt64 now);
// Removes every entry that names arrayName.
void ForgetTargetIdentifiersOf(const std::string &arrayName);
// Logs the map's contents (level 3).
void DumpTargetIdentifierCache(KDUint64 jobId);

// For tests only: empties the map and clears the stamp, under the lock.
void ResetTargetIdentifierCache();

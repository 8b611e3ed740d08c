// Reading a prepared item for the replication run, and grouping its transfer by destination
// array into levels.
#pragma once
#include "replication/TransferRecords.h"

#include <string>
#include <vector>

bool GetReplicationInfoFromSnap(KDSO::SnapInfo *item, KDSO::KDOSUtil *util,
                                _NAReplicationInfo &transfer, _NAArrayNameAndCreds &destination);
// Splits the replication metadata ("server|dstPath|srcPath|guid|constituent|"); true when
// all five fields were found.
bool ParseReplicationMetaData(const std::string &text, _NAReplicationInfo &transfer,
                              std::string &destinationServer, KDUint64 jobId);
bool GetCopyInformation(KDSO::SnapInfo *item, _NAReplicationInfo &transfer);
bool AddSnapToMap(std::vector<_NAArrayToReplicationInfoMap> &arrays,
                  const _NAArrayNameAndCreds &destination, const _NAReplicationInfo &transfer);

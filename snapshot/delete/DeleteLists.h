// The two delete lists of kdso_deleteSnaps and the functions that fill them: the regular list
// (file server, then its snapshots) and the OCUM/DFM list (management server, then its file
// servers, then their snapshots). Entries are found by the exact array name, case counting,
// and kept in the order first met; nodes in the order added.
#pragma once
#include "host/EngineRecords.h"

#include <cstdint>
#include <string>
#include <vector>

// Both return false when they reject the item (nothing is added).
//
// Appends a node (volume, snapshot, path, item) under the file server's entry. Rejects, with
// the debug line "Invalid Parameters.", credentials without name, login or password, an empty
// volume, snapshot name or path, or a null item.
bool AddSnapToRegSnapDeleteList(std::vector<DeleteSnapFilerInfo> &list,
                                const _NAArrayNameAndCreds &creds, const std::string &volume,
                                const std::string &path, const std::string &snapName,
                                KDSO::SnapInfo *item);

// Appends a node, with the DFM flag and every OCUM/DFM field, under the management server's
// entry and its file server's. Rejects as above, except that the path may be empty; both the
// server's and the file server's credentials need name, login and password.
bool AddSnapToDFMSnapDeleteList(std::vector<DeleteSnapDFMServerInfo> &list,
                                const _NAArrayNameAndCreds &serverCreds,
                                const _NAArrayNameAndCreds &filerCreds, const std::string &volume,
                                const std::string &path, const std::string &snapName,
                                const std::vector<std::int32_t> &backupInstanceIds,
                                const std::string &dataSetId, const std::string &storageServiceId,
                                const std::string &storageServiceNodeId, KDSO::SnapInfo *item,
                                KDSO::KDOSUtil *util, const _NAArrayNameAndCreds &primaryCreds,
                                const std::string &primaryVolume, const std::string &primaryPath,
                                const std::string &primarySnapName);

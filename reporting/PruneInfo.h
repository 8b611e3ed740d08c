// The pruning of management-server objects: the value kinds of the prune requests, their
// readers, and the checks that decide whether a dataset member or a storage-service node may
// go while backups may still need it.
#pragma once
#include "array/ConnectionCache.h"
#include "host/DfmRecords.h"
#include "host/KDSOHost.h"
#include "ontap/ManageONTAPDFM.h"

#include <string>

enum PruneInfoType_t {
    PRUNE_INFO_DATASET_NAME = 1,
    PRUNE_INFO_DATASET_ID = 2,
    PRUNE_INFO_MEMBER_NAME = 3,
    PRUNE_INFO_MEMBER_ID = 4,
    PRUNE_INFO_STORAGE_SERVICE_NAME = 5,
    PRUNE_INFO_STORAGE_SERVICE_ID = 6,
    PRUNE_INFO_OCUM_HOST_INFO = 7,
    PRUNE_INFO_STORAGE_SERVICE_NODE_ID = 8,
};

// One value of a request (at most three host calls, the buffer grown as the host asks);
// false when the kind does not belong to the request or the host gave no value.
bool GetDSPruneInfo(KDSO::DataSetPruneInfo *request, PruneInfoType_t kind, std::string &value,
                    KDSO::KDOSUtil *util);
bool GetDSMemberPruneInfo(KDSO::DataSetMemberPruneInfo *request, PruneInfoType_t kind,
                          std::string &value, KDSO::KDOSUtil *util);
bool GetStorageServicePruneInfo(KDSO::StorageServicePruneInfo *request, PruneInfoType_t kind,
                                std::string &value, KDSO::KDOSUtil *util);

// "<file server>:/<volume>[/...]" into file server and volume; 1 when split, else 0.
int ParseDSMember(const std::string &member, std::string &fileServer, std::string &volume);

// True when the volume must stay: it holds a snapshot the management server has not marked
// for expiration, or its state cannot be told for certain.
bool IsValidSnapshotPresent(ManageONTAPDFMBase *dfm, KDSO::KDOSUtil *util,
                            NAConnectionObjectCache *cache, const std::string &fileServer,
                            const std::string &volume);

// True when the member is listed with two or more subscription contexts.
bool IsMemberPartofMultipleSubscriptions(const std::string &memberId, const DataSetInfo &dataset);

// True when the member may leave its dataset: no copy of it still holds a valid backup.
bool IsDSMemberPrunable(ManageONTAPDFMBase *dfm, KDSO::KDOSUtil *util,
                        const std::string &datasetName, const std::string &datasetId,
                        const std::string &memberName, const std::string &memberId,
                        const std::string &serviceName, const std::string &serviceId,
                        DataSetInfo &dataset, NAConnectionObjectCache *cache, eDFMType kind);

// kdso_pruneDataSets and kdso_pruneDataSetMembers.
#include "reporting/Prune.h"
#include "reporting/PruneFrame.h"

#include <vector>

namespace {

// Removes datasets, or single members of them, from an OCUM server on request of the host. Both
// entry points fill a PruneEntry with texts, status codes, the keys they need and a callback, and
// leave the run to RunPruneRequests. The callbacks take names and ids from the request context,
// let IsDSMemberPrunable decide what may go, and call the server to remove it. They write a
// success status on the request once the object is gone, and return false otherwise. A dataset is
// deleted after its primary members, and only if all of them could be removed.
const char *const kDataSetsTag = "KDSnapNetApp::kdso_pruneDataSets";
const char *const kMembersTag = "KDSnapNetApp::kdso_pruneDataSetMembers";
const char *const kPrimaryNode = "Primary data";

// The primary members that may go are removed; true when every one of them could.
bool RemovePrimaryMembers(KDSO::DataSetPruneInfo *request, PruneRequestContext &context,
                          DataSetInfo &dataset, bool deleteSecondary) {
    const std::string &name = context.Value(PRUNE_INFO_DATASET_NAME);
    const std::string &id = context.Value(PRUNE_INFO_DATASET_ID);
    const std::string &serviceName = context.Value(PRUNE_INFO_STORAGE_SERVICE_NAME);
    const std::string &serviceId = context.Value(PRUNE_INFO_STORAGE_SERVICE_ID);
    // Turns false on the first refused member or failed removal and is not set back, but the loop
    // goes on. With members A and B prunable and C not, A and B are still removed, and the false
    // result keeps the dataset itself.
    bool allClear = true;
    std::vector<std::string> removals;
    // A copy, because the check below is handed the dataset and may fill it, as PruneMember relies
    // on; changing the original must not disturb the loops over nodes and members.
    const std::vector<DSNodeInfo> nodes = dataset.vNodes;
    for (const DSNodeInfo &node : nodes) {
        if (node.sName != kPrimaryNode)
            continue;
        for (const DSNodeMemberInfo &member : node.vMembers) {
            if (IsDSMemberPrunable(context.pServer, context.pUtil, name, id, member.sName,
                                   member.sId, serviceName, serviceId, dataset, context.pCache,
                                   context.eKind)) {
                request->LogMessage(0, kDataSetsTag, "Adding member[%s] for deletion",
                                    member.sName.c_str());
                removals.push_back(member.sName);
                continue;
            }
            request->LogMessage(0, kDataSetsTag,
                                "Member[%s] not eligible for deletion. Dataset/subscription "
                                "context[%s] cannot be deleted.",
                                member.sName.c_str(), name.c_str());
            allClear = false;
        }
        // Having nothing to remove is no failure by itself. A primary node without members leaves
        // the result true, so the dataset can still be deleted; if members were refused, the
        // result is already false.
        if (removals.empty()) {
            request->LogMessage(1, kDataSetsTag,
                                "Dataset/subscription context[%s] doesn't have any prunable "
                                "primary dataset members.",
                                name.c_str());
            continue;
        }
        // The server calls here report success as 1, so any other value counts as failure. Members
        // are removed by name, while the dataset and the service are given by id.
        if (context.pServer->DFMRemoveDatasetMembers(id, serviceId, removals, deleteSecondary) !=
            1) {
            request->LogMessage(2, kDataSetsTag,
                                "Failed to remove members for dataset/subscription context[%s]",
                                id.c_str());
            allClear = false;
        }
    }
    return allClear;
}

// Works in fixed order: look the dataset up, compare its name, remove the primary members, then
// delete it. A failure at any step returns false and leaves the request's status unwritten here,
// but members removed before the failure stay removed.
bool PruneDataSet(KDSO::DataSetPruneInfo *request, PruneRequestContext &context) {
    const std::string &name = context.Value(PRUNE_INFO_DATASET_NAME);
    const std::string &id = context.Value(PRUNE_INFO_DATASET_ID);
    const std::string &serviceName = context.Value(PRUNE_INFO_STORAGE_SERVICE_NAME);
    const std::string &serviceId = context.Value(PRUNE_INFO_STORAGE_SERVICE_ID);
    // The one flag governs both the removal of members and the deletion of the dataset, so
    // secondary volumes are treated the same way in both.
    const bool deleteSecondary = request->GetDeleteSecondaryVolumes();
    request->LogMessage(1, kDataSetsTag,
                        "[%d] DatasetName[%s], DatasetId[%s], StorageServiceName[%s], "
                        "StorageServiceId[%s], DeleteSecondaryVolumes[%s]",
                        context.iIndex, name.c_str(), id.c_str(), serviceName.c_str(),
                        serviceId.c_str(), FlagText(deleteSecondary));
    std::vector<DataSetInfo> listed;
    const int result = context.pServer->DFMDatasetList(listed, id, serviceId, false, true);
    // The server's last error speaks only for a call that failed.
    const bool gone = result == 1 ? listed.empty()
                                  : context.pServer->GetOntap().GetLastError() == MO_ERR_NO_DATASET;
    if (result != 1 && !gone) {
        request->LogMessage(2, kDataSetsTag, "Failed to get members for DSId[%s], SSId[%s]",
                            id.c_str(), OrEmptyText(serviceId));
        return false;
    }
    if (gone) {
        request->LogMessage(2, kDataSetsTag,
                            "No information found for dataset/subscription context name[%s] "
                            "dataset/subscription context Id[%s] from OCUM server[%s]. Treating "
                            "the dataset as externally deleted.",
                            name.c_str(), id.c_str(), context.sServerName.c_str());
        // What the request wanted is already so, hence the same status and result as after a
        // deletion made here. Returning also keeps the code below from calling front() on an empty
        // list.
        request->SetStatus(KDSO::PRUNE_STATUS_DATASET_DELETED);
        return true;
    }
    DataSetInfo &dataset = listed.front();
    // The lookup went by id, so a different name means the database and the server don't agree on
    // which dataset this is. Nothing has been removed at this point, and the request stops before
    // anything is.
    if (dataset.sName != name) {
        request->LogMessage(2, kDataSetsTag,
                            "Dataset name[%s] returned by OCUM server[%s] for DSId[%s] is "
                            "different than the name in db[%s].",
                            dataset.sName.c_str(), context.sServerName.c_str(), id.c_str(),
                            name.c_str());
        return false;
    }
    // Must come before the deletion: one member still held back is reason enough to keep the whole
    // dataset.
    if (!RemovePrimaryMembers(request, context, dataset, deleteSecondary))
        return false;
    request->LogMessage(2, kDataSetsTag,
                        "Members for dataset/subscription context[%s] cleaned up "
                        "successfully.Proceed with dataset/subscription context cleanup.",
                        id.c_str());
    DataSetReference reference;
    reference.sDataSetId = id;
    reference.sStorageServiceId = serviceId;
    if (context.pServer->DFMDeleteDataset(reference, deleteSecondary) != 1) {
        request->LogMessage(2, kDataSetsTag, "Failed to delete dataset/subscription context[%s]",
                            id.c_str());
        return false;
    }
    // Written only after the server confirmed the deletion.
    request->SetStatus(KDSO::PRUNE_STATUS_DATASET_DELETED);
    return true;
}

// Handles one member and leaves the dataset in place, even if this was its last one. Unlike
// PruneDataSet it does not look for a member that is already gone; that case is left to the check
// and the server's answer.
bool PruneMember(KDSO::DataSetMemberPruneInfo *request, PruneRequestContext &context) {
    const std::string &name = context.Value(PRUNE_INFO_DATASET_NAME);
    const std::string &id = context.Value(PRUNE_INFO_DATASET_ID);
    const std::string &serviceName = context.Value(PRUNE_INFO_STORAGE_SERVICE_NAME);
    const std::string &serviceId = context.Value(PRUNE_INFO_STORAGE_SERVICE_ID);
    const std::string &member = context.Value(PRUNE_INFO_MEMBER_NAME);
    const std::string &memberId = context.Value(PRUNE_INFO_MEMBER_ID);
    const bool deleteSecondary = request->GetDeleteSecondaryVolumes();
    request->LogMessage(1, kMembersTag,
                        "DatasetMemberName[%s], DatasetMemberId[%s], DatasetName[%s], "
                        "DatasetId[%s], StorageServiceName[%s], StorageServiceId[%s], "
                        "DeleteSecondaryVolumes[%s]",
                        member.c_str(), memberId.c_str(), name.c_str(), id.c_str(),
                        serviceName.c_str(), serviceId.c_str(), FlagText(deleteSecondary));
    DataSetInfo dataset; // empty: the check fetches the dataset itself
    // A refusal returns without a message of its own and without calling the server.
    if (!IsDSMemberPrunable(context.pServer, context.pUtil, name, id, member, memberId, serviceName,
                            serviceId, dataset, context.pCache, context.eKind))
        return false;
    request->LogMessage(0, kMembersTag, "Adding member[%s] for deletion", member.c_str());
    // The removal takes a list, here with one name in it. The member's id serves the check and the
    // log but is not passed on.
    if (context.pServer->DFMRemoveDatasetMembers(id, serviceId, {member}, deleteSecondary) != 1) {
        request->LogMessage(2, kMembersTag,
                            "Failed to remove member[%s] from dataset/subscription context[%s]",
                            member.c_str(), name.c_str());
        return false;
    }
    request->SetStatus(KDSO::PRUNE_STATUS_MEMBER_REMOVED);
    return true;
}

} // namespace

extern "C" int kdso_pruneDataSets(KDSO::DataSetPruneInfo **requests, std::int16_t count,
                                  KDSO::KDOSUtil *util) {
    // The values are matched by position, so their order has to follow the fields of PruneEntry.
    // The four keys are the ones PruneDataSet and RemovePrimaryMembers read through
    // context.Value(); a further key read there belongs in this list too.
    PruneEntry<KDSO::DataSetPruneInfo> entry{kDataSetsTag,
                                             "dataset/subscription contexts",
                                             "dataset/subscription contexts",
                                             KDSO::PRUNE_STATUS_DATASET_NOT_DELETED,
                                             KDSO::PRUNE_STATUS_OCUM_CONNECTION_FAILED,
                                             {PRUNE_INFO_DATASET_ID, PRUNE_INFO_DATASET_NAME,
                                              PRUNE_INFO_STORAGE_SERVICE_ID,
                                              PRUNE_INFO_STORAGE_SERVICE_NAME},
                                             &GetDSPruneInfo,
                                             nullptr,
                                             &PruneDataSet};
    return RunPruneRequests(requests, count, util, entry);
}

extern "C" int kdso_pruneDataSetMembers(KDSO::DataSetMemberPruneInfo **requests, std::int16_t count,
                                        KDSO::KDOSUtil *util) {
    // Same layout as the dataset entry, with two more keys because PruneMember also reads the
    // member's name and id. The fifth value is 0 where the dataset entry gives a status for a
    // failed OCUM connection.
    PruneEntry<KDSO::DataSetMemberPruneInfo> entry{
        kMembersTag,
        "dataset/subscription context members",
        "dataset/subscription members",
        KDSO::PRUNE_STATUS_MEMBER_NOT_REMOVED,
        0,
        {PRUNE_INFO_DATASET_ID, PRUNE_INFO_DATASET_NAME, PRUNE_INFO_STORAGE_SERVICE_ID,
         PRUNE_INFO_STORAGE_SERVICE_NAME, PRUNE_INFO_MEMBER_NAME, PRUNE_INFO_MEMBER_ID},
        &GetDSMemberPruneInfo,
        nullptr,
        &PruneMember};
    return RunPruneRequests(requests, count, util, entry);
}

// Reserving a relationship for a source in the product database: its two volumes as replica
// entities and the relationship as a replica group, with this source's earlier reservations
// that the destination no longer has marked externally deleted.
#include "kd/EvDebug.h"
#include "mmdb/KDMMSnapAPI.h"
#include "replication/RelationshipMgmt.h"

namespace {

const char *const kTag = "NARelationshipMgmt::ReserveRelationshipForSource";

// Gives the one group flag for the type; a type without a case here, such as
// RELATIONSHIP_TYPE_NONE, adds no bit.
std::uint64_t TypeFlag(eRelationshipType type) {
    switch (type) {
    case RELATIONSHIP_TYPE_VAULT:
        return kGroupFlagVault;
    case RELATIONSHIP_TYPE_MIRROR:
        return kGroupFlagMirror;
    case RELATIONSHIP_TYPE_MIRROR_VAULT:
        return kGroupFlagMirrorVault;
    case RELATIONSHIP_TYPE_VERSION_FLEXIBLE_MIRROR:
        return kGroupFlagFlexibleMirror;
    default:
        return 0;
    }
}

// The one volume at path on the connection; false (logged) when there is not exactly one.
bool OneVolume(ManageONTAP *ontap, KDUint64 jobId, const std::string &path, const std::string &svm,
               VolumeInfo_t &volume) {
    std::vector<VolumeInfo_t> volumes;
    // The output is written only on success. The caller reuses one variable for both volumes, so
    // it must return on false, or the source's UUID would be stored for the destination.
    if (ontap->GetVolumeList(volumes, path, std::vector<std::string>()) != 1 ||
        volumes.size() != 1) {
        EvDebug().DebugLvl(kTag, -1, jobId,
                           "Failed to get volume information for volume[%s] on SVM[%s].",
                           path.c_str(), svm.c_str());
        return false;
    }
    volume = volumes.front();
    return true;
}

int AddEntity(SMArrayReplicaInfo &request, int arrayNum, const std::string &uuid,
              const std::string &name) {
    SMReplicaEntityInfo entity;
    entity.setArrayNum(arrayNum);
    entity.setEntityId(uuid);
    entity.setEntityName(name);
    entity.setEntityType(1);
    // The returned id is what the group later names as its source or target, so both entities must
    // be added before the group.
    return request.addReplEntity(entity, true);
}

} // namespace

bool NARelationshipMgmt::ReserveRelationshipForSource(
    const _NASnapInfo &source, const std::string &id, ::eRelationshipType type,
    const std::string &srcSvm, const std::string &srcVolume, const std::string &dstSvm,
    const std::string &dstVolume, bool constituent) {
    EvDebug log;
    if (id.empty() || srcSvm.empty() || srcVolume.empty() || dstSvm.empty() || dstVolume.empty()) {
        log.DebugLvl(kTag, -1, llJobId, "%s", "Input parameters is/are empty.");
        return false;
    }
    // Two spellings of the same volume: "/svm1/vol1" finds it on the array, and "svm1:vol1" is the
    // entity name. The second must keep the form of EntityName in the reservations, since it is
    // compared with them below.
    const std::string srcPath = "/" + srcSvm + "/" + srcVolume;
    const std::string dstPath = "/" + dstSvm + "/" + dstVolume;
    const std::string srcName = srcSvm + ":" + srcVolume;
    const std::string dstName = dstSvm + ":" + dstVolume;
    const int srcId =
        source.iSVMControlHostId != 0 ? source.iSVMControlHostId : source.iControlHostId;

    SMArrayReplicaInfo request;
    VolumeInfo_t volume;
    ManageONTAP *ontap = Connection("", nullptr, srcId);
    if (!ontap) {
        log.DebugLvl(kTag, -1, llJobId, "Failed get connection information for SVM[%s]",
                     srcSvm.c_str());
        return false;
    }
    if (!OneVolume(ontap, llJobId, srcPath, srcSvm, volume))
        return false;
    const int srcEntity = AddEntity(request, srcId, volume.sUUID, srcName);
    ontap = Connection(dstSvm, nullptr, 0);
    if (!ontap) {
        log.DebugLvl(kTag, -1, llJobId, "Failed get connection information for SVM[%s]",
                     dstSvm.c_str());
        return false;
    }
    int dstId = 0;
    // An unknown destination id is not a failure; the entity is then recorded with 0.
    if (!pConnCache->GetControlHostId(dstSvm, dstId))
        dstId = 0;
    if (!OneVolume(ontap, llJobId, dstPath, dstSvm, volume))
        return false;
    const int dstEntity = AddEntity(request, dstId, volume.sUUID, dstName);

    SMReplicaGroupInfo group;
    group.setGroupId(id);
    group.setGroupType(1);
    group.setSrcEntityId(srcEntity);
    group.setTgtEntityId(dstEntity);
    // The bits are added to the flags the group already has: a mirror that is a constituent adds
    // 0x10 and 0x40, together 0x50.
    group.setFlags(group.getFlags() | TypeFlag(type) |
                   (constituent ? kGroupFlagSvmDrConstituent : 0));
    request.addReplGroup(group, true);
    for (const _DBRelationshipInfo &stale : vDBRelationships) {
        // Only reservations of this same source, by id and name, are marked, and only with a
        // status that says the relationship is gone. The status is RELATION_STATUS_NONE after
        // reading, so an unchecked reservation is left alone.
        if (stale.SrcEnitty.ArrayNum != srcId || stale.SrcEnitty.EntityName != srcName ||
            (stale.eStatus != RELATION_STATUS_NOT_ON_SOURCE &&
             stale.eStatus != RELATION_STATUS_NOT_ON_DESTINATION))
            continue;
        // The group object is reused, so the ids, flags and entities of the new reservation must
        // all be replaced; the group type stays 1. Flags of 0x10 go out as 0x12, and the unsigned
        // cast keeps a negative value from sign-extending into the upper 32 bits.
        group.setReplicaGroupId(stale.ReplicaGroupId);
        group.setGroupId(stale.GroupId);
        group.setFlags(static_cast<std::uint32_t>(stale.Flags) | kGroupFlagExternallyDeleted);
        group.setSrcEntityId(0);
        group.setTgtEntityId(0);
        request.addReplGroup(group, true);
        log.DebugLvl(kTag, 0, llJobId,
                     "Marking relationshipid[%s] as externally deleted. Destination path[%s]",
                     stale.GroupId.c_str(), stale.TgtEntity.EntityName.c_str());
    }

    KDMMSnapAPI database(kSnapDatabase);
    // The new group and the stale marks travel in one request. This method writes nothing to the
    // database before this call, so its earlier returns leave no partial reservation.
    if (database.updateReplicaGroups(llJobId, iCopyId, iAppId, request) != 1) {
        log.DebugLvl(kTag, -1, llJobId, "Failed to reserve relationship [%s] for source path[%s].",
                     id.c_str(), srcName.c_str());
        for (auto it = request.ReplicaGroupListBegin(); it != request.ReplicaGroupListEnd(); ++it)
            if (it->getErrorCode() > 0) {
                log.DebugLvl(kTag, -1, llJobId, "ERROR: Relationship is already in use. [%d] [%s].",
                             it->getErrorCode(), it->getErrorString().c_str());
                break;
            }
        return false;
    }
    for (auto it = request.ReplicaGroupListBegin(); it != request.ReplicaGroupListEnd(); ++it) {
        // The replica group id is read back after the update, as none was set on the new group.
        // The list also holds the stale groups, hence the match on the relationship id.
        if (it->getGroupId() != id)
            continue;
        if (source.pSnapInfo)
            source.pSnapInfo->SetReplicaGroupId(
                static_cast<KDUint64>(static_cast<std::int64_t>(it->getReplicaGroupId())));
        log.DebugLvl(kTag, 0, llJobId, "Associating replica group id[%d] for source path[%s].",
                     it->getReplicaGroupId(), source.sPath.c_str());
    }
    return true;
}

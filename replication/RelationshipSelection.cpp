// The relationship manager's choice for one source: a usable reservation of the database
// (pass 1), else the first relationship of the source that conforms to the SVM mappings, is
// usable on its destination and can be reserved (pass 2).
#include "host/HostVocabulary.h"
#include "kd/EvDebug.h"
#include "replication/RelationshipMgmt.h"

namespace {

const char *const kTag = "KdSnapNetApp::GetRelationshipTargetForSource";

// Reports the text on the item and sets error 62008 with it.
void Fail(KDSO::SnapInfo *item, const std::string &text) {
    // The item is optional. Without one the failure is not reported here, and the caller learns of
    // it only from the false result.
    if (!item)
        return;
    item->ReportMessage(2, text.c_str());
    item->SetErrorCode(HOST_ERR_STORAGE_LAYOUT, text.c_str());
}

} // namespace

// A failed listing on the source does not end the call, because pass 1 can still settle on a
// reservation by checking the destination alone. When the result is false, the three strings are
// empty: both passes fill them only together with a true answer. The constituent flag is not reset
// here, so after a false result it still has the value the caller passed in.
bool NARelationshipMgmt::GetRelationshipTargetForSource(const _NASnapInfo &source,
                                                        std::string &sourcePath,
                                                        std::string &destinationServer,
                                                        std::string &destinationPath,
                                                        bool &constituent) {
    sourcePath.clear();
    destinationServer.clear();
    destinationPath.clear();
    std::vector<SVSMRelationshipInfo> found;
    const bool listed = GetRelationshipsFromSourceSVM(source, found);
    // This condition governs only the log line. Both passes run the same way whether or not
    // anything was listed.
    if ((!listed || found.empty()) && !bMirrorVaultToTertiary)
        EvDebug().DebugLvl(kTag, 0, llJobId,
                           "No relationships found on source file server[%s] for path [%s]. "
                           "Using reserved relationships from the database.",
                           source.sFileServerName.c_str(), source.sPath.c_str());
    // This tells two kinds of false from pass 1 apart. If no reservation was usable and stopped is
    // false, pass 2 may look for a new relationship. If stopped is true, a matching reservation
    // failed in a way that must not be bypassed by choosing another one.
    bool stopped = false;
    const bool reserved = PassOne(source, found, sourcePath, destinationServer, destinationPath,
                                  constituent, stopped);
    if (reserved || stopped)
        return reserved;
    return PassTwo(source, found, sourcePath, destinationServer, destinationPath, constituent);
}

// Walks the reservations of this source and lets the destination check decide on each. A usable
// one does not end the loop, so with two usable matches the values of the later one are returned.
// The entries are taken by non-const reference because the checks work on the eStatus stored in
// the list.
bool NARelationshipMgmt::PassOne(const _NASnapInfo &source,
                                 const std::vector<SVSMRelationshipInfo> &found,
                                 std::string &sourcePath, std::string &destinationServer,
                                 std::string &destinationPath, bool &constituent, bool &stopped) {
    EvDebug log;
    KDSO::SnapInfo *item = source.pSnapInfo;
    bool answer = false;
    for (_DBRelationshipInfo &reservation : vDBRelationships) {
        const _DBRelationEntity &src = reservation.SrcEnitty;
        const _DBRelationEntity &tgt = reservation.TgtEntity;
        // The volume name must match, and the array number may equal either of the source's two
        // host ids. With ids 4 and 9, a reservation on array 9 is kept and one on array 5 is
        // skipped.
        if (src.sVolumeName != source.sVolumeName ||
            (src.ArrayNum != source.iControlHostId && src.ArrayNum != source.iSVMControlHostId))
            continue;
        const char *id = reservation.GroupId.c_str();
        log.DebugLvl(kTag, 0, llJobId,
                     "Found relationship[%s] for source path[%s], file server[%s] in db.", id,
                     src.EntityName.c_str(), source.sFileServerName.c_str());
        // A failure on the source is only logged. The relationship is still examined on its
        // destination, and that result alone decides whether it is used.
        if (!IsRelationshipValidOnSource(reservation.GroupId, found, reservation.eStatus))
            log.DebugLvl(kTag, 0, llJobId,
                         "Failed to validate RelationshipId[%s] on source SVM[%s].Validating the "
                         "relationship on destination SVM[%s]",
                         id, src.sSVMName.c_str(), tgt.sSVMName.c_str());
        if (IsRelationshipValidOnDestination(reservation.GroupId, tgt.sSVMName, tgt.sVolumeName,
                                             reservation.eStatus)) {
            log.DebugLvl(kTag, 0, llJobId,
                         "RelationshipId[%s], Replica Group Id[%d] can be used for replication.",
                         id, reservation.ReplicaGroupId);
            answer = true;
            sourcePath = src.EntityName;
            destinationServer = tgt.sSVMName;
            destinationPath = tgt.EntityName;
            // The id is widened as a signed number before it becomes unsigned, so a negative id
            // such as -1 turns into 18446744073709551615. The item is optional here too, and the
            // paths are returned without it.
            if (item)
                item->SetReplicaGroupId(
                    static_cast<KDUint64>(static_cast<std::int64_t>(reservation.ReplicaGroupId)));
            constituent = (reservation.Flags & kGroupFlagSvmDrConstituent) != 0;
            continue;
        }
        // Reached only when the destination check said no. The status now in the reservation
        // separates the one case that allows a search for another relationship from those that end
        // the job's choice.
        switch (reservation.eStatus) {
        // A relationship that is gone from the destination blocks nothing, so the loop goes on. If
        // no other reservation matches, stopped stays false and pass 2 runs.
        case RELATION_STATUS_NOT_ON_DESTINATION:
            log.DebugLvl(kTag, -1, llJobId,
                         "Relationship[%s] not found on target file server [%s]. Looking for a new "
                         "relationship.",
                         id, tgt.sSVMName.c_str());
            continue;
        case RELATION_STATUS_DESTINATION_UNREACHABLE:
            Fail(item, "Target SVM:[" + tgt.sSVMName +
                           "] is not reachable. Please make sure the target SVM is configured in "
                           "array management and is reachable.");
            break;
        case RELATION_STATUS_BROKEN_OFF:
            Fail(item, "Relationship [" + reservation.GroupId + "] with Source [" + src.EntityName +
                           "] and Destination [" + tgt.EntityName +
                           "] cannot be used for replication as the relationship is in a "
                           "'broken-off' state");
            break;
        // Any status without a case of its own lands here, so a newly added status stops the
        // selection until it is given a case.
        default:
            Fail(item, "Relationship[" + reservation.GroupId + "] Source[" + src.EntityName +
                           "] Destination[" + tgt.EntityName +
                           "] cannot be used for replication. Please make sure the relationship "
                           "status is Idle and resume the job.");
            break;
        }
        // The break in the cases above leaves only the switch, and these two lines are what end
        // the loop. The answer may already be true from an earlier reservation, and the caller
        // then receives that one's paths.
        stopped = true;
        return answer;
    }
    return answer;
}

// Returns the first mapping whose source and target names both equal those of the relationship.
// The UUID is compared only when both sides have one: with an empty UUID on either side the names
// decide, while two different UUIDs reject the mapping even if the names agree. The pointer refers
// into vSVMMappings and is valid only while that vector is unchanged.
const _DBSVMMapping *
NARelationshipMgmt::ConformingMapping(const _NASnapInfo &source,
                                      const SVSMRelationshipInfo &relationship) const {
    for (const _DBSVMMapping &mapping : vSVMMappings)
        if (mapping.SrcArrayName == relationship.sSrcFiler &&
            mapping.TgtArrayName == relationship.sDstFiler &&
            (source.sSVMUUID.empty() || mapping.SrcArrayUUID.empty() ||
             source.sSVMUUID == mapping.SrcArrayUUID))
            return &mapping;
    return nullptr;
}

// Tries the listed relationships in their order and takes the first that passes the mapping, the
// destination check and the reservation. The outputs are written only after the reservation has
// succeeded, so a false result leaves them as the caller cleared them.
bool NARelationshipMgmt::PassTwo(const _NASnapInfo &source,
                                 const std::vector<SVSMRelationshipInfo> &found,
                                 std::string &sourcePath, std::string &destinationServer,
                                 std::string &destinationPath, bool &constituent) {
    EvDebug log;
    KDSO::SnapInfo *item = source.pSnapInfo;
    for (const SVSMRelationshipInfo &relationship : found) {
        const char *id = relationship.sRelationshipId.c_str();
        // With no mappings configured there is nothing to conform to, and every listed
        // relationship stays a candidate.
        if (!vSVMMappings.empty()) {
            const _DBSVMMapping *mapping = ConformingMapping(source, relationship);
            if (!mapping) {
                log.DebugLvl(kTag, -1, llJobId,
                             "RelationshipId  [%s] doesn't conform with SVM Mapping.", id);
                continue;
            }
            log.DebugLvl(kTag, 0, llJobId,
                         "RelationshipId  [%s] conforms with SVM Mapping. Source SVM[%s]. Target "
                         "SVM[%s].",
                         id, mapping->SrcArrayName.c_str(), mapping->TgtArrayName.c_str());
        }
        // Starts fresh for each relationship, so the tests below cannot act on the status of the
        // previous one.
        eRelationStatus status = RELATION_STATUS_NONE;
        if (IsRelationshipValidOnDestination(relationship.sRelationshipId, relationship.sDstFiler,
                                             relationship.sDstVolume, status)) {
            log.DebugLvl(kTag, 0, llJobId,
                         "RelationshipId[%s] can be used for replication. Reserve the relationship",
                         id);
            // A relationship that cannot be reserved is passed over without setting an error on
            // the item, and the next one is tried. An error follows only if the whole list is used
            // up.
            if (!ReserveRelationshipForSource(
                    source, relationship.sRelationshipId, relationship.eRelationshipType,
                    relationship.sSrcFiler, relationship.sSrcVolume, relationship.sDstFiler,
                    relationship.sDstVolume, relationship.bIsConstituent))
                continue;
            log.DebugLvl(kTag, 0, llJobId,
                         "Successfully reserved relationship[%s] for file server[%s], volume[%s]. "
                         "Is Consituent Relationship[%s]",
                         id, source.sFileServerName.c_str(), source.sVolumeName.c_str(),
                         relationship.bIsConstituent ? "true" : "false");
            sourcePath = relationship.sSrcPath;
            destinationServer = relationship.sDstFiler;
            destinationPath = relationship.sDstPath;
            constituent = relationship.bIsConstituent;
            return true;
        }
        // An unreachable target ends the search at once, even if later relationships in the list
        // point to other targets. The same holds for the broken-off state below.
        if (status == RELATION_STATUS_DESTINATION_UNREACHABLE) {
            Fail(item, "Target SVM:[" + relationship.sDstFiler +
                           "] is not reachable. Please make sure the target SVM is configuredin "
                           "array management and is reachable.");
            return false;
        }
        if (status == RELATION_STATUS_BROKEN_OFF) {
            Fail(item, "Relationship [" + relationship.sRelationshipId + "] with Source [" +
                           relationship.sSrcPath + "] and Destination [" + relationship.sDstPath +
                           "] cannot be used for replication as the relationship is in a "
                           "'broken-off' state");
            return false;
        }
        // The remaining states only leave a message on the item, and the loop moves on to the next
        // relationship.
        if (item && status == RELATION_STATUS_NOT_ON_DESTINATION)
            item->LogMessage(
                2, kTag,
                "RelationshipId[%s] not seen on target svm[%s]. Look for another relationship.", id,
                relationship.sDstFiler.c_str());
        else if (item)
            item->LogMessage(2, kTag, "RelationshipId[%s] cannot be used for replication.", id);
    }
    // Reached when the list was empty or no candidate got through. The messages logged along the
    // way set no error code, so this call is what marks the item as failed.
    Fail(item, bMirrorVaultToTertiary
                   ? std::string("MirrorVault relationship is not supported for replication from "
                                 "secondary to tertiary node.")
                   : "No relationships found that can be used to replicate snapshots on file "
                     "server:[" +
                         source.sFileServerName + "] for source volume:[" + source.sVolumeName +
                         "].Please create a valid relationship if one doesn't exist or wait for "
                         "data transfer to complete before retrying the operation." +
                         "If SVM mapping is configured on secondary snapshot copy, file server "
                         "relationship must conform to the mapping.");
    return false;
}

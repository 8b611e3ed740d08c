// The relationship manager's look at the arrays: the relationships a source reports, and
// whether a relationship can be used on its source and on its destination.
#include "host/HostVocabulary.h"
#include "host/SettingsReaders.h"
#include "kd/EvDebug.h"
#include "replication/RelationshipMgmt.h"

namespace {

const char *const kLookupTag = "NARelationshipMgmt::GetRelationshipsFromSourceSVM";
const char *const kSourceTag = "NARelationshipMgmt::IsRelationshipValidOnSource";
const char *const kDestinationTag = "NARelationshipMgmt::IsRelationshipValidOnDestination";

// States in which a transfer is under way or waiting. Both validity checks treat them as usable
// but busy, unlike other non-idle states, which they refuse.
bool IsBusyStatus(const std::string &status) {
    return status == "transferring" || status == "finalizing" || status == "preparing" ||
           status == "queued";
}

// Without an item the text is dropped, so callers need no null test of their own.
void Report(KDSO::SnapInfo *item, const std::string &text) {
    if (item)
        item->ReportMessage(2, text.c_str());
}

void Append(std::vector<SVSMRelationshipInfo> &to, const std::vector<SVSMRelationshipInfo> &from) {
    to.insert(to.end(), from.begin(), from.end());
}

} // namespace

// Asks the source array for the relationships of source.sPath, first for the manager's own type
// and then for a related one: version-flexible mirrors for a mirror, mirror-vaults for a vault. A
// true result does not mean that something was found, so callers have to look at the list too.
bool NARelationshipMgmt::GetRelationshipsFromSourceSVM(
    const _NASnapInfo &source, std::vector<SVSMRelationshipInfo> &relationships) {
    EvDebug log;
    relationships.clear();
    // A member, so it must be reset for each lookup; a value left from an earlier source would
    // make the mirror-vaults of a primary copy look tertiary and change the final text.
    bMirrorVaultToTertiary = false;
    bool answer = true;
    KDSO::SnapInfo *item = source.pSnapInfo;
    const std::string from = " file server[" + source.sFileServerName + "].";
    ManageONTAP *ontap = Connection(source.sFileServerName, item, 0);
    if (ontap) {
        // Here eRelationshipType is the manager's current value, not the enum type of the same
        // name. A failure does not end the lookup, because the second query below may still find a
        // relationship and set answer back to true.
        if (ontap->GetSnapMirrorDestinationCMode(relationships, source.sPath, eRelationshipType) !=
            1) {
            Report(item, std::string(kLookupTag) +
                             "Failed to get relationship information from source file server[" +
                             source.sFileServerName + "].");
            answer = false;
        }
        // Filled apart from relationships, so that entries of the second kind can be told from
        // those of the first and be added or held back.
        std::vector<SVSMRelationshipInfo> more;
        if (eRelationshipType == RELATIONSHIP_TYPE_MIRROR) {
            log.DebugLvl(kLookupTag, 3, llJobId, "%s",
                         "Additonally check for flexible mirror relationship");
            if (ontap->GetSnapMirrorDestinationCMode(
                    more, source.sPath, RELATIONSHIP_TYPE_VERSION_FLEXIBLE_MIRROR) != 1)
                Report(item, std::string(kLookupTag) +
                                 "Unable to get version_flexible_mirror relationships from" + from);
            if (!more.empty()) {
                Append(relationships, more);
                if (item)
                    item->LogMessage(2, kLookupTag,
                                     "Found version-flexible-mirror relationships for source "
                                     "path:[%s]",
                                     source.sPath.c_str());
                answer = true;
            }
        } else if (eRelationshipType == RELATIONSHIP_TYPE_VAULT) {
            if (ontap->GetSnapMirrorDestinationCMode(more, source.sPath,
                                                     RELATIONSHIP_TYPE_MIRROR_VAULT) != 1)
                Report(item, std::string(kLookupTag) +
                                 "Unable to get mirror_vault relationships from" + from);
            if (!more.empty() && item) {
                item->LogMessage(1, kLookupTag,
                                 "Found mirror-vault relationships for source path:[%s]",
                                 source.sPath.c_str());
                int primary = 0;
                // Mirror-vaults count only when the item can tell whether its copy is the primary
                // one; if it cannot, they are left out of the list.
                if (item->GetValue(KDSO::GET_IS_SOURCE_COPY_PRIMARY_SNAP, &primary) != 0) {
                    log.DebugLvl(kLookupTag, -1, llJobId, "%s",
                                 "Unable to get the copy information");
                } else {
                    // Any value but 1 is taken to mean that the source is itself a copy, so the
                    // relationship leads on to a third node.
                    if (primary != 1) {
                        bMirrorVaultToTertiary = true;
                        log.DebugLvl(kLookupTag, 3, llJobId, "%s",
                                     "Found MirrorVault relationship between secondary and "
                                     "tertiary node");
                    }
                    int allowed = 0;
                    if (bMirrorVaultToTertiary &&
                        GetRegInt(nullptr, "nAllowMirrorVaultRelationship", &allowed))
                        log.DebugLvl(kLookupTag, 0, llJobId,
                                     "Found additional setting [nAllowMirrorVaultRelationship] "
                                     "set to [%d]",
                                     allowed);
                    // A primary source passes without the setting; a secondary one needs a value
                    // above 0, and with the starting 0 its relationships are held back.
                    if (!bMirrorVaultToTertiary || allowed > 0) {
                        Append(relationships, more);
                        answer = true;
                    }
                }
            }
        }
    }
    // The tertiary text is chosen only when nothing else was found; mirror-vaults held back beside
    // a plain vault cause no message here.
    if (relationships.empty())
        Report(item, bMirrorVaultToTertiary
                         ? std::string("MirrorVault relationship is not supported from secondary "
                                       "to tertiary node")
                         : "No relationships found on source file server:[" +
                               source.sFileServerName + "] for source volume:[" +
                               source.sVolumeName + "].");
    return answer;
}

// Judges the relationship from a list already fetched and makes no array call. True with
// RELATION_STATUS_NONE means idle, true with RELATION_STATUS_BUSY means usable but occupied, so
// the caller must read status as well.
bool NARelationshipMgmt::IsRelationshipValidOnSource(
    const std::string &id, const std::vector<SVSMRelationshipInfo> &relationships,
    eRelationStatus &status) {
    EvDebug log;
    status = RELATION_STATUS_NONE;
    // Missing input fails with RELATION_STATUS_NONE, which sets it apart from an id that was
    // looked for and not found.
    if (id.empty() || relationships.empty()) {
        log.DebugLvl(kSourceTag, -1, llJobId, "%s",
                     id.empty() ? "Relationship Id is empty" : "Relationship list is empty");
        return false;
    }
    for (const SVSMRelationshipInfo &relationship : relationships) {
        if (relationship.sRelationshipId != id)
            continue;
        log.DebugLvl(kSourceTag, 0, llJobId, "Validating relationship [%s]", id.c_str());
        const std::string &state = relationship.sRelationshipStatus;
        const char *src = relationship.sSrcPath.c_str();
        const char *dst = relationship.sDstPath.c_str();
        // An empty status is taken as idle here, while the destination check refuses it.
        if (state.empty() || state == "idle") {
            log.DebugLvl(kSourceTag, 0, llJobId,
                         "Relationship [%s] for the source [%s] and destination [%s] has status "
                         "[%s]",
                         id.c_str(), src, dst, state.c_str());
            return true;
        }
        log.DebugLvl(kSourceTag, -1, llJobId,
                     "Relationship [%s] for the source [%s] and destination [%s] has status "
                     "[%s].",
                     id.c_str(), src, dst, state.c_str());
        if (!IsBusyStatus(state))
            return false;
        status = RELATION_STATUS_BUSY;
        return true;
    }
    log.DebugLvl(kSourceTag, 0, llJobId, "Relationship[%s] not found on source file server.",
                 id.c_str());
    status = RELATION_STATUS_NOT_ON_SOURCE;
    return false;
}

// Asks the destination array itself, so it takes a connection and up to two queries.
// RELATION_STATUS_NONE goes with an idle relationship, but also with a failed query or an unusable
// state, so the return value has to be tested before status is read.
bool NARelationshipMgmt::IsRelationshipValidOnDestination(const std::string &id,
                                                          const std::string &svm,
                                                          const std::string &volume,
                                                          eRelationStatus &status) {
    EvDebug log;
    status = RELATION_STATUS_NONE;
    if (id.empty() || svm.empty()) {
        log.DebugLvl(kDestinationTag, -1, llJobId, "%s", "RelationshipId or Target SVM is empty");
        return false;
    }
    ManageONTAP *ontap = Connection(svm, nullptr, 0);
    if (!ontap) {
        log.DebugLvl(kDestinationTag, 0, llJobId,
                     "Unable to connect to destination file server[%s]", svm.c_str());
        status = RELATION_STATUS_DESTINATION_UNREACHABLE;
        return false;
    }
    std::vector<SVSMRelationshipInfo> list;
    // Searches by id alone first. Only an answered but empty list leads to the second search, by
    // SVM and volume; a failed query is not repeated.
    bool listed = ontap->GetSecondaryRelationsList(list, "", "", "", id) == 1;
    if (listed && list.empty())
        listed = ontap->GetSecondaryRelationsList(list, "", svm, volume, "") == 1;
    if (!listed) {
        const std::string text = std::string(kDestinationTag) +
                                 "Unable to get relationship status for relationship:[" + id +
                                 "] target SVM : [" + svm + "].";
        log.DebugLvl(kDestinationTag, -1, llJobId, "%s", text.c_str());
        return false;
    }
    // The second search does not filter by id and may return another relationship of the same
    // volume, so the id is compared here.
    if (list.empty() || list.front().sRelationshipId != id) {
        log.DebugLvl(kDestinationTag, 0, llJobId,
                     "Relationship Id[%s] not found on destination file server[%s]", id.c_str(),
                     svm.c_str());
        status = RELATION_STATUS_NOT_ON_DESTINATION;
        return false;
    }
    const SVSMRelationshipInfo &found = list.front();
    const std::string &state = found.sRelationshipStatus;
    // Tested before the status, because a broken-off mirror can be idle and would pass the next
    // test.
    if (found.sMirrorState == "broken-off") {
        log.DebugLvl(kDestinationTag, -1, llJobId,
                     "The snap mirror relationship with destination[%s] for source[%s] is in a "
                     "'broken-off' state. Relationship cannot be used for replication",
                     svm.c_str(), found.sSrcPath.c_str());
        status = RELATION_STATUS_BROKEN_OFF;
        return false;
    }
    if (state == "idle") {
        log.DebugLvl(kDestinationTag, 0, llJobId,
                     "Using relationship with destination[%s] for source[%s].", svm.c_str(),
                     found.sSrcPath.c_str());
        return true;
    }
    if (IsBusyStatus(state)) {
        log.DebugLvl(kDestinationTag, -1, llJobId,
                     "Relationship [%s] for the source [%s] and destination [%s] has status "
                     "[%s].",
                     id.c_str(), found.sSrcPath.c_str(), found.sDstPath.c_str(), state.c_str());
        status = RELATION_STATUS_BUSY;
        return true;
    }
    log.DebugLvl(kDestinationTag, 0, llJobId,
                 "Snapmirror relationship with destination[%s] has replication status[%s]. "
                 "Relationship cannot be used for replication.",
                 found.sDstPath.c_str(), state.c_str());
    // Reached with a status that is neither idle nor busy, an empty one included; the status
    // output stays RELATION_STATUS_NONE.
    return false;
}

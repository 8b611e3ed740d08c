/*
 * Turns the text stored with a prepared snapshot item into a transfer record and arranges the
 * records for the run. The stored text yields the destination server, the paths and the version
 * id, and the server name then leads to the array's credentials. The copy type and the source copy
 * decide the kind of relationship and whether the transfer goes to a third node. Finished records
 * are grouped by destination array and, within an array, into levels in which a destination path
 * occurs once.
 */
#include "replication/ReplicationMetadata.h"

#include "array/CredentialLookup.h"
#include "host/HostBuffer.h"
#include "host/HostGetter.h"
#include "host/HostVocabulary.h"
#include "kd/EvDebug.h"

namespace {

const char *const kInfoTag = "KDSnapNetApp::GetReplicationInfoFromSnap";
const char *const kParseTag = "ParseReplicationMetaData";
const char *const kMapTag = "KDSnapNetApp::AddSnapToMap";
const char *const kCopyTag = "bool GetCopyInformation(KDSO::SnapInfo*, NAReplicationInfo&)";
constexpr std::int16_t kFirstBufferSize = 1024;

// Whether the stored text gave the destination server, both paths and the version id.
bool EveryFieldRead(const std::string &server, const _NAReplicationInfo &transfer) {
    return !server.empty() && !transfer.sDstPath.empty() && !transfer.sSrcPath.empty() &&
           !transfer.sVersionGUID.empty();
}

} // namespace

// Reads the text, splits it, checks it and only then looks up the array, since the lookup needs
// the server name from the text. Each failure is reported on the item before false is returned,
// and the transfer may by then be partly filled.
bool GetReplicationInfoFromSnap(KDSO::SnapInfo *item, KDSO::KDOSUtil *util,
                                _NAReplicationInfo &transfer, _NAArrayNameAndCreds &destination) {
    const KDUint64 jobId = util->getJobId();
    HostBuffer buffer;
    buffer.Allocate(kFirstBufferSize);
    const bool read = ReadHostText(buffer, [&](char *data, std::int16_t &size) {
        return SnapInfoAnswer(item->GetSnapMetadata(SM_MDT_REPLICATION_METADATA, data, &size));
    });
    if (!read) {
        item->ReportMessage(2,
                            (std::string(kInfoTag) + "Unable to get the replication data").c_str());
        return false;
    }
    const std::string text = buffer.Text();
    item->LogMessage(1, kInfoTag, "SM_MDT_REPLICATION_METADATA : [%s]", text.c_str());
    std::string server;
    // The result is not used, because it is false for text that lacks only the constituent flag.
    // The check below decides instead, and in that case bIsSVMDRConstituent keeps the value it
    // had.
    ParseReplicationMetaData(text, transfer, server, jobId);
    // A text short of a field would send the transfer on with an empty path or version id.
    if (!EveryFieldRead(server, transfer)) {
        item->ReportMessage(
            2,
            (std::string(kInfoTag) + "The replication data is incomplete: [" + text + "]").c_str());
        return false;
    }
    if (GetArrayNameAndCredentialsById(jobId, util, server, destination, nullptr, nullptr))
        return true;
    item->ReportMessage(2, ("File server:[" + server +
                            "] not added in array management. Please add array management entry "
                            "and retry the operation.")
                               .c_str());
    return false;
}

// A field counts only if a bar follows it. The text "s2|s2:v2|s1:v1|g1|true|" gives five fields
// and true, while the same text without its last bar gives four and false. Fields found before the
// text ran out have already been stored when false is returned.
bool ParseReplicationMetaData(const std::string &text, _NAReplicationInfo &transfer,
                              std::string &destinationServer, KDUint64 jobId) {
    if (text.empty())
        return false;
    EvDebug log;
    // The order of these pointers is the order of the fields in the stored text, so neither can
    // change without the other.
    std::string *fields[] = {&destinationServer, &transfer.sDstPath, &transfer.sSrcPath,
                             &transfer.sVersionGUID};
    std::string constituent;
    std::string::size_type start = 0;
    int found = 0;
    for (; found < 5; ++found) {
        const std::string::size_type bar = text.find('|', start);
        if (bar == std::string::npos)
            break;
        const std::string field = text.substr(start, bar - start);
        if (found < 4)
            *fields[found] = field;
        else
            constituent = field;
        start = bar + 1;
    }
    const bool complete = found == 5;
    if (complete) {
        // Only the exact lower-case word counts, so "True" or "1" gives false.
        transfer.bIsSVMDRConstituent = constituent == "true";
        log.DebugLvl(kParseTag, 1, jobId, "Destination File Server : [%s]",
                     destinationServer.c_str());
        log.DebugLvl(kParseTag, 1, jobId, "Destination RelationPath: [%s]",
                     transfer.sDstPath.c_str());
        log.DebugLvl(kParseTag, 1, jobId, "Source Relation Path    : [%s]",
                     transfer.sSrcPath.c_str());
        log.DebugLvl(kParseTag, 1, jobId, "Snapshot version GUID   : [%s]",
                     transfer.sVersionGUID.c_str());
        if (transfer.bIsSVMDRConstituent) {
            // Keeps the part up to and including the colon: "s2:v2" becomes "s2:". The worker
            // updates a constituent through this shorter path. Without a colon the field is left
            // as it was.
            const std::string::size_type colon = transfer.sDstPath.find(':');
            if (colon != std::string::npos)
                transfer.sSVMDRTargetPath = transfer.sDstPath.substr(0, colon + 1);
            log.DebugLvl(kParseTag, 1, jobId, "Is SVM DR constituent Rel: [%s]",
                         constituent.c_str());
            log.DebugLvl(kParseTag, 1, jobId, "SVM DR Target Path: [%s]",
                         transfer.sSVMDRTargetPath.c_str());
        }
    }
    // This differs from the return value. Five fields of which one is empty are logged as a
    // failure here, yet the function returns true, so callers that need values must test them.
    if (!EveryFieldRead(destinationServer, transfer))
        log.DebugLvl(kParseTag, -1, jobId, "Failed to parse metadata [%s]", text.c_str());
    return complete;
}

// Only the vault and mirror copy types set the relationship type, and a value the caller put there
// earlier survives any other answer. False means that the type is still none or that the source
// copy could not be read, and bToThirdNode is then unchanged.
bool GetCopyInformation(KDSO::SnapInfo *item, _NAReplicationInfo &transfer) {
    EvDebug log;
    int copyType = 0;
    if (item->GetValue(KDSO::GET_SNAP_COPY_TYPE, &copyType) == 0) {
        if (copyType == KDSO::SNAP_COPY_TYPE_VAULT) {
            transfer.eRelationshipType = RELATIONSHIP_TYPE_VAULT;
            log.DebugLvl(kCopyTag, 0, "Replication type: [%s]", "vault");
        } else if (copyType == KDSO::SNAP_COPY_TYPE_MIRROR) {
            transfer.eRelationshipType = RELATIONSHIP_TYPE_MIRROR;
            log.DebugLvl(kCopyTag, 0, "Replication type: [%s]", "mirror");
        }
    }
    int primary = 0;
    if (transfer.eRelationshipType == RELATIONSHIP_TYPE_NONE ||
        item->GetValue(KDSO::GET_IS_SOURCE_COPY_PRIMARY_SNAP, &primary) != 0)
        return false;
    // Only the value 1 marks the source copy as primary. With 0 or any other number the transfer
    // counts as one to the third node.
    transfer.bToThirdNode = primary != 1;
    log.DebugLvl(kCopyTag, 2, "Replication to third node:[%s]",
                 transfer.bToThirdNode ? "true" : "false");
    return true;
}

// The worker runs the levels of an array one after another and the transfers of a level together,
// so a level must not hold the same destination path twice. Snapshots A, B and C for one path go
// to levels 0, 1 and 2, while D for another path joins level 0. Every path through the function
// returns true.
bool AddSnapToMap(std::vector<_NAArrayToReplicationInfoMap> &arrays,
                  const _NAArrayNameAndCreds &destination, const _NAReplicationInfo &transfer) {
    EvDebug log;
    for (_NAArrayToReplicationInfoMap &entry : arrays) {
        if (entry.stDstArrayCreds.sArrayName != destination.sArrayName)
            continue;
        for (std::vector<_NAReplicationInfo> &level : entry.vLevels) {
            _NAReplicationInfo *same = nullptr;
            for (_NAReplicationInfo &queued : level)
                if (queued.sDstPath == transfer.sDstPath) {
                    same = &queued;
                    break;
                }
            if (!same) {
                level.push_back(transfer);
                return true;
            }
            // The same snapshot for the same path needs only one transfer. The items of the new
            // record are added to the queued one, so that its result can be given to all of them.
            if (same->sSrcSnapName == transfer.sSrcSnapName) {
                same->vSnaps.insert(same->vSnaps.end(), transfer.vSnaps.begin(),
                                    transfer.vSnaps.end());
                return true;
            }
            log.DebugLvl(kMapTag, 0,
                         "Destination path[%s] already has snapshot[%s] to be copied. Adding "
                         "snapshot[%s] to the queue.",
                         transfer.sDstPath.c_str(), same->sSrcSnapName.c_str(),
                         transfer.sSrcSnapName.c_str());
        }
        // The size before the insertion is the index of the new level: with levels 0 and 1 present
        // it logs 2.
        log.DebugLvl(kMapTag, 0, "Adding source snapshot[%s], source path[%s] to level[%zu]",
                     transfer.sSrcSnapName.c_str(), transfer.sSrcPath.c_str(),
                     entry.vLevels.size());
        entry.vLevels.push_back({transfer});
        return true;
    }
    _NAArrayToReplicationInfoMap entry;
    entry.stDstArrayCreds = destination;
    entry.vLevels.push_back({transfer});
    arrays.push_back(entry);
    return true;
}

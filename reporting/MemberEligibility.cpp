// IsDSMemberPrunable: whether a dataset member may leave its dataset, judged by the copies
// the management server made of it.
#include "kd/EvDebug.h"
#include "reporting/PruneInfo.h"

#include <vector>

namespace {

const char *const kTag = "KDSnapNetapp::IsDSMemberPrunable";
// Compared exactly, case included, both when the storage service's connections are followed and
// when subscriptions are counted.
const char *const kPrimaryNode = "Primary data";

// Turns "filer1:/vol1/qtree1" into "filer1:/vol1". It cuts at whatever slash comes last, so
// "filer1:/vol1" would become "filer1:"; a name without a slash comes back unchanged.
std::string UpToLastSlash(const std::string &name) {
    const std::string::size_type slash = name.rfind('/');
    return slash == std::string::npos ? name : name.substr(0, slash);
}

const char *TypeText(int type) {
    return type == RELATIONSHIP_TYPE_VAULT    ? "VAULT"
           : type == RELATIONSHIP_TYPE_MIRROR ? "MIRROR"
                                              : "UNKNOWN";
}

// One link of the copy chain. bFound tells a missing relationship from one whose destination name
// is empty. iType is set only for the secondary, where FindTertiary needs it to choose how names
// are compared.
struct Copy {
    std::string sMember;
    std::string sFileServer;
    std::string sVolume;
    int iType = 0;
    bool bFound = false;
};

// A failed split is only logged and the caller carries on, which is why Unmount tests the file
// server and volume before using them.
void Split(Copy &copy) {
    if (!ParseDSMember(copy.sMember, copy.sFileServer, copy.sVolume))
        EvDebug().DebugLvl(kTag, 0,
                           "Failed to fetch filer and volume information from dataset "
                           "member[%s]",
                           copy.sMember.c_str());
}

void LogRelationship(const RelationshipInfo &relationship) {
    EvDebug().DebugLvl(kTag, 3, "Source [%s], Destination[%s], RelationType[%s]",
                       relationship.sSrcMemberName.c_str(), relationship.sDstMemberName.c_str(),
                       TypeText(relationship.eRelationshipType));
}

// The dataset record when the caller has none. False when it gives none, with answer saying
// whether the member is prunable: a dataset that a DFM server (version 5 or lower) no longer
// knows makes it so, anything else keeps it.
bool FetchDataset(ManageONTAPDFMBase *dfm, bool serviceModel, const std::string &datasetName,
                  const std::string &datasetId, const std::string &serviceId, DataSetInfo &dataset,
                  bool &answer) {
    EvDebug log;
    std::vector<DataSetInfo> listed;
    const int result = dfm->DFMDatasetList(listed, datasetId, serviceId, false, true);
    // Only the first record of the listing is used.
    if (result == 1 && !listed.empty()) {
        dataset = listed.front();
        return true;
    }
    // The server's last error speaks only for a call that failed; a listing that answers
    // nothing says nothing about the dataset, and the member stays.
    const bool gone = result != 1 && dfm->GetOntap().GetLastError() == MO_ERR_NO_DATASET;
    if (!gone) {
        log.DebugLvl(kTag, -1, "Failed to get members for DSId[%s], SSId[%s]", datasetId.c_str(),
                     serviceId.c_str());
        answer = false;
        return false;
    }
    // For the older servers a missing dataset is the final answer. For later ones the
    // relationships are requested through the storage service before anything is decided.
    if (!serviceModel) {
        log.DebugLvl(kTag, -1,
                     "No information found for dataset/subscription context name[%s], "
                     "Id[%s].Treating DS member as prunable.",
                     datasetName.c_str(), datasetId.c_str());
        answer = true;
        return false;
    }
    log.DebugLvl(kTag, 0,
                 "No information found for dataset/subscription context name[%s], Id[%s].Get "
                 "info for storage service[%s]",
                 datasetName.c_str(), datasetId.c_str(), serviceId.c_str());
    ManageONTAPDFMCMode *cmode = dynamic_cast<ManageONTAPDFMCMode *>(dfm);
    // The cast gives null when the connection is not of the class that offers this call; that is
    // handled like a failed call and keeps the member. On success the caller's dataset object is
    // filled in place.
    if (!cmode || cmode->DFMDatasetMemberList(dataset, serviceId, "") != 1) {
        log.DebugLvl(kTag, -1, "Failed to get relationships for SSId[%s]", serviceId.c_str());
        answer = false;
        return false;
    }
    return true;
}

// The second and third node names; false when the storage service could not be read, so that
// which copies to examine is not known.
bool NodeNames(ManageONTAPDFMBase *dfm, bool serviceModel, const std::string &serviceId,
               const DataSetInfo &dataset, std::string &second, std::string &third) {
    EvDebug log;
    if (!serviceModel) {
        // The nodes are recognised by id, not by their position in the list. A name that is not
        // found stays empty, and IsDSMemberPrunable then examines the secondary and does not check
        // the tertiary.
        for (const DSNodeInfo &node : dataset.vNodes) {
            if (node.iId == 2) {
                second = node.sName;
                log.DebugLvl(kTag, 0, "Second node name = [%s]", second.c_str());
            } else if (node.iId == 3) {
                third = node.sName;
                log.DebugLvl(kTag, 0, "Third node name = [%s]", third.c_str());
            }
        }
        return true;
    }
    std::vector<StorageServiceInfo> services;
    const int listed = dfm->DFMStorageServiceList(services, serviceId);
    // Exactly one record is required, because with none or several it would be unclear whose
    // connections to follow.
    if (listed != 1 || services.size() != 1) {
        std::string error = "the server listed " + std::to_string(services.size()) + " records";
        // The server's error text replaces the record count only when the call itself failed;
        // after a successful call the count is the explanation.
        if (listed != 1)
            dfm->GetOntap().GetLastError(error);
        log.DebugLvl(kTag, -1, "Failed to get storage service[%s]: %s. The dataset member is kept.",
                     serviceId.c_str(), error.c_str());
        return false;
    }
    const std::vector<StgSrvcConnectionInfo> &connections = services.front().vConnections;
    // The second node is the destination of the first connection that leaves the primary node.
    // This has to be known before the search for the third, which starts from it.
    for (const StgSrvcConnectionInfo &connection : connections)
        if (connection.sSrcNodeName == kPrimaryNode) {
            second = connection.sDstNodeName;
            log.DebugLvl(kTag, 0, "Second node name = [%s]", second.c_str());
            break;
        }
    // A third node is looked for only when there are exactly two connections. "Primary data" to
    // "Mirror" and "Mirror" to "Backup" give "Mirror" and "Backup"; if both connections leave
    // "Primary data", none starts at the second node and the third name stays empty.
    if (connections.size() != 2)
        return true;
    for (const StgSrvcConnectionInfo &connection : connections)
        if (connection.sSrcNodeName == second) {
            third = connection.sDstNodeName;
            log.DebugLvl(kTag, 0, "Third node name = [%s]", third.c_str());
            break;
        }
    return true;
}

// Walks the relationships in their stored order and takes the first whose source is the member.
// When none matches, the returned copy has bFound false and empty names.
Copy FindSecondary(const DataSetInfo &dataset, const std::string &member, bool serviceModel) {
    Copy secondary;
    for (const RelationshipInfo &relationship : dataset.vRelationships) {
        LogRelationship(relationship);
        // The comparison depends on the relationship at hand. With the service model, or for a
        // vault, the full member name must match; otherwise "filer1:/vol1/qtree1" is looked for as
        // its volume, "filer1:/vol1".
        const bool exact =
            serviceModel || relationship.eRelationshipType == RELATIONSHIP_TYPE_VAULT;
        const std::string key = exact ? member : UpToLastSlash(member);
        if (relationship.sSrcMemberName != key)
            continue;
        secondary.sMember = relationship.sDstMemberName;
        secondary.iType = relationship.eRelationshipType;
        secondary.bFound = true;
        EvDebug().DebugLvl(kTag, 0,
                           "Found secondary member[%s] corresponding to primary member[%s]",
                           secondary.sMember.c_str(), member.c_str());
        Split(secondary);
        break;
    }
    return secondary;
}

// Repeats the search one step further, with the secondary as the source. The caller must pass a
// secondary that was found, as its name and type steer the comparison.
Copy FindTertiary(const DataSetInfo &dataset, const Copy &secondary, bool serviceModel) {
    Copy tertiary;
    for (const RelationshipInfo &relationship : dataset.vRelationships) {
        LogRelationship(relationship);
        std::string key = secondary.sMember;
        std::string candidate = relationship.sSrcMemberName;
        // Without the service model the two sides may name different levels. For a vault, a source
        // "filer2:/vol2/qtree1" is cut to "filer2:/vol2" before it is compared with the secondary.
        // For another type that follows a vault, the secondary's own name is cut instead. In the
        // remaining case both names are compared whole.
        if (!serviceModel) {
            if (relationship.eRelationshipType == RELATIONSHIP_TYPE_VAULT)
                candidate = UpToLastSlash(relationship.sSrcMemberName);
            else if (secondary.iType == RELATIONSHIP_TYPE_VAULT)
                key = UpToLastSlash(secondary.sMember);
        }
        if (candidate != key)
            continue;
        tertiary.sMember = relationship.sDstMemberName;
        tertiary.bFound = true;
        EvDebug().DebugLvl(kTag, 0,
                           "Found tertiary member[%s] corresponding to secondary member[%s]",
                           tertiary.sMember.c_str(), secondary.sMember.c_str());
        Split(tertiary);
        break;
    }
    return tertiary;
}

bool HoldsValidSnapshot(ManageONTAPDFMBase *dfm, KDSO::KDOSUtil *util,
                        NAConnectionObjectCache *cache, const std::string &fileServer,
                        const std::string &volume) {
    if (!IsValidSnapshotPresent(dfm, util, cache, fileServer, volume))
        return false;
    EvDebug().DebugLvl(kTag, 0, "Valid snapshot found on file server[%s], volume[%s]",
                       fileServer.c_str(), volume.c_str());
    return true;
}

// Does nothing unless both the file server and the volume are known, so a tertiary that was never
// looked up can be passed as it is. The connection comes from the cache and is not deleted here.
void Unmount(NAConnectionObjectCache *cache, const Copy &copy) {
    if (copy.sFileServer.empty() || copy.sVolume.empty())
        return;
    ManageONTAP *ontap =
        cache->GetOntapConnectionObject(copy.sFileServer, nullptr, 0, MONTAP_CONNECT_HTTP);
    if (!ontap)
        return;
    EvDebug().DebugLvl(kTag, 0, "Unmounting volume [%s] on file server[%s]", copy.sVolume.c_str(),
                       copy.sFileServer.c_str());
    ontap->VolumeMountUnmountOp(copy.sVolume, false);
}

} // namespace

bool IsMemberPartofMultipleSubscriptions(const std::string &memberId, const DataSetInfo &dataset) {
    for (const DSNodeInfo &node : dataset.vNodes) {
        if (node.sName != kPrimaryNode)
            continue;
        for (const DSNodeMemberInfo &member : node.vMembers) {
            // A member needs at least two subscriptions to count. The search goes on after a
            // non-matching entry and ends at the first that qualifies.
            if (member.sId != memberId || member.vSubscriptions.size() < 2)
                continue;
            EvDebug log;
            log.DebugLvl("bool IsMemberPartofMultipleSubscriptions(const string&, const "
                         "DataSetInfo_t&)",
                         0, "Member[%s] has [%d] subscriptions associated to it.", memberId.c_str(),
                         static_cast<int>(member.vSubscriptions.size()));
            for (const std::string &context : member.vSubscriptions)
                log.DebugLvl("IsMemberPartofMultipleSubscriptions", 0, "Subscription context [%s]",
                             context.c_str());
            return true;
        }
    }
    return false;
}

// True means the member may go. Bad input, an unreadable server version or an unreadable storage
// service gives false, so a failure to learn the facts keeps the member. A valid snapshot on an
// examined copy also keeps it. The checks run in order, and the snapshot queries start only after
// the relationships have settled which copies exist.
bool IsDSMemberPrunable(ManageONTAPDFMBase *dfm, KDSO::KDOSUtil *util,
                        const std::string &datasetName, const std::string &datasetId,
                        const std::string &memberName, const std::string &memberId,
                        const std::string &serviceName, const std::string &serviceId,
                        DataSetInfo &dataset, NAConnectionObjectCache *cache, eDFMType kind) {
    EvDebug log;
    if (!dfm || !util || !cache || datasetName.empty() || datasetId.empty() || memberName.empty() ||
        memberId.empty() || serviceName.empty() || serviceId.empty()) {
        log.DebugLvl(kTag, -1,
                     "Invalid inputs. DatasetName[%s], DatasetId[%s], DatasetMemberName[%s], "
                     "DatasetMemberId[%s], SSName[%s], SSId[%s]",
                     datasetName.c_str(), datasetId.c_str(), memberName.c_str(), memberId.c_str(),
                     serviceName.c_str(), serviceId.c_str());
        return false;
    }
    int major = 0, minor = 0, micro = 0;
    if (!dfm->GetOntap().GetFileServerVersion(major, minor, micro, true)) {
        log.DebugLvl(kTag, -1, "%s", "Failed to get OCUM server version");
        return false;
    }
    // Version 5.2 gives false and 6.0 gives true. The flag decides where node names come from, how
    // member names are compared and whether subscriptions matter.
    const bool serviceModel = major > 5;
    // A record lacking its id or its name is treated as not supplied. The fetched data goes into
    // the caller's object, so the caller sees it after the return.
    if (dataset.sId.empty() || dataset.sName.empty()) {
        bool answer = false;
        if (!FetchDataset(dfm, serviceModel, datasetName, datasetId, serviceId, dataset, answer))
            return answer;
    }
    // Done before the storage service is read, so a member shared by several subscriptions is
    // answered without that query or a snapshot check.
    if (serviceModel && IsMemberPartofMultipleSubscriptions(memberId, dataset)) {
        log.DebugLvl(kTag, 0, util->getJobId(),
                     "Skipping snapshot validation as member[%s] has multiple subscriptions "
                     "associated to it.",
                     memberId.c_str());
        return true;
    }
    std::string second, third;
    if (!NodeNames(dfm, serviceModel, serviceId, dataset, second, third))
        return false;
    Copy primary;
    primary.sMember = memberName;
    Split(primary);
    log.DebugLvl(kTag, 0, "Primary member[%s], Primary filer[%s], Primary volume[%s]",
                 memberName.c_str(), primary.sFileServer.c_str(), primary.sVolume.c_str());
    const Copy secondary = FindSecondary(dataset, memberName, serviceModel);
    // No relationship starts at this member, so there is no copy to examine and the member is
    // prunable.
    if (!secondary.bFound) {
        log.DebugLvl(kTag, 0,
                     "Failed to find secondary member corresponding to primary member[%s]. "
                     "Treating this as success.",
                     memberName.c_str());
        return true;
    }
    log.DebugLvl(kTag, 0, "Secondary member[%s], Secondary filer[%s], Secondary volume[%s]",
                 secondary.sMember.c_str(), secondary.sFileServer.c_str(),
                 secondary.sVolume.c_str());
    // When the second node is named "Mirror" the primary volume is examined in place of the
    // secondary. Any other name, an empty one included, selects the secondary.
    const Copy &examined = second == "Mirror" ? primary : secondary;
    if (HoldsValidSnapshot(dfm, util, cache, examined.sFileServer, examined.sVolume))
        return false;
    Copy tertiary;
    // The tertiary is searched for whenever there are three nodes, but its snapshots are examined
    // only if the third node is named "Backup". It is declared outside this block because the
    // unmount step below uses it in either case.
    if (dataset.vNodes.size() == 3) {
        tertiary = FindTertiary(dataset, secondary, serviceModel);
        if (tertiary.bFound && third == "Backup") {
            // Reached when a relationship was found but names no destination. This return comes
            // before the unmount step, so nothing is unmounted.
            if (tertiary.sMember.empty()) {
                log.DebugLvl(kTag, 0,
                             "Failed to find tertiary member corresponding to secondary "
                             "member[%s]. Treating this as success.",
                             secondary.sMember.c_str());
                return true;
            }
            log.DebugLvl(kTag, 0, "Tertiary member[%s], Tertiary filer[%s], Tertiary volume[%s]",
                         tertiary.sMember.c_str(), tertiary.sFileServer.c_str(),
                         tertiary.sVolume.c_str());
            if (HoldsValidSnapshot(dfm, util, cache, tertiary.sFileServer, tertiary.sVolume))
                return false;
        }
    }
    // Reached only once no examined copy holds a valid snapshot, so in this mode a true answer
    // from here also has the side effect of unmounting the copies. The earlier true returns do not
    // unmount. The primary is never passed to Unmount.
    if (kind == DFM_TYPE_CMODE) {
        Unmount(cache, secondary);
        Unmount(cache, tertiary);
    }
    return true;
}

// The management-server objects: the names the server knows file servers by, where its
// backups are now, its backup instances and its datasets.
#include "ontap/ManageONTAPDFM.h"

#include "DfmDatasetRecord.h"
#include "OntapCall.h"
#include "sim/Find.h"

namespace {

// The file server of a "<file server>:<path>" member name.
std::string FileServerOf(const std::string &memberName) {
    // "filer1:/vol/v1/q1" gives "filer1". Without a colon, find returns npos and substr hands back
    // the whole name, so a bare file server name stands for itself.
    return memberName.substr(0, memberName.find(':'));
}

// The server keeps no list of managed file servers here; a file server counts as managed when a
// dataset member or a backup member lies on it.
bool ManagesFileServer(const sim::ManagementServer &server, const std::string &fileServer) {
    for (const sim::Dataset &dataset : server.datasets)
        for (const sim::DatasetNode &node : dataset.nodes)
            for (const sim::DatasetMember &member : node.members)
                if (sim::SameName(FileServerOf(member.name), fileServer))
                    return true;
    // Either side of a backup is enough, so a file server that only receives the secondary copies
    // counts too.
    for (const sim::BackupInstance &backup : server.backups)
        for (const sim::BackupMember &member : backup.members)
            if (sim::SameName(FileServerOf(member.primaryPath), fileServer) ||
                sim::SameName(FileServerOf(member.secondaryPath), fileServer))
                return true;
    return false;
}

// Compares primary snapshot names only, and exactly; a single matching member is enough.
bool HoldsSnapshot(const sim::BackupInstance &backup, const std::string &snapshot) {
    for (const sim::BackupMember &member : backup.members)
        if (member.primarySnapshot == snapshot)
            return true;
    return false;
}

// Returns the first match in list order, or null. The pointer leads into the server's backups and
// must not outlive a change to that list.
const sim::BackupInstance *FindBackup(const sim::ManagementServer &server, int id,
                                      const std::string &dataSetId, const std::string &snapshot) {
    for (const sim::BackupInstance &backup : server.backups) {
        // A dataset mismatch rules a backup out only when both ids are present. Asked for dataset
        // 12, a backup of dataset 15 is skipped, while one with no dataset id is still considered.
        if (!dataSetId.empty() && !backup.datasetId.empty() && backup.datasetId != dataSetId)
            continue;
        // A positive id decides alone and the snapshot name is then ignored; with 0 or a negative
        // id the backup is found by the snapshot name instead.
        if (id > 0 ? backup.id == id : HoldsSnapshot(backup, snapshot))
            return &backup;
    }
    return nullptr;
}

// Starts a call about a dataset: an id the server does not know fails it (88).
bool StartOnDataset(ontap_detail::OntapCall &call, const std::string &dataSetId) {
    // On false the call has already failed with its error, so callers just return 0 and must not
    // report a second failure.
    if (!call.Start())
        return false;
    // An empty id means no restriction to a dataset, so there is nothing to look up and the call
    // goes on.
    if (dataSetId.empty())
        return true;
    for (const sim::Dataset &dataset : call.Server().datasets)
        if (dataset.id == dataSetId)
            return true;
    call.Fail(MO_ERR_NO_DATASET, "Dataset [" + dataSetId + "] not found");
    return false;
}

// Carries over the two paths of each member; the snapshot names are not part of this record.
VersionMemberInfoDuplicate DescribeVersion(const std::vector<sim::BackupMember> &members) {
    VersionMemberInfoDuplicate version;
    for (const sim::BackupMember &member : members) {
        SnapMemberInfo snapMember;
        snapMember.sPrimaryPath = member.primaryPath;
        snapMember.sSecondaryPath = member.secondaryPath;
        version.vSnapMembers.push_back(snapMember);
    }
    return version;
}

DFMBackupInstanceInfoDuplicate DescribeBackup(const sim::BackupInstance &backup) {
    DFMBackupInstanceInfoDuplicate info;
    info.stAttr1 = static_cast<MOValue64>(backup.id);
    info.sAttr2 = backup.datasetId;
    info.iNodeId = backup.nodeId;
    info.sNodeName = backup.nodeName;
    // The backup's own members form the first version and laterVersions follow in their stored
    // order, so a backup with two later versions yields three entries.
    info.vVersionMembers.push_back(DescribeVersion(backup.members));
    for (const std::vector<sim::BackupMember> &members : backup.laterVersions)
        info.vVersionMembers.push_back(DescribeVersion(members));
    return info;
}

} // namespace

// An entry in the server's host name table takes precedence. Without one, a file server that the
// server manages is reported under the name the caller gave. Both outputs are written only on
// success.
int ManageONTAPDFMBase::DFMGetHostName(std::string &hostName, const std::string &fileServer,
                                       bool &hostFlag) {
    ontap_detail::OntapCall call(GetOntap(), "DFMGetHostName", {fileServer});
    if (!call.Start())
        return 0;
    const sim::ManagementServer &server = call.Server();
    for (const auto &entry : server.hostNames) {
        if (sim::SameName(entry.first, fileServer)) {
            hostName = entry.second;
            hostFlag = true;
            return call.Succeed();
        }
    }
    // The test for an empty name comes first because a member with an empty path also yields an
    // empty file server name, which could otherwise pass for a match.
    if (fileServer.empty() || !ManagesFileServer(server, fileServer))
        return call.Fail(MO_ERR_NOT_FOUND_ON_SERVER, "File server [" + fileServer +
                                                         "] is not managed by [" + server.name +
                                                         "]");
    hostName = fileServer;
    hostFlag = true;
    return call.Succeed();
}

int ManageONTAPDFMBase::DFMGetBackupLocation(std::vector<BackupLocationInfo> &locations,
                                             int backupInstanceId,
                                             const std::vector<VersionMemberInfo> &members,
                                             const std::string &dataSetId,
                                             const std::string & /*storageServiceId*/,
                                             const std::string & /*storageServiceNodeId*/,
                                             bool /*flag*/) {
    ontap_detail::OntapCall call(GetOntap(), "DFMGetBackupLocation",
                                 {std::to_string(backupInstanceId), dataSetId});
    if (!call.Start())
        return 0;
    // Required even when a backup id is given, because the first member's snapshot name is read
    // below and front() on an empty vector is undefined behaviour.
    if (members.empty())
        return call.Fail(MO_ERR_INVALID_ARGUMENT, "No version member given");
    // Only the first member takes part in the search, and its snapshot name matters only if
    // backupInstanceId is not positive.
    const sim::BackupInstance *backup =
        FindBackup(call.Server(), backupInstanceId, dataSetId, members.front().sSnapName);
    if (!backup)
        return call.Fail(MO_ERR_NOT_FOUND_ON_SERVER,
                         "Backup instance [" + std::to_string(backupInstanceId) +
                             "] not found on [" + call.Server().name + "]");
    // Success means that the backup is known, not that its location is: bFound is copied from the
    // backup's record, and callers have to check it before using the other fields.
    BackupLocationInfo location;
    location.bFound = backup->location.found;
    location.sFiler = backup->location.filer;
    location.sVolume = backup->location.volume;
    location.sSnapName = backup->location.snapshot;
    location.sPath = backup->location.path;
    locations = {location};
    return call.Succeed();
}

// The two filters combine, and an empty dataset id or a backup id of 0 or less switches its filter
// off. An unknown dataset fails the call, but an unknown backup id gives success with an empty
// list.
int ManageONTAPDFMBase::DFMBackupInstanceList(
    std::vector<DFMBackupInstanceInfoDuplicate> &instances, const std::string &dataSetId,
    MOValue64 /*reserved*/, int backupInstanceId, int /*flags*/) {
    ontap_detail::OntapCall call(GetOntap(), "DFMBackupInstanceList",
                                 {dataSetId, std::to_string(backupInstanceId)});
    if (!StartOnDataset(call, dataSetId))
        return 0;
    const sim::ManagementServer &server = call.Server();
    std::vector<DFMBackupInstanceInfoDuplicate> listed;
    for (const sim::BackupInstance &backup : server.backups) {
        // Stricter than FindBackup: with a dataset id given, a backup that has no dataset id is
        // left out.
        if (!dataSetId.empty() && backup.datasetId != dataSetId)
            continue;
        if (backupInstanceId > 0 && backup.id != backupInstanceId)
            continue;
        listed.push_back(DescribeBackup(backup));
    }
    // The caller's vector is replaced only after the whole list is built, so a failed call leaves
    // it untouched.
    instances = listed;
    return call.Succeed();
}

// An unknown dataset id fails the call, whereas an unknown storage service id is not checked and
// merely narrows the list.
int ManageONTAPDFMBase::DFMDatasetList(std::vector<DataSetInfo> &datasets,
                                       const std::string &dataSetId,
                                       const std::string &storageServiceId, int /*reserved*/,
                                       int /*flags*/) {
    ontap_detail::OntapCall call(GetOntap(), "DFMDatasetList", {dataSetId, storageServiceId});
    if (!StartOnDataset(call, dataSetId))
        return 0;
    const sim::ManagementServer &server = call.Server();
    std::vector<DataSetInfo> listed;
    for (const sim::Dataset &dataset : server.datasets) {
        if (!dataSetId.empty() && dataset.id != dataSetId)
            continue;
        // A dataset without a storage service passes whichever service is asked for; only one tied
        // to a different service is dropped. Asked for service 5, datasets with service 5 or none
        // are listed and one with service 6 is not.
        if (!storageServiceId.empty() && !dataset.storageServiceId.empty() &&
            dataset.storageServiceId != storageServiceId)
            continue;
        listed.push_back(ontap_detail::DescribeDataset(dataset));
    }
    datasets = listed;
    return call.Succeed();
}

// The management-server objects: revert and restore jobs that put primary paths back from a
// backup's copy on the secondary.
#include "ontap/ManageONTAPDFM.h"

#include "OntapCall.h"
#include "sim/Find.h"
#include "sim/Restores.h"
#include "sim/ServerJobs.h"

namespace {

// One path the job puts back, and where from.
struct JobPath {
    // Plain names instead of pointers, since the job's effect uses them after the call has ended
    // and the world may have changed.
    std::string system; // the primary file server
    std::string path;
    std::string copySystem;
    std::string copyVolume;
    std::string copySnapshot;
};

// The file server that the server knows under hostName.
std::string FileServerKnownAs(const sim::ManagementServer &server, const std::string &hostName) {
    // Each entry maps a file server to its host name, so the search goes by value and returns the
    // key: with the entry "fas1" to "fas1-mgmt", "fas1-mgmt" gives "fas1". A host name with no
    // entry is returned as given.
    for (const auto &entry : server.hostNames)
        if (sim::SameName(entry.second, hostName))
            return entry.first;
    return hostName;
}

// One member with this primary snapshot is enough; the other members may carry different ones.
bool HoldsSnapshot(const sim::BackupInstance &backup, const std::string &snapshot) {
    for (const sim::BackupMember &member : backup.members)
        if (member.primarySnapshot == snapshot)
            return true;
    return false;
}

// A positive id decides alone, and the dataset and snapshot are then ignored. With an id of 0 or
// less, the first backup in the server's order that holds the snapshot wins, limited to the
// dataset unless dataSetId is empty. For example, id 0, no dataset and "s1" give the first backup
// with a member whose primary snapshot is "s1".
const sim::BackupInstance *BackupFor(const sim::ManagementServer &server, int id,
                                     const std::string &dataSetId, const std::string &snapshot) {
    for (const sim::BackupInstance &backup : server.backups) {
        if (id > 0) {
            if (backup.id == id)
                return &backup;
        } else if ((dataSetId.empty() || backup.datasetId == dataSetId) &&
                   HoldsSnapshot(backup, snapshot)) {
            return &backup;
        }
    }
    return nullptr;
}

// Fills only the copy side from the backup's location; system and path are left for the caller to
// set.
void UseBackup(JobPath &path, const sim::BackupInstance &backup) {
    path.copySystem = backup.location.filer;
    path.copyVolume = backup.location.volume;
    path.copySnapshot = backup.location.snapshot;
}

// Starts the job; its effect puts the paths back in order and fails the job at the first one
// that cannot be.
std::string StartJob(ontap_detail::OntapCall &call, const std::string &kind,
                     const std::vector<JobPath> &paths, bool wholeVolume) {
    const std::string serverName = call.Server().name;
    // The effect needs the job's id, which is known only once StartServerJob returns. The lambda
    // therefore shares this string, and the assignment below fills it in for both.
    auto jobId = std::make_shared<std::string>();
    *jobId = sim::StartServerJob(
        call.World(), call.Server(), kind, [paths, wholeVolume, serverName, jobId](sim::World &w) {
            // Paths put back before a failing one stay restored; those after it are not attempted.
            for (const JobPath &path : paths) {
                std::string error;
                if (sim::RestoreFromCopy(w, path.copySystem, path.copyVolume, path.copySnapshot,
                                         path.system, path.path, wholeVolume, error))
                    continue;
                // The server and job are looked up again by name and id, since pointers taken when
                // the job started might no longer be valid at this point.
                sim::ManagementServer *server = sim::FindServer(w, serverName);
                sim::ServerJob *job = server ? sim::FindServerJob(*server, *jobId) : nullptr;
                if (job) {
                    // The effect returns nothing, so it reports the failure by writing the status
                    // and error text into the job record itself.
                    job->finalStatus = job->status = 2;
                    job->finalText = error;
                }
                return;
            }
        });
    return *jobId;
}

} // namespace

int ManageONTAPDFMBase::DFMRevert(std::string &jobId, int backupInstanceId,
                                  const std::string &dataSetId,
                                  const std::vector<PathInfoDfm> &paths,
                                  const std::string & /*storageServiceId*/,
                                  const std::string & /*storageServiceNodeId*/, int /*flags*/,
                                  int /*reserved*/) {
    ontap_detail::OntapCall call(GetOntap(), "DFMRevert", {dataSetId});
    if (!call.Start())
        return 0;
    // Has to come before the backup lookup, which reads paths.front().
    if (paths.empty())
        return call.Fail(MO_ERR_INVALID_ARGUMENT, "No path to revert");
    // One backup serves the whole request. If no positive id is given, it is chosen by the first
    // path's snapshot name, and the later paths' snapshot names are not consulted.
    const sim::BackupInstance *backup =
        BackupFor(call.Server(), backupInstanceId, dataSetId, paths.front().sSnapName);
    if (!backup)
        return call.Fail(MO_ERR_NOT_FOUND_ON_SERVER,
                         "No backup of snapshot [" + paths.front().sSnapName + "] found");
    std::vector<JobPath> jobPaths;
    for (const PathInfoDfm &record : paths) {
        JobPath path;
        // The job needs the file server's own name, while the record may carry the host name the
        // server knows it by.
        path.system = FileServerKnownAs(call.Server(), record.sHostName);
        path.path = record.sPath;
        UseBackup(path, *backup);
        jobPaths.push_back(path);
    }
    jobId = StartJob(call, "revert", jobPaths, false);
    return call.Succeed();
}

int ManageONTAPDFMCMode::DFMRestore3(std::string &jobId, int backupInstanceId,
                                     const std::string &dataSetId,
                                     const std::vector<RestorePathInfoDfm> &paths,
                                     const std::string & /*storageServiceId*/,
                                     const std::string & /*storageServiceNodeId*/, bool /*flag1*/,
                                     bool /*flag2*/, bool /*flag3*/, bool volumeRestore) {
    ontap_detail::OntapCall call(GetOntap(), "DFMRestore3", {dataSetId});
    if (!call.Start())
        return 0;
    if (paths.empty())
        return call.Fail(MO_ERR_INVALID_ARGUMENT, "No path to restore");
    // Unlike DFMRevert, the copy is chosen for each path separately, so one job can mix explicit
    // copies with copies found through backups. A path without a copy rejects the request before
    // any job is started.
    std::vector<JobPath> jobPaths;
    for (const RestorePathInfoDfm &restore : paths) {
        const PathInfoDfm &record = restore.stPath;
        JobPath path;
        path.system = FileServerKnownAs(call.Server(), record.sHostName);
        path.path = record.sPath;
        // The explicit copy is used only when host, volume and snapshot are all given. With a host
        // and volume but no snapshot name, all three are ignored and the backup supplies the copy.
        if (!record.sDstHostName.empty() && !record.sDstVolume.empty() &&
            !record.sDstSnapName.empty()) {
            // Only the host name is translated; volume and snapshot are used as given.
            path.copySystem = FileServerKnownAs(call.Server(), record.sDstHostName);
            path.copyVolume = record.sDstVolume;
            path.copySnapshot = record.sDstSnapName;
        } else if (const sim::BackupInstance *backup =
                       BackupFor(call.Server(), backupInstanceId, dataSetId, record.sSnapName)) {
            UseBackup(path, *backup);
        } else {
            return call.Fail(MO_ERR_NOT_FOUND_ON_SERVER,
                             "No backup of snapshot [" + record.sSnapName + "] found");
        }
        jobPaths.push_back(path);
    }
    jobId = StartJob(call, "restore", jobPaths, volumeRestore);
    return call.Succeed();
}

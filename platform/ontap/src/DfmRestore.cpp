// The management server's restore jobs: backup members copied back into a volume's root.
#include "ontap/ManageONTAPDFM.h"

#include "OntapCall.h"
#include "sim/Find.h"
#include "sim/ServerJobs.h"

namespace {

// Both the id and the dataset have to match, so a backup with the right id but from another
// dataset yields null.
const sim::BackupInstance *FindBackup(const sim::ManagementServer &server, int id,
                                      const std::string &dataSetId) {
    for (const sim::BackupInstance &backup : server.backups)
        if (backup.id == id && backup.datasetId == dataSetId)
            return &backup;
    return nullptr;
}

const sim::BackupMember *FindMember(const sim::BackupInstance &backup, const std::string &path) {
    for (const sim::BackupMember &member : backup.members)
        if (member.primaryPath == path)
            return &member;
    return nullptr;
}

// Takes the text after the last slash: "/vol/backup/home" gives "home". Without a slash, or with
// one at the very end, the result is empty and CopyQtreeToRoot then copies nothing.
std::string QtreeOf(const std::string &secondaryPath) {
    const std::string::size_type slash = secondaryPath.rfind('/');
    return slash == std::string::npos ? std::string() : secondaryPath.substr(slash + 1);
}

// One copy the job makes when it ends.
struct QtreeCopy {
    std::string fileServer;
    std::string volume;
    std::string qtree;
};

// Looks the system and volume up by name when the job ends, because the world may have changed
// since the job was started. If either no longer exists, the copy is skipped.
void CopyQtreeToRoot(sim::World &world, const QtreeCopy &copy) {
    sim::Vserver *system = sim::FindSystem(world, copy.fileServer);
    sim::Volume *volume = system ? sim::FindVolume(*system, copy.volume) : nullptr;
    if (!volume || copy.qtree.empty())
        return;
    // The slashes on both sides keep a qtree "home" from also matching files under "/home2/".
    const std::string prefix = "/" + copy.qtree + "/";
    // Results are gathered in a separate tree first, so the walk never sees its own additions.
    // With qtree "home", "/home/home/x" becomes "/home/x", and writing that straight into the
    // volume could let it be picked up again as "/x".
    sim::FileTree restored;
    for (const auto &file : volume->files)
        if (file.first.compare(0, prefix.size(), prefix) == 0)
            restored["/" + file.first.substr(prefix.size())] = file.second;
    // A file already in the root under the same name is overwritten; other root files and the
    // qtree's own files stay.
    for (const auto &file : restored)
        volume->files[file.first] = file.second;
}

} // namespace

int ManageONTAPDFMBase::DFMRestore(std::string &jobId, int backupInstanceId,
                                   const std::string &dataSetId,
                                   const std::vector<RestorePathInfoDfm> &paths,
                                   const std::string & /*reserved1*/,
                                   const std::string & /*reserved2*/, int /*reserved3*/,
                                   int /*reserved4*/) {
    ontap_detail::OntapCall call(GetOntap(), "DFMRestore",
                                 {dataSetId, std::to_string(backupInstanceId)});
    if (!call.Start())
        return 0;
    sim::ManagementServer &server = call.Server();
    bool knownDataset = false;
    for (const sim::Dataset &dataset : server.datasets)
        knownDataset = knownDataset || dataset.id == dataSetId;
    if (!knownDataset)
        return call.Fail(MO_ERR_NO_DATASET, "Dataset [" + dataSetId + "] not found");
    if (paths.empty())
        return call.Fail(MO_ERR_INVALID_ARGUMENT, "No paths to restore");
    const sim::BackupInstance *backup = FindBackup(server, backupInstanceId, dataSetId);
    if (!backup)
        return call.Fail(MO_ERR_NOT_FOUND_ON_SERVER,
                         "Backup [" + std::to_string(backupInstanceId) + "] not found");
    // Every path is checked before the job starts, so one bad path rejects the whole request, with
    // no job created and jobId unchanged.
    std::vector<QtreeCopy> copies;
    for (const RestorePathInfoDfm &path : paths) {
        const sim::BackupMember *member = FindMember(*backup, path.stPath.sPath);
        if (!member)
            return call.Fail(MO_ERR_NOT_FOUND_ON_SERVER,
                             "Path [" + path.stPath.sPath + "] is not in the backup");
        sim::Vserver *system = sim::FindSystem(call.World(), path.sRestoreHostName);
        if (!system)
            return call.Fail(MO_ERR_NOT_FOUND_ON_SERVER,
                             "File server [" + path.sRestoreHostName + "] not found");
        if (!sim::FindVolume(*system, path.sRestoreVolume))
            return call.Fail(MO_ERR_NO_VOLUME, "Volume [" + path.sRestoreVolume + "] not found");
        copies.push_back(
            {path.sRestoreHostName, path.sRestoreVolume, QtreeOf(member->secondaryPath)});
    }
    // The list is captured by value because the effect can run after this method has returned, and
    // it works on the world passed to it, not on the call.
    jobId = sim::StartServerJob(call.World(), server, "restore", [copies](sim::World &world) {
        for (const QtreeCopy &copy : copies)
            CopyQtreeToRoot(world, copy);
    });
    return call.Succeed();
}

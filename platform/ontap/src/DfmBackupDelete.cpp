// The management-server objects: forgetting backup instances, marking snapshots for deletion
// and the volumes the server sees on a file server.
#include "ontap/ManageONTAPDFM.h"

#include "OntapCall.h"
#include "OntapVolumeNames.h"
#include "OntapVolumeRecord.h"
#include "sim/Find.h"

#include <algorithm>

namespace {

// The volume that path names on the file server, as the server reaches it.
ontap_detail::NamedVolume FindServedVolume(sim::World &world, const std::string &fileServer,
                                           const std::string &path) {
    // A name that resolves to a vserver limits the search to that one; otherwise a name that
    // matches an array opens it to each of the array's vservers. The last line of this function
    // dereferences array, so FindSystem has to set it whenever it returns a vserver.
    sim::Array *array = nullptr;
    std::vector<sim::Vserver *> scope;
    if (sim::Vserver *system = sim::FindSystem(world, fileServer, &array))
        scope.push_back(system);
    else if ((array = sim::FindArray(world, fileServer)) != nullptr)
        for (sim::Vserver &vserver : array->vservers)
            scope.push_back(&vserver);
    // Covers an unknown file server as well as an array without vservers, and keeps the null array
    // from being dereferenced below. Callers detect the miss by the null volume in the result.
    if (scope.empty())
        return ontap_detail::NamedVolume();
    return ontap_detail::FindNamedVolumeIn(scope, array->mode == sim::Mode::Cluster, path);
}

} // namespace

// Erases the server's record only; the snapshots that the backup's members name are not touched on
// the file server.
int ManageONTAPDFMBase::DFMDeleteBackupInstance(int backupInstanceId) {
    ontap_detail::OntapCall call(GetOntap(), "DFMDeleteBackupInstance",
                                 {std::to_string(backupInstanceId)});
    if (!call.Start())
        return 0;
    std::vector<sim::BackupInstance> &backups = call.Server().backups;
    const auto found =
        std::find_if(backups.begin(), backups.end(), [&](const sim::BackupInstance &backup) {
            return backup.id == backupInstanceId;
        });
    // Must stay ahead of the erase, since erasing the end iterator is undefined behaviour.
    if (found == backups.end())
        return call.Fail(MO_ERR_NOT_FOUND_ON_SERVER,
                         "Backup instance [" + std::to_string(backupInstanceId) + "] not found");
    backups.erase(found);
    return call.Succeed();
}

// Records a mark and deletes nothing. The volume and snapshot have to exist at this moment, which
// is checked through the world and not through the server's datasets.
int ManageONTAPDFMBase::DFMMarkSnapshotForDeletion(const _NAArrayNameAndCreds &fileServer,
                                                   const std::string &path,
                                                   const std::string &snapName) {
    ontap_detail::OntapCall call(GetOntap(), "DFMMarkSnapshotForDeletion",
                                 {fileServer.sArrayName, path, snapName});
    if (!call.Start())
        return 0;
    const ontap_detail::NamedVolume named =
        FindServedVolume(call.World(), fileServer.sArrayName, path);
    if (!named.volume || !sim::FindSnapshot(*named.volume, snapName))
        return call.Fail(MO_ERR_NOT_FOUND_ON_SERVER, "Snapshot [" + snapName + "] not found at [" +
                                                         fileServer.sArrayName + ":" + path + "]");
    // The key is built from the resolved vserver and volume names, not from the caller's path:
    // vserver svm1, volume vol1 and snapshot nightly give "svm1:vol1:nightly".
    // DFMIsSnapshotMarkedForExpiration takes this format apart again, so both have to change
    // together.
    call.Server().markedSnapshots.insert(named.vserver->name + ":" + named.volume->name + ":" +
                                         snapName);
    return call.Succeed();
}

int ManageONTAPDFMBase::DFMVolumeList(std::vector<VolumeInfo_t> &volumes,
                                      const std::string &fileServer, const std::string &path) {
    ontap_detail::OntapCall call(GetOntap(), "DFMVolumeList", {fileServer, path});
    if (!call.Start())
        return 0;
    const ontap_detail::NamedVolume named = FindServedVolume(call.World(), fileServer, path);
    if (!named.volume)
        return call.Fail(MO_ERR_NO_VOLUME,
                         "Volume for [" + fileServer + ":" + path + "] is not known");
    // Replaces whatever the caller's vector held with exactly one record; on failure the vector
    // keeps its old content.
    volumes = {ontap_detail::DescribeVolume(*named.volume, *named.vserver)};
    return call.Succeed();
}

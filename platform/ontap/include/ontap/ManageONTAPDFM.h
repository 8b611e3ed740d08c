// The array client library's OCUM/DFM management-server objects, over the simulated world.
//
// getInstance connects to the server (its name or an address, compared without regard to
// case) with the login and password given; an unknown or unreachable server, a wrong login or
// password, or a fault rule on "getInstance" give null. On success kind becomes the server's
// kind (1 DFM for 7-mode arrays, 2 OCUM for cluster-mode arrays) and an OCUM server's object
// is a ManageONTAPDFMCMode. The flag and the last argument are accepted and change nothing.
// The object embeds a ManageONTAP (GetOntap) aimed at the server: it carries the last error and
// the server's name as its file-server name, and its CloseConnection ends the session (later
// server operations connect on demand). Server operations are counted and consult the fault
// rules like those of ManageONTAP, with the server as their system. The caller deletes the
// object through its virtual destructor; the world counts the objects alive.
#pragma once
#include "host/ArrayNameAndCreds.h"
#include "host/DfmRecords.h"
#include "ontap/ManageONTAP.h"
#include <cstdint>
#include <string>

class ManageONTAPDFMBase {
  public:
    static ManageONTAPDFMBase *getInstance(const std::string &server, const std::string &user,
                                           const std::string &password, std::uint64_t jobId,
                                           eDFMType &kind, bool flag = false, int reserved = 0);
    virtual ~ManageONTAPDFMBase();
    ManageONTAPDFMBase(const ManageONTAPDFMBase &) = delete;
    ManageONTAPDFMBase &operator=(const ManageONTAPDFMBase &) = delete;

    ManageONTAP &GetOntap();
    const ManageONTAP &GetOntap() const;
    eDFMType GetServerType() const;

    // ---- where backups are (DfmLocation.cpp)
    // - DFMGetHostName: the name under which the server knows fileServer: its host-name table
    //   entry (names compared without regard to case), else the name itself when a dataset
    //   member or a backup member names that file server; hostFlag is then true. Error 54
    //   for a file server the server does not manage.
    // - DFMGetBackupLocation: one entry, the current location of the backup with that id
    //   (its found flag, file server, volume, snapshot and path); an id of 0 or less finds the
    //   backup of the dataset one of whose members holds the first member's snapshot. A
    //   dataset id that names another dataset than the backup's does not match. Error 13
    //   without members, 54 when no backup matches. The storage-service ids and the flag are
    //   accepted and change nothing; the members' logins are never written anywhere.
    // - DFMBackupInstanceList: the backups of the dataset (every dataset when empty) with that
    //   id (every id when 0 or less): id, dataset id, node id and name, one version whose
    //   snapshot members carry the primary and secondary paths (then one per later version of
    //   the backup, sim::BackupInstance::laterVersions). An unknown dataset is error
    //   88; no matching backup succeeds with an empty list.
    // - DFMDatasetList: the dataset with that id (every dataset when empty) of that storage
    //   service (when both the argument and the dataset's own storage service are set they
    //   must be equal), with its nodes and their members and resource pools, relationships,
    //   conformance and its storage service id as sText1. An id the server does not know is
    //   error 88. The numbers change nothing.
    int DFMGetHostName(std::string &hostName, const std::string &fileServer, bool &hostFlag);
    int DFMGetBackupLocation(std::vector<BackupLocationInfo> &locations, int backupInstanceId,
                             const std::vector<VersionMemberInfo> &members,
                             const std::string &dataSetId, const std::string &storageServiceId,
                             const std::string &storageServiceNodeId, bool flag);
    int DFMBackupInstanceList(std::vector<DFMBackupInstanceInfoDuplicate> &instances,
                              const std::string &dataSetId, MOValue64 reserved,
                              int backupInstanceId, int flags);
    int DFMDatasetList(std::vector<DataSetInfo> &datasets, const std::string &dataSetId,
                       const std::string &storageServiceId, int reserved, int flags);

    // ==== restores and secondary copies made mountable (mount, revert)
    // Jobs (DfmJobs.cpp): a restore or revert operation starts a job on the server (see
    // sim/ServerJobs.h) that runs for the server's job time on the world's clock.
    // - DFMGetJobStatus(jobId, status, text): the job's status: 3 while it runs, then its
    //   final one (7 succeeded, anything else failed, with the job's text); error 16 for a job
    //   the server does not know.
    int DFMGetJobStatus(const std::string &jobId, int &status, std::string &text);
    // Reverts (DfmRevert.cpp): the job puts primary paths back from the backup's copy on the
    // secondary (sim/Restores.h, RestoreFromCopy). Host names are those the server knows file
    // servers by (DFMGetHostName's); a name of its host-name table means its file server.
    // - DFMRevert(jobId, backupInstanceId, dataSetId, paths, storageServiceId,
    //   storageServiceNodeId, flags, reserved): starts a "revert" job of each path (its host
    //   name and path) from the backup's current location: the backup with that id, or for an
    //   id of 0 or less the dataset's backup (any backup when the dataset id is empty) one of
    //   whose members holds the first path's snapshot. 13 without paths, 54 when no backup
    //   matches. The job ends failed (status 2, with the reason) when a path cannot be put
    //   back; paths before it stay restored.
    int DFMRevert(std::string &jobId, int backupInstanceId, const std::string &dataSetId,
                  const std::vector<PathInfoDfm> &paths, const std::string &storageServiceId,
                  const std::string &storageServiceNodeId, int flags, int reserved);

    // Restore (DfmRestore.cpp): DFMRestore(jobId, backupInstanceId, dataSetId, paths, ...)
    // starts one "restore" job for the backup with that id of the dataset and returns its id.
    // Each path (PathInfoDfm::sPath) names a backup member by its primary path
    // ("<file server>:<path>"); the job copies the files of that member's secondary qtree (the
    // last element of its secondary path) into the root of the restore volume
    // (sRestoreVolume) on the restore file server (sRestoreHostName), when it ends: a file
    // "/<qtree>/<rest>" becomes "/<rest>", replacing a file of that name. Logins, passwords
    // and snapshot names of the paths are accepted and never stored. Errors, with nothing
    // started: 88 for an unknown dataset, 13 without paths, 54 for a backup the dataset does
    // not hold, a path no member of it has, or a restore file server the world lacks, 42 for
    // a restore volume that file server lacks. The two texts and two numbers change nothing.
    int DFMRestore(std::string &jobId, int backupInstanceId, const std::string &dataSetId,
                   const std::vector<RestorePathInfoDfm> &paths, const std::string &reserved1,
                   const std::string &reserved2, int reserved3, int reserved4);

    // ==== backup deletion and moved snapshots (delete and reconcile)
    // (DfmBackupDelete.cpp) The file server is named as array management names it: a 7-mode
    // filer or a vserver (its own name), else an array, whose vservers are then all searched.
    // Paths name a volume as the snapshot operations of ManageONTAP read them.
    // - DFMDeleteBackupInstance(id): the server forgets the backup instance; its snapshots stay
    //   on the file servers. 54 when the server has no backup of that id.
    // - DFMMarkSnapshotForDeletion(fileServer, path, snapName): marks the snapshot of the volume
    //   that path names on fileServer.sArrayName for deletion (recorded in the server's
    //   markedSnapshots as "<file server>:<volume>:<snapshot>"); the server's own retention
    //   deletes it later, which the world does not model: it stays on the file server. The
    //   login in fileServer is not used (the server reaches arrays with its own). 54 when the
    //   file server, the volume or the snapshot is not found; marking twice succeeds.
    // - DFMVolumeList(volumes, fileServer, path): the volume that path names on fileServer, as
    //   one record (name, state 1 online or 2 offline, as ManageONTAP lists volumes); 42 when
    //   the server sees no such file server or volume.
    int DFMDeleteBackupInstance(int backupInstanceId);
    int DFMMarkSnapshotForDeletion(const _NAArrayNameAndCreds &fileServer, const std::string &path,
                                   const std::string &snapName);
    int DFMVolumeList(std::vector<VolumeInfo_t> &volumes, const std::string &fileServer,
                      const std::string &path);

    // ==== datasets, storage services and pruning (reporting)
    // (DfmDatasets.cpp, DfmPrune.cpp)
    // - DFMRemoveDatasetMembers(dataSetId, storageServiceId, names, deleteSecondary): removes
    //   the members of those names from every node of the dataset, with the relationships
    //   that start at them; with deleteSecondary also the members those relationships lead
    //   to. 88 unknown dataset, 16 a name the dataset does not hold (nothing removed).
    // - DFMDeleteDataset(reference, deleteSecondary): deletes the dataset of the reference's
    //   dataset id; 88 when the server does not know it.
    // - DFMStorageServiceList(services, id): the storage service with that id (every one when
    //   empty): its name as sAttr2, its nodes (sId, name as sAttr3), its datasets and its node
    //   connections (ids, names, type). 87 for an id the server does not know.
    // - DFMStorageServiceNodeMemberList(members, id, nodeId, reserved): the member volumes of
    //   that node of the service, each with its node id as sAttr7. 87 unknown service, 16
    //   unknown node.
    // - DFMDeleteStorageServiceNode(id, nodeId, deleteSecondary): removes the node and its
    //   connections; 87 / 16 as above. DFMDeleteStorageService(id, reserved, deleteSecondary):
    //   removes the service; 87 when unknown.
    // - DFMIsSnapshotMarkedForExpiration(fileServer, volume, snapshot): 1 when the server has
    //   "<file server>:<volume>:<snapshot name>" among its marked snapshots (file server
    //   compared without regard to case); otherwise 0 with error 54 when no member of a
    //   dataset or storage service of the server lies on that file server and volume (the
    //   server does not know the snapshot), else error 16 (known and not marked).
    // - DFMDatasetMemberList(record, storageServiceId, reserved), on an OCUM server's object:
    //   the record becomes the storage service's view: its id and name, one node per service
    //   node (ids from 1 in order) with its members, and the relationships of the service's
    //   datasets. 87 for an unknown service.
    int DFMRemoveDatasetMembers(const std::string &dataSetId, const std::string &storageServiceId,
                                const std::vector<std::string> &names, bool deleteSecondary);
    int DFMDeleteDataset(const DataSetReference &reference, bool deleteSecondary);
    int DFMStorageServiceList(std::vector<StorageServiceInfo> &services, const std::string &id);
    int DFMStorageServiceNodeMemberList(std::vector<DSNodeMemberInfo> &members,
                                        const std::string &id, const std::string &nodeId,
                                        const std::string &reserved);
    int DFMDeleteStorageServiceNode(const std::string &id, const std::string &nodeId,
                                    bool deleteSecondary);
    int DFMDeleteStorageService(const std::string &id, int reserved, bool deleteSecondary);
    int DFMIsSnapshotMarkedForExpiration(const std::string &fileServer, const std::string &volume,
                                         const SnapShotInfo_t &snapshot);

  protected:
    ManageONTAPDFMBase(std::uint64_t jobId, eDFMType kind);

  private:
    ManageONTAP m_ontap;
    eDFMType m_kind;
    bool m_counted = false; // among the live server objects
};

// The object of an OCUM server for cluster-mode arrays.
class ManageONTAPDFMCMode : public ManageONTAPDFMBase {
  public:
    ~ManageONTAPDFMCMode() override;

    // Restores (DfmRevert.cpp): DFMRestore3(jobId, backupInstanceId, dataSetId, paths,
    // storageServiceId, storageServiceNodeId, flag1, flag2, flag3, volumeRestore) starts a
    // "restore" job that puts each path (its path record's host name and path) back from the
    // secondary snapshot its record names (destination host, volume and snapshot; a record
    // without them uses the backup's location as DFMRevert finds it). volumeRestore restores
    // the whole volume each path lies on. 13 without paths, 54 when a record names no
    // secondary and no backup matches; the job fails as DFMRevert's does. The three flags
    // change nothing.
    int DFMRestore3(std::string &jobId, int backupInstanceId, const std::string &dataSetId,
                    const std::vector<RestorePathInfoDfm> &paths,
                    const std::string &storageServiceId, const std::string &storageServiceNodeId,
                    bool flag1, bool flag2, bool flag3, bool volumeRestore);

    // Dataset reporting (DfmDatasets*.cpp): see the pruning section of the base class.
    int DFMDatasetMemberList(DataSetInfo &record, const std::string &storageServiceId,
                             const std::string &reserved);

  private:
    friend class ManageONTAPDFMBase;
    explicit ManageONTAPDFMCMode(std::uint64_t jobId);
};

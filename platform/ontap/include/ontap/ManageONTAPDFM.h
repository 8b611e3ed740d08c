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
    // - DFMDatasetList: the dataset with that id and name (each when not empty; every
    //   dataset when both are), with its nodes and their members, relationships and
    //   conformance. An id the server does not know is error 88. The numbers change nothing.
    int DFMGetHostName(std::string &hostName, const std::string &fileServer, bool &hostFlag);
    int DFMGetBackupLocation(std::vector<BackupLocationInfo> &locations, int backupInstanceId,
                             const std::vector<VersionMemberInfo> &members,
                             const std::string &dataSetId, const std::string &storageServiceId,
                             const std::string &storageServiceNodeId, bool flag);
    int DFMBackupInstanceList(std::vector<DFMBackupInstanceInfoDuplicate> &instances,
                              const std::string &dataSetId, MOValue64 reserved,
                              int backupInstanceId, int flags);
    int DFMDatasetList(std::vector<DataSetInfo> &datasets, const std::string &dataSetId,
                       const std::string &name, int reserved, int flags);

    // ==== restores and secondary copies made mountable (mount, revert)
    // Jobs (DfmJobs.cpp): a restore or revert operation starts a job on the server (see
    // sim/ServerJobs.h) that runs for the server's job time on the world's clock.
    // - DFMGetJobStatus(jobId, status, text): the job's status: 3 while it runs, then its
    //   final one (7 succeeded, anything else failed, with the job's text); error 16 for a job
    //   the server does not know.
    int DFMGetJobStatus(const std::string &jobId, int &status, std::string &text);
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

    // ==== datasets, storage services and pruning (reporting)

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

  private:
    friend class ManageONTAPDFMBase;
    explicit ManageONTAPDFMCMode(std::uint64_t jobId);
};

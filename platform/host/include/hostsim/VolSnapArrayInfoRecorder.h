// The host's reporting object of array reports and path look-ups, with the product
// database's records of arrays, storage pools, volumes and LUNs that reports read and mark.
//
// Behaviour where the plug-in leaves it to the host:
// - Arrays. GetArrayList lists the arrays a test added with AddArray; when it added none,
//   every registered array entry of the world that is not a management server, in
//   registration order, with its control-host id as array id and array value 1.
// - Credentials. GetArrayCredentials finds the registered entry by name or alias (without
//   regard to case). A vserver entry without a login of its own that is associated with a
//   cluster entry gives the cluster's name as cluster name and the cluster's login and
//   password (tunnelling); any other entry an empty cluster name and its own login. A value that
//   does not fit its buffer fails (-1).
// - Records. Pools, volumes and LUNs live in tables with ids from 1 up; tests seed them
//   (AddKnown...) and read them back (Pool, Volume, Lun). A record handed out writes through
//   to its row; rows start with collected, error code and status -1 ("never set"). Finds
//   are indexed (pool by array and name, volume by array, name and path, LUN by volume,
//   name and path), so a look-up costs the same however many rows there are. Known lists
//   hold the rows that existed before the report added any.
// - Added rows. AddVolume and AddLun take the plug-in's temporary negative ids; a LUN added
//   under a volume's temporary id belongs to that volume. AddStoragePool answers a new id.
//   AddArrayVolumePath answers one id per distinct (array, volume) and per distinct
//   (array, volume, LUN name), from 1000 up.
// - Mount paths: AddMountPath adds one with its device texts; each records the ids set on it.
// - Every operation can be scripted to fail through Script() (hostsim::Op of its name);
//   a failed Find... answers "not known" (its scripted result).
#pragma once
#include "host/KDSOHost.h"
#include "hostsim/Script.h"

#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace hostsim {

struct ReportFields {
    int collected = -1;
    int errorCode = -1;
    int status = -1;
    KDUint64 space1 = 0, space2 = 0, space3 = 0;
};

struct ArrayRow : ReportFields {
    int id = 0;
    std::string name;
    int arrayValue = 1;
    std::string systemTexts[5];
    std::string consoleUrl;
};

struct PoolRow : ReportFields {
    int id = 0;
    int arrayId = 0;
    std::string name;
    std::uint32_t valueA = 0, valueB = 0;
    std::string text;
    bool added = false;
    int arrayValue = 0; // of AddStoragePool
};

struct VolumeRow : ReportFields {
    int id = 0;
    int arrayId = 0;
    std::string name;
    std::string path;
    std::string text;
    bool added = false;
    int temporaryId = 0; // of AddVolume
    int poolId = 0;
};

struct LunRow : ReportFields {
    int id = 0;
    int volumeId = 0;
    std::string name;
    std::string path;
    KDUint64 size = 0, used = 0, remainder = 0;
    int intValue = 0;
    std::string texts[3];
    bool added = false;
    int temporaryId = 0; // of AddLun
    bool offline = false;
};

struct MountPathRow {
    std::vector<std::string> devices;
    std::optional<int> volumeId;
    std::optional<int> lunId;
};

class VolSnapArrayInfoRecorder : public KDSO::VolSnapArrayInfo {
  public:
    VolSnapArrayInfoRecorder() = default;
    VolSnapArrayInfoRecorder(const VolSnapArrayInfoRecorder &) = delete;
    VolSnapArrayInfoRecorder &operator=(const VolSnapArrayInfoRecorder &) = delete;

    ScriptBook &Script() { return m_script; }
    // Every alias list handed over, in order.
    std::vector<std::string> AliasLists() const;

    // ---- the database, for tests and the run command
    void AddArray(int id, const std::string &name, int arrayValue = 1);
    int AddKnownPool(int arrayId, const std::string &name);
    int AddKnownVolume(int arrayId, const std::string &name, const std::string &path);
    int AddKnownLun(int volumeId, const std::string &name, const std::string &path);
    int AddMountPath(const std::vector<std::string> &devices);
    // Rows as they are now (copies); null when there is none.
    std::vector<ArrayRow> Arrays() const;
    std::vector<PoolRow> Pools() const;
    std::vector<VolumeRow> Volumes() const;
    std::vector<LunRow> Luns() const;
    std::optional<PoolRow> Pool(int arrayId, const std::string &name) const;
    std::optional<VolumeRow> Volume(int arrayId, const std::string &name) const;
    std::optional<LunRow> Lun(const std::string &path) const;
    MountPathRow MountPath(int index) const;
    // AddArrayVolumePath calls, as "<array>|<volume>|<lun name>|<lun path>".
    std::vector<std::string> RegisteredPaths() const;
    // Records handed out (lists and finds) and not yet released.
    int LiveRecords() const;

    // ---- KDSO::VolSnapArrayInfo
    int SetArrayAliases(const char *aliases) override;
    int GetArrayList(KDSO::ArrayReportInfo **&list, int &count) override;
    int GetKnownStoragePoolList(KDSO::StoragePoolReportInfo **&list, int &count,
                                int arrayId) override;
    int GetKnownVolumeList(KDSO::VolumeReportInfo **&list, int &count, int arrayId) override;
    int GetKnownLunList(KDSO::LUNReportInfo **&list, int &count, int volumeId) override;
    int GetMagneticMountPathList(KDSO::MountPathInfo **&list, int &count) override;
    int DeleteArrayList(KDSO::ArrayReportInfo **list, int count) override;
    int DeleteStoragePoolList(KDSO::StoragePoolReportInfo **list, int count) override;
    int DeleteVolumeList(KDSO::VolumeReportInfo **list, int count) override;
    int DeleteLunList(KDSO::LUNReportInfo **list, int count) override;
    int DeleteMagneticMountPathList(KDSO::MountPathInfo **list, int count) override;
    int AddArrayVolumePath(const char *arrayName, const char *volumeName, int &id,
                           const char *lunName, const char *lunPath) override;
    int AddStoragePool(int arrayValue, int arrayId, const char *poolName, int &poolId) override;
    int AddVolume(int volumeId, int arrayId, std::string volumeName, std::string volumePath,
                  KDUint64 totalBytes, KDUint64 usedBytes, std::string volumeText, int status,
                  int poolId, std::string extra) override;
    int GetArrayCredentials(const char *name, char *registeredName, int registeredSize,
                            char *clusterName, int clusterSize, char *vserverName, int vserverSize,
                            char *login, int loginSize, char *password, int passwordSize,
                            char *extra, int extraSize) override;
    int AddLun(int lunId, int volumeId, std::string lunName, std::string lunPath,
               KDUint64 sizeBytes, KDUint64 usedBytes, std::string lunText2, int offline,
               std::string lunText3) override;
    int FindVolume(KDSO::VolumeReportInfo *&record, int &volumeId, std::string volumeName,
                   std::string volumePath, int arrayId) override;
    int FindLun(KDSO::LUNReportInfo *&record, std::string lunName, std::string lunPath,
                int volumeId) override;
    int FindStoragePool(KDSO::StoragePoolReportInfo *&record, int &poolId, std::string poolName,
                        int &arrayId) override;

    // For the records (they live as long as the recorder).
    std::mutex &Mutex() const { return m_mutex; }
    void Released() { --m_liveRecords; }

  private:
    bool Failed(Op op, int &result);
    void EnsureArrays();
    int NextId() { return m_nextId++; }
    int NewLun(int volumeId, const std::string &name, const std::string &path, bool added);
    int NewVolume(int arrayId, const std::string &name, const std::string &path, bool added);

    mutable std::mutex m_mutex;
    std::vector<std::string> m_aliasLists;
    ScriptBook m_script;
    int m_nextId = 1;
    int m_nextPathId = 1000;
    int m_liveRecords = 0;
    bool m_arraysGiven = false;
    std::map<int, ArrayRow> m_arrays; // by id, in id order
    std::vector<int> m_arrayOrder;
    std::map<int, PoolRow> m_pools;
    std::map<int, VolumeRow> m_volumes;
    std::map<int, LunRow> m_luns;
    std::unordered_map<std::string, int> m_poolIndex, m_volumeIndex, m_lunIndex;
    std::unordered_map<int, std::vector<int>> m_poolsByArray, m_volumesByArray, m_lunsByVolume;
    std::unordered_map<int, int> m_volumeByTemporaryId;
    std::vector<MountPathRow> m_mountPaths;
    std::map<std::string, int> m_pathIds;
    std::vector<std::string> m_registeredPaths;
};

} // namespace hostsim

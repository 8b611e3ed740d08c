// The host snapshot framework's objects, as the plug-in sees them.
//
// Every operation is virtual and the objects are borrowed from the entry point's caller.
// Text getters fill a caller buffer; see HostGetter.h for the protocol the plug-in follows.
#pragma once
#include "kd/KdTypes.h"
#include <cstdint>
#include <string>
#include <vector>

namespace KDSO {

class KDOSUtil;

class SnapInfo {
  public:
    virtual ~SnapInfo() = default;

    // Text getters: 0 = done; 2 = the buffer is too small and *size holds the size needed.
    virtual int GetSnapUUID(char *buffer, std::int16_t *size) = 0;
    virtual int SetSnapName(const char *name) = 0;
    virtual int GetArrayInfo(char *buffer, std::int16_t *size) = 0;
    // '|'-joined names; 0 when the host found the array entry.
    virtual int SetArrayName(const char *names) = 0;
    virtual int GetHostIdentifier(char *buffer, std::int16_t *size) = 0;
    virtual bool IsOptionSet(std::uint32_t bit) = 0;
    virtual std::uint32_t GetOptions() = 0;
    virtual int GetStatus() = 0;
    virtual void SetStatus(int state) = 0;
    virtual int GetSourceDevice(char *buffer, std::int16_t *size) = 0;
    virtual void SetSourceDevice(const char *device) = 0;
    virtual int GetSnapDevice(char *buffer, std::int16_t *size) = 0;
    virtual void SetSnapDevice(const char *device) = 0;
    virtual int GetSnapMetadata(std::int16_t type, char *buffer, std::int16_t *size) = 0;
    // A null text removes the value.
    virtual int SetSnapMetadata(std::int16_t type, const char *text) = 0;
    // Code 0 with a null text clears an error the host left.
    virtual void SetErrorCode(int code, const char *text) = 0;
    virtual int GetErrorCode() = 0;
    virtual void ReportMessage(int level, const char *text) = 0;
    // Levels: 0 information, 1 detail, 2 error.
    virtual void LogMessage(int level, const char *tag, const char *format, ...)
        __attribute__((format(printf, 4, 5))) = 0;
    virtual void SetSnapGroupId(KDUint64 groupId) = 0;
    virtual KDUint64 GetSnapGroupId() = 0;
    virtual KDUint64 GetMountHostId() = 0;
    // Per-array configuration of the item's array: 0 = found.
    virtual int GetFilerConfig(const char *name, int *value) = 0;
    virtual int GetFilerConfigString(const char *name, char *buffer, int size) = 0;
    virtual int SetSnapMetadata2(std::int16_t type, const char *text) = 0;
    // One part of a multi-part value; on success *size is the part's length (0 = no more).
    virtual int GetSnapMetadataEx(int kind, std::int16_t type, int reserved, char *buffer,
                                  std::int16_t *size, std::int16_t part) = 0;
    // 0 = ok.
    virtual int GetValue(int id, int *value) = 0;
    virtual int GetValueString(int id, char *buffer, std::int16_t *size) = 0;
    virtual int GetReplicationStatus() = 0;
    // 0 ok; > 0 too small (*size written back); < 0 failure.
    virtual std::int16_t GetArrayInfoByName(const char *name, char *buffer,
                                            std::uint32_t *size) = 0;
    virtual bool IsStateFlagSet(KDUint64 mask) = 0;
    virtual void SetStateFlags(KDUint64 flags) = 0;
    virtual KDUint64 GetStateFlags() = 0;
    virtual void ClearStateFlags(KDUint64 flags) = 0;
    virtual int GetSourceDeviceName(std::string &name) = 0;
    // True = ok.
    virtual bool GetValueJson(int id, std::string &json) = 0;
    virtual void SetReplicaGroupId(KDUint64 groupId) = 0;
    virtual void SetReplicationStatus(int status) = 0;
    // 256 bytes of INQUIRY data of the given page; 0 = ok.
    virtual int GetInquiryData(int page, unsigned char *buffer, int size) = 0;
    virtual void SetFilerName(const char *name) = 0;
    virtual void SetLunPath(const char *path) = 0;
    virtual void SetVolumeName(const char *name) = 0;
    virtual int GetValue64(int id, KDUint64 *value) = 0;
    // True when a utility object was handed over in *util; the caller deletes it.
    virtual bool GetNativeOSUtil(KDOSUtil **util) = 0;
};

class KDOSUtil {
  public:
    virtual ~KDOSUtil() = default;

    // Initiators and devices: arrays of NUL-terminated strings ending with a null entry.
    virtual void refreshBus(const char *hostIdentifier, const char *const *initiators,
                            const char *const *devices) = 0;
    // 0 = done; > 0 = buffer too small, the value is the size needed; < 0 = error.
    virtual std::int16_t getDeviceList(const char *hostIdentifier, const char *vendor,
                                       char separator, int size, char *buffer) = 0;
    // 0 = done; > 0 = the size needed; < 0 = failure.
    virtual std::int16_t getArrayList(const char *vendor, char separator, int size,
                                      char *buffer) = 0;
    // Initiators: names separated by ',', one flag byte per initiator (non-zero iSCSI).
    // True with names filled = done; false with *namesSize > 0 = buffers too small.
    virtual bool detectHBAlist(const char *hostIdentifier, const char *arrayName, char *names,
                               std::int16_t *namesSize, char *flags, std::int16_t *flagsSize,
                               std::int16_t *count) = 0;
    virtual bool detectESXHBAlist(const char *hostIdentifier, const char *arrayName, char *names,
                                  std::int16_t *namesSize, bool *isIscsi) = 0;
    // True when the setting is present (callers read the buffer instead).
    virtual bool getAdditionalSetting(int kind, const char *key, char *buffer, int size) = 0;
    // 0 ok; > 0 too small with *size written back; < 0 failure.
    virtual std::int16_t getArrayInfoByName(const char *name, char *buffer, std::int16_t *size) = 0;
    virtual KDUint64 getJobId() = 0;
    virtual std::int16_t getArrayInfoByControlHostId(int controlHostId, char *buffer,
                                                     std::int16_t *size) = 0;
    virtual std::int16_t getAssociatedArrayInfo(int controlHostId, int flags, char *buffer,
                                                std::int16_t *size) = 0;
    // 0 = found.
    virtual int getFilerConfig(int controlHostId, int reserved, const char *name, int *value) = 0;
    virtual bool detectAllESXHBAlist(const char *hostIdentifier, const char *arrayName, char *names,
                                     std::int16_t *namesSize, char *flags, std::int16_t *flagsSize,
                                     std::int16_t *count) = 0;
    virtual int getFilerConfigString(int controlHostId, int reserved, const char *name,
                                     char *buffer, int size) = 0;
    virtual bool getDeviceNames(const char *hostIdentifier, const char *vendor,
                                std::vector<std::string> &names) = 0;
    // 0 = stored.
    virtual int setFilerConfig(int controlHostId, int reserved, const char *name, int value,
                               int kind) = 0;
    virtual bool getMountHostList(const char *hostIdentifier,
                                  std::vector<std::string> &addresses) = 0;
};

class ArrayReportInfo;
class StoragePoolReportInfo;
class VolumeReportInfo;
class LUNReportInfo;
class MountPathInfo;

// Reporting object of array reports and of the UNC-path and mount-path look-ups. Every
// operation answers 0 on success. Lists come back as arrays of record pointers with a
// count and go back to their Delete...List operation; a record that a Find... operation
// returns is the caller's, deleted through its interface pointer.
class VolSnapArrayInfo {
  public:
    virtual ~VolSnapArrayInfo() = default;
    virtual int SetArrayAliases(const char *aliases) = 0;

    virtual int GetArrayList(ArrayReportInfo **&list, int &count) = 0;
    virtual int GetKnownStoragePoolList(StoragePoolReportInfo **&list, int &count, int arrayId) = 0;
    virtual int GetKnownVolumeList(VolumeReportInfo **&list, int &count, int arrayId) = 0;
    virtual int GetKnownLunList(LUNReportInfo **&list, int &count, int volumeId) = 0;
    virtual int GetMagneticMountPathList(MountPathInfo **&list, int &count) = 0;
    virtual int DeleteArrayList(ArrayReportInfo **list, int count) = 0;
    virtual int DeleteStoragePoolList(StoragePoolReportInfo **list, int count) = 0;
    virtual int DeleteVolumeList(VolumeReportInfo **list, int count) = 0;
    virtual int DeleteLunList(LUNReportInfo **list, int count) = 0;
    virtual int DeleteMagneticMountPathList(MountPathInfo **list, int count) = 0;
    // Registers array, volume and (when lunName is not empty) LUN; id is the deepest record's.
    virtual int AddArrayVolumePath(const char *arrayName, const char *volumeName, int &id,
                                   const char *lunName, const char *lunPath) = 0;
    virtual int AddStoragePool(int arrayValue, int arrayId, const char *poolName, int &poolId) = 0;
    virtual int AddVolume(int volumeId, int arrayId, std::string volumeName, std::string volumePath,
                          KDUint64 totalBytes, KDUint64 usedBytes, std::string volumeText,
                          int status, int poolId, std::string extra) = 0;
    // Connection details of the array entry known by name (or an alias of it).
    virtual int GetArrayCredentials(const char *name, char *registeredName, int registeredSize,
                                    char *clusterName, int clusterSize, char *vserverName,
                                    int vserverSize, char *login, int loginSize, char *password,
                                    int passwordSize, char *extra, int extraSize) = 0;
    virtual int AddLun(int lunId, int volumeId, std::string lunName, std::string lunPath,
                       KDUint64 sizeBytes, KDUint64 usedBytes, std::string lunText2, int offline,
                       std::string lunText3) = 0;
    virtual int FindVolume(VolumeReportInfo *&record, int &volumeId, std::string volumeName,
                           std::string volumePath, int arrayId) = 0;
    virtual int FindLun(LUNReportInfo *&record, std::string lunName, std::string lunPath,
                        int volumeId) = 0;
    virtual int FindStoragePool(StoragePoolReportInfo *&record, int &poolId, std::string poolName,
                                int &arrayId) = 0;
};

// Report status of storage-pool, volume and LUN records.
constexpr int REPORT_STATUS_ONLINE = 0;
constexpr int REPORT_STATUS_OFFLINE = 1;
constexpr int REPORT_STATUS_DELETED = 2;
constexpr int REPORT_STATUS_SECONDARY = 4; // volumes: a replication destination

// One registered array of a report.
class ArrayReportInfo {
  public:
    virtual ~ArrayReportInfo() = default;
    virtual int GetArrayId() = 0;
    // 0 = ok; arrayValue is the host's own, passed back to AddStoragePool.
    virtual int GetArrayNameAndType(char *name, int size, int &arrayValue) = 0;
    virtual void SetCollected(int collected) = 0;
    virtual void SetErrorCode(int code) = 0;
    virtual void SetSpaceValue1MB(KDUint64 value) = 0;
    virtual void SetSpaceValue3MB(KDUint64 value) = 0;
    virtual void SetSystemText1(const char *text) = 0;
    virtual void SetSystemText2(const char *text) = 0;
    virtual void SetSystemText3(const char *text) = 0;
    virtual void SetSystemText4(const char *text) = 0;
    virtual void SetSystemText5(const char *text) = 0;
    virtual void SetAdminConsoleURL(const char *url) = 0;
};

// One storage pool (aggregate) of the product database.
class StoragePoolReportInfo {
  public:
    virtual ~StoragePoolReportInfo() = default;
    virtual int GetPoolNameAndId(char *name, int size, int &poolId) = 0;
    virtual void SetCollected(int collected) = 0;
    virtual void SetErrorCode(int code) = 0;
    virtual void SetStatus(int status) = 0;
    virtual void SetSpaceValue1MB(KDUint64 value) = 0;
    virtual void SetSpaceValue2MB(KDUint64 value) = 0;
    virtual void SetSpaceValue3MB(KDUint64 value) = 0;
    virtual void SetPoolValueA(std::uint32_t value) = 0;
    virtual void SetPoolValueB(std::uint32_t value) = 0;
    virtual void SetPoolText(const char *text) = 0;
};

// One volume of the product database.
class VolumeReportInfo {
  public:
    virtual ~VolumeReportInfo() = default;
    virtual int GetVolumeDetails(char *name, int nameSize, char *path, int pathSize,
                                 int &volumeId) = 0;
    virtual void SetCollected(int collected) = 0;
    virtual void SetErrorCode(int code) = 0;
    virtual void SetStatus(int status) = 0;
    virtual void SetSpaceValue1MB(KDUint64 value) = 0;
    virtual void SetSpaceValue2MB(KDUint64 value) = 0;
    virtual void SetSpaceValue3MB(KDUint64 value) = 0;
    virtual void SetPath(const char *path) = 0;
    virtual void SetVolumeText(const char *text) = 0;
};

// One LUN of the product database.
class LUNReportInfo {
  public:
    virtual ~LUNReportInfo() = default;
    virtual int GetLunDetails(char *name, int nameSize, char *path, int pathSize) = 0;
    virtual void SetCollected(int collected) = 0;
    virtual void SetErrorCode(int code) = 0;
    virtual void SetStatus(int status) = 0;
    virtual void SetSize(KDUint64 bytes) = 0;
    virtual void SetSpaceValue2(KDUint64 bytes) = 0;
    virtual void SetSpaceRemainder(KDUint64 bytes) = 0;
    virtual void SetLunName(const char *name) = 0;
    virtual void SetIntValue(int value) = 0;
    virtual void SetPath(const char *path) = 0;
    virtual void SetLunText1(const char *text) = 0;
    virtual void SetLunText2(const char *text) = 0;
    virtual void SetLunText3(const char *text) = 0;
};

// One magnetic-library mount path.
class MountPathInfo {
  public:
    virtual ~MountPathInfo() = default;
    virtual int GetDeviceList(char **&devices, int &count) = 0;
    virtual int DeleteDeviceList(char **devices, int count) = 0;
    virtual int GetMountPathValue(int &value) = 0;
    virtual void SetVolumeId(int id) = 0;
    virtual void SetLunId(int id) = 0;
};

// One initiator group handed to the host by LUN resolution.
struct IGroupInfo {
    std::string sName;
    std::vector<std::string> vInitiators;
    std::string sOsType;
    bool bAttr4 = false;
    std::string sAttr5;
};

// The host's object for one LUN request of storage provisioning. Text getters follow the
// SnapInfo protocol: 0 = done; 2 = the buffer is too small and *size holds the size needed.
class LUNInfo {
  public:
    virtual ~LUNInfo() = default;

    virtual void SetStatus(int state) = 0;
    virtual KDUint64 GetJobId() = 0;
    virtual void SetErrorCode(int code, const char *text) = 0;

    // ---- the array and its credentials
    virtual int GetArrayName(char *buffer, std::int16_t *size) = 0;
    virtual int GetPhysicalFilerName(char *buffer, std::int16_t *size) = 0;
    virtual int GetVserver(char *buffer, std::int16_t *size) = 0;
    // Non-zero selects the alternate credential pair.
    virtual int GetAlternateCredentialFlag(std::int16_t *flag) = 0;
    virtual int GetUserName(char *buffer, std::int16_t *size) = 0;
    virtual int GetPassword(char *buffer, std::int16_t *size) = 0;
    virtual int GetAlternateUserName(char *buffer, std::int16_t *size) = 0;
    virtual int GetAlternatePassword(char *buffer, std::int16_t *size) = 0;

    // ---- the LUN
    virtual int GetLunName(char *buffer, std::int16_t *size) = 0;
    virtual int GetVolumeName(char *buffer, std::int16_t *size) = 0;
    virtual int GetAggregateName(char *buffer, std::int16_t *size) = 0;
    virtual int GetLunSize(KDUint64 *size) = 0;
    virtual int GetOSType(char *buffer, std::int16_t *size) = 0;
    // The map-info document (JSON) naming the hosts to map to or unmap from.
    virtual int GetMapInfo(char *buffer, std::int16_t *size) = 0;
    virtual int SetLunPath(const char *path) = 0;
    // 0 = the host took the path.
    virtual int SetVolumePath(const char *path) = 0;
    virtual int GetVolumeFlags(KDUint64 *flags) = 0;
    virtual int SetVolumeFlags(KDUint64 flags) = 0;

    // ---- resolution of a LUN's initiator groups
    virtual int GetLunPathToResolve(std::string &path) = 0;
    virtual int SetIGroups(std::vector<IGroupInfo> &groups, int *endPointId) = 0;
};

// ---- dataset reports of a management server

class DataSetMemberReportInfo {
  public:
    virtual ~DataSetMemberReportInfo() = default;
    virtual void SetMemberId(const char *text) = 0;
    virtual void SetMemberName(const char *text) = 0;
    virtual void SetMemberText(const char *text) = 0;
    virtual void SetSourceMemberId(const char *text) = 0;
    virtual void SetSourceMemberName(const char *text) = 0;
    virtual void SetArrayName(const char *text) = 0;
    virtual void SetVolumeName(const char *text) = 0;
    virtual void SetRelationshipValue(std::int64_t value) = 0;
    virtual void SetStatusCode(int code) = 0;
    virtual void SetErrorCode(int code) = 0;
    virtual void SetErrorMessage(const char *text) = 0;
};

class DataSetNodeReportInfo {
  public:
    virtual ~DataSetNodeReportInfo() = default;
    virtual void SetNodeName(const char *text) = 0;
    virtual void SetNodeText1(const char *text) = 0;
    virtual void SetResourcePoolName(const char *text) = 0;
    virtual void SetNodeItemId(const char *text) = 0;
    virtual void SetNodeItemName(const char *text) = 0;
    virtual void SetNodeText2(const char *text) = 0;
    virtual void SetStatusCode(int code) = 0;
    virtual void SetErrorCode(int code) = 0;
    virtual void SetErrorMessage(const char *text) = 0;
    // The node keeps what the member holds; the member record itself stays the caller's.
    virtual void AddMember(DataSetMemberReportInfo *member) = 0;
};

class DataSetReportInfo {
  public:
    virtual ~DataSetReportInfo() = default;
    virtual void SetServerId(int id) = 0;
    virtual void SetDatasetId(const char *text) = 0;
    virtual void SetDatasetName(const char *text) = 0;
    virtual void SetDatasetText1(const char *text) = 0;
    virtual void SetDatasetText2(const char *text) = 0;
    virtual void SetDatasetText3(const char *text) = 0;
    virtual void SetDatasetText4(const char *text) = 0;
    virtual void SetConformanceStatus(const char *text) = 0;
    virtual void SetStatusCode(int code) = 0;
    virtual void SetErrorCode(int code) = 0;
    virtual void SetErrorMessage(const char *text) = 0;
};

// The dataset reporting object: one management server and the datasets to report on.
class DFMDataSetInfo {
  public:
    virtual ~DFMDataSetInfo() = default;
    virtual int GetServerId(int &id) = 0;
    // name: a buffer of 1024 bytes.
    virtual int GetServerName(char *name) = 0;
    virtual int GetStorageServiceIdList(std::vector<std::string> &ids) = 0;
    virtual int GetDatasetIdList(std::vector<std::string> &ids) = 0;
    virtual int CreateDataSetRecord(DataSetReportInfo *&record) = 0;
    virtual int CreateNodeRecords(DataSetNodeReportInfo **&records, int count) = 0;
    virtual int CreateMemberRecords(DataSetMemberReportInfo **&records, int count) = 0;
    virtual int AddDataSet(DataSetReportInfo *record, DataSetNodeReportInfo **nodes, int count) = 0;
    virtual int DeleteMemberRecords(DataSetMemberReportInfo **records, int count) = 0;
    virtual int DeleteDataSetRecords(DataSetReportInfo *&record, DataSetNodeReportInfo **&nodes,
                                     int count) = 0;
    // 0 = ok.
    virtual int GetServerCredentials(const char *serverName, char *login, int loginSize,
                                     char *password, int passwordSize, char *extra,
                                     int extraSize) = 0;
};

// ---- prune requests of a management server's objects
//
// Text getters: 0 the text is in the buffer; 2 the buffer is too small and *size holds the
// size needed; anything else failed.

constexpr int PRUNE_STATUS_DATASET_DELETED = 1;
constexpr int PRUNE_STATUS_DATASET_NOT_DELETED = 2;
constexpr int PRUNE_STATUS_MEMBER_REMOVED = 3;
constexpr int PRUNE_STATUS_MEMBER_NOT_REMOVED = 4;
constexpr int PRUNE_STATUS_STORAGE_SERVICE_DELETED = 5;
constexpr int PRUNE_STATUS_STORAGE_SERVICE_NOT_DELETED = 6;
constexpr int PRUNE_STATUS_OCUM_CONNECTION_FAILED = 7;

class DataSetPruneInfo {
  public:
    virtual ~DataSetPruneInfo() = default;
    virtual int GetDatasetId(char *buffer, std::uint32_t *size) = 0;
    virtual int GetDatasetName(char *buffer, std::uint32_t *size) = 0;
    virtual int GetStorageServiceId(char *buffer, std::uint32_t *size) = 0;
    virtual int GetStorageServiceName(char *buffer, std::uint32_t *size) = 0;
    virtual int GetHostInfo(char *buffer, std::uint32_t *size) = 0;
    virtual void SetStatus(int status) = 0;
    virtual void LogMessage(int level, const char *tag, const char *format, ...)
        __attribute__((format(printf, 4, 5))) = 0;
    virtual bool GetDeleteSecondaryVolumes() = 0;
};

class DataSetMemberPruneInfo {
  public:
    virtual ~DataSetMemberPruneInfo() = default;
    virtual int GetDatasetMemberId(char *buffer, std::uint32_t *size) = 0;
    virtual int GetDatasetMemberName(char *buffer, std::uint32_t *size) = 0;
    virtual int GetDatasetId(char *buffer, std::uint32_t *size) = 0;
    virtual int GetDatasetName(char *buffer, std::uint32_t *size) = 0;
    virtual int GetStorageServiceId(char *buffer, std::uint32_t *size) = 0;
    virtual int GetStorageServiceName(char *buffer, std::uint32_t *size) = 0;
    virtual int GetHostInfo(char *buffer, std::uint32_t *size) = 0;
    virtual void SetStatus(int status) = 0;
    virtual void LogMessage(int level, const char *tag, const char *format, ...)
        __attribute__((format(printf, 4, 5))) = 0;
    virtual bool GetDeleteSecondaryVolumes() = 0;
};

class StorageServicePruneInfo {
  public:
    virtual ~StorageServicePruneInfo() = default;
    virtual int GetStorageServiceId(char *buffer, std::uint32_t *size) = 0;
    virtual int GetStorageServiceName(char *buffer, std::uint32_t *size) = 0;
    virtual int GetStorageServiceNodeId(char *buffer, std::uint32_t *size) = 0;
    virtual int GetHostInfo(char *buffer, std::uint32_t *size) = 0;
    virtual void SetStatus(int status) = 0;
    virtual void LogMessage(int level, const char *tag, const char *format, ...)
        __attribute__((format(printf, 4, 5))) = 0;
    virtual bool GetDeleteSecondaryVolumes() = 0;
};

} // namespace KDSO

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
    virtual bool detectESXHBAlist(const char *hostIdentifier, const char *arrayName,
                                  char *names, std::int16_t *namesSize, bool *isIscsi) = 0;
    // True when the setting is present (callers read the buffer instead).
    virtual bool getAdditionalSetting(int kind, const char *key, char *buffer, int size) = 0;
    // 0 ok; > 0 too small with *size written back; < 0 failure.
    virtual std::int16_t getArrayInfoByName(const char *name, char *buffer,
                                            std::int16_t *size) = 0;
    virtual KDUint64 getJobId() = 0;
    virtual std::int16_t getArrayInfoByControlHostId(int controlHostId, char *buffer,
                                                     std::int16_t *size) = 0;
    virtual std::int16_t getAssociatedArrayInfo(int controlHostId, int flags, char *buffer,
                                                std::int16_t *size) = 0;
    // 0 = found.
    virtual int getFilerConfig(int controlHostId, int reserved, const char *name,
                               int *value) = 0;
    virtual bool detectAllESXHBAlist(const char *hostIdentifier, const char *arrayName,
                                     char *names, std::int16_t *namesSize, char *flags,
                                     std::int16_t *flagsSize, std::int16_t *count) = 0;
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

// Reporting object of array reports; the other operations belong to the reporting code.
class VolSnapArrayInfo {
  public:
    virtual ~VolSnapArrayInfo() = default;
    // 0 = ok.
    virtual int SetArrayAliases(const char *aliases) = 0;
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

} // namespace KDSO

// The host's object for one source device or snapshot of a job.
//
// An item keeps everything the host knows about it in an ItemData: what the host hands the
// plug-in (texts, options, values, metadata) and what the plug-in reports back (state, error
// codes, messages, log lines, names). A test fills the data, passes the item to one entry
// point after the other, and reads the data back; metadata written in one phase is there in
// the next, as the host's database would give it back.
//
// Host choices where the interface leaves them open:
//   - Metadata is kept as a list of parts per type. SetSnapMetadata and SetSnapMetadata2
//     store one part (a null text removes the type). GetSnapMetadata answers all parts
//     joined, and an empty text when the type was never written. GetSnapMetadataEx answers
//     part n with its length (without the NUL) written to the size, and an empty text with
//     size 0 past the last part.
//   - GetArrayInfo answers `arrayInfoText` when set, otherwise the array-info string of the
//     array-management entry named `arrayName`, and fails when there is neither.
//     SetArrayName takes the first of its '|'-joined names that array management knows as
//     the item's entry and answers 0, or answers 1 when it knows none of them.
//   - GetFilerConfig and GetFilerConfigString read the configuration of the item's entry;
//     a value that does not fit the caller's buffer is refused (2).
//   - Value getters and GetInquiryData fail for an id or page the item has no value for.
//   - IsOptionSet tests `optionBits`, GetOptions answers `optionWord`. IsStateFlagSet is true
//     when every bit of a non-zero mask is set.
//   - GetNativeOSUtil hands over a new utility object sharing the state of the one attached
//     with AttachOSUtil (the caller deletes it); without one it answers false.
// Every operation may be called from several threads at once.
#pragma once
#include "host/KDSOHost.h"
#include "hostsim/Script.h"

#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace hostsim {

class OSUtil;

struct LogLine {
    int level = 0;
    std::string tag;
    std::string text; // formatted
};

struct ReportLine {
    int level = 0;
    std::string text;
};

struct ErrorSet {
    int code = 0;
    bool hasText = false; // false for a null text
    std::string text;
};

struct MetadataWrite {
    int setter = 1; // 1 SetSnapMetadata, 2 SetSnapMetadata2
    int type = 0;
    bool cleared = false; // a null text
    std::string text;
};

struct ItemData {
    // ---- what the host hands the plug-in
    std::string snapUUID; // id of the snapshot request
    std::string sourceDevice;
    std::string sourceDeviceName; // GetSourceDeviceName; empty answers sourceDevice
    std::string hostIdentifier;
    std::string snapDevice;
    std::string arrayName;                    // array-management entry (name or alias) of the item
    std::optional<std::string> arrayInfoText; // answered verbatim by GetArrayInfo when set
    std::uint32_t optionBits = 0;             // IsOptionSet
    std::uint32_t optionWord = 0;             // GetOptions
    int status = 0;
    int errorCode = 0;
    std::string errorText;
    KDUint64 groupId = 0;
    KDUint64 mountHostId = 0;
    KDUint64 stateFlags = 0;
    int replicationStatus = 0;
    std::map<int, int> values;                         // GetValue
    std::map<int, std::string> valueStrings;           // GetValueString
    std::map<int, KDUint64> values64;                  // GetValue64
    std::map<int, std::string> valuesJson;             // GetValueJson
    std::map<int, std::vector<unsigned char>> inquiry; // GetInquiryData, by page
    std::map<int, std::vector<std::string>> metadata;  // parts by metadata type

    // ---- what the plug-in reported
    std::string snapName;
    std::vector<std::string> arrayNamesSet; // every SetArrayName text, in order
    std::string filerName;
    std::string lunPath;
    std::string volumeName;
    std::optional<KDUint64> replicaGroupId;
    std::vector<int> statusHistory;
    std::vector<int> replicationStatusHistory;
    std::vector<ErrorSet> errors; // every SetErrorCode, in order
    std::vector<ReportLine> reports;
    std::vector<LogLine> logs;
    std::vector<MetadataWrite> metadataWrites;
};

class SnapItem : public KDSO::SnapInfo {
  public:
    explicit SnapItem(ItemData data = ItemData());
    SnapItem(const SnapItem &) = delete;
    SnapItem &operator=(const SnapItem &) = delete;

    // A copy of the item's data, and an edit of it under the item's lock.
    ItemData Data() const;
    void Update(const std::function<void(ItemData &)> &edit);
    ScriptBook &Script() { return m_script; }
    // The utility object whose state GetNativeOSUtil shares (borrowed; may be null).
    void AttachOSUtil(OSUtil *util);

    // Shorthands for reading the data.
    std::vector<LogLine> Logs() const;
    std::vector<ReportLine> Reports() const;
    int Status() const;
    int ErrorCode() const;
    std::string ErrorText() const;
    // All parts of a metadata type joined, or nothing when the type is absent.
    std::optional<std::string> Metadata(int type) const;

    // ---- KDSO::SnapInfo
    int GetSnapUUID(char *buffer, std::int16_t *size) override;
    int SetSnapName(const char *name) override;
    int GetArrayInfo(char *buffer, std::int16_t *size) override;
    int SetArrayName(const char *names) override;
    int GetHostIdentifier(char *buffer, std::int16_t *size) override;
    bool IsOptionSet(std::uint32_t bit) override;
    std::uint32_t GetOptions() override;
    int GetStatus() override;
    void SetStatus(int state) override;
    int GetSourceDevice(char *buffer, std::int16_t *size) override;
    void SetSourceDevice(const char *device) override;
    int GetSnapDevice(char *buffer, std::int16_t *size) override;
    void SetSnapDevice(const char *device) override;
    int GetSnapMetadata(std::int16_t type, char *buffer, std::int16_t *size) override;
    int SetSnapMetadata(std::int16_t type, const char *text) override;
    void SetErrorCode(int code, const char *text) override;
    int GetErrorCode() override;
    void ReportMessage(int level, const char *text) override;
    void LogMessage(int level, const char *tag, const char *format, ...) override
        __attribute__((format(printf, 4, 5)));
    void SetSnapGroupId(KDUint64 groupId) override;
    KDUint64 GetSnapGroupId() override;
    KDUint64 GetMountHostId() override;
    int GetFilerConfig(const char *name, int *value) override;
    int GetFilerConfigString(const char *name, char *buffer, int size) override;
    int SetSnapMetadata2(std::int16_t type, const char *text) override;
    int GetSnapMetadataEx(int kind, std::int16_t type, int reserved, char *buffer,
                          std::int16_t *size, std::int16_t part) override;
    int GetValue(int id, int *value) override;
    int GetValueString(int id, char *buffer, std::int16_t *size) override;
    int GetReplicationStatus() override;
    std::int16_t GetArrayInfoByName(const char *name, char *buffer, std::uint32_t *size) override;
    bool IsStateFlagSet(KDUint64 mask) override;
    void SetStateFlags(KDUint64 flags) override;
    KDUint64 GetStateFlags() override;
    void ClearStateFlags(KDUint64 flags) override;
    int GetSourceDeviceName(std::string &name) override;
    bool GetValueJson(int id, std::string &json) override;
    void SetReplicaGroupId(KDUint64 groupId) override;
    void SetReplicationStatus(int status) override;
    int GetInquiryData(int page, unsigned char *buffer, int size) override;
    void SetFilerName(const char *name) override;
    void SetLunPath(const char *path) override;
    void SetVolumeName(const char *name) override;
    int GetValue64(int id, KDUint64 *value) override;
    bool GetNativeOSUtil(KDSO::KDOSUtil **util) override;

  private:
    // Reads a field under the lock.
    template <typename T> T Read(T ItemData::*field) const {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_data.*field;
    }
    int AnswerField(Op op, std::string ItemData::*field, char *buffer, std::int16_t *size);
    int StoreMetadata(int setter, std::int16_t type, const char *text);
    std::optional<std::string> ItemArrayInfo() const;
    std::optional<int> ItemControlHostId() const;

    mutable std::mutex m_mutex;
    ItemData m_data;
    ScriptBook m_script;
    OSUtil *m_util = nullptr;
};

} // namespace hostsim

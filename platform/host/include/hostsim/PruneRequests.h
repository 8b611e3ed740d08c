// The host's prune requests: one dataset, dataset member or storage service (or node) of a
// management server to delete.
//
// Text getters answer the request's values in the prune getters' convention: 0 done, 2 too
// small with the size needed in *size, 1 no value. A value a test left unset is "no value".
// Script() can make a getter answer otherwise (Op::PruneGetText, one queue for all getters,
// in the order of the calls). HostInfo is the registered entry's array-info string of the
// server named with SetServer (the password inside it is the entry's). Statuses and log
// lines are kept in order; log lines are formatted like the host's job log.
#pragma once
#include "host/KDSOHost.h"
#include "hostsim/Script.h"

#include <cstdarg>
#include <optional>
#include <string>
#include <vector>

namespace hostsim {

struct PruneValues {
    std::optional<std::string> datasetId, datasetName, storageServiceId, storageServiceName,
        memberId, memberName, nodeId, hostInfo;
    bool deleteSecondary = false;
};

struct PruneLog {
    int level = 0;
    std::string tag;
    std::string text;
};

// What every request keeps.
class PruneRecord {
  public:
    PruneValues values;
    // Sets hostInfo from the registered entry of that server (empty when none).
    void SetServer(const std::string &serverName);
    ScriptBook &Script() { return m_script; }
    const std::vector<int> &Statuses() const { return m_statuses; }
    int Status() const { return m_statuses.empty() ? 0 : m_statuses.back(); }
    const std::vector<PruneLog> &Logs() const { return m_logs; }
    int CountLogs(const std::string &text) const;
    int DeleteSecondaryAsked() const { return m_deleteSecondaryAsked; }

  protected:
    int AnswerText(const std::optional<std::string> &value, char *buffer, std::uint32_t *size);
    void PushStatus(int status) { m_statuses.push_back(status); }
    void Log(int level, const char *tag, const char *format, va_list args);
    bool DeleteSecondary() {
        ++m_deleteSecondaryAsked;
        return values.deleteSecondary;
    }

  private:
    ScriptBook m_script;
    std::vector<int> m_statuses;
    std::vector<PruneLog> m_logs;
    int m_deleteSecondaryAsked = 0;
};

class DataSetPruneRequest : public KDSO::DataSetPruneInfo, public PruneRecord {
  public:
    int GetDatasetId(char *buffer, std::uint32_t *size) override;
    int GetDatasetName(char *buffer, std::uint32_t *size) override;
    int GetStorageServiceId(char *buffer, std::uint32_t *size) override;
    int GetStorageServiceName(char *buffer, std::uint32_t *size) override;
    int GetHostInfo(char *buffer, std::uint32_t *size) override;
    void SetStatus(int status) override;
    void LogMessage(int level, const char *tag, const char *format, ...) override
        __attribute__((format(printf, 4, 5)));
    bool GetDeleteSecondaryVolumes() override;
};

class DataSetMemberPruneRequest : public KDSO::DataSetMemberPruneInfo, public PruneRecord {
  public:
    int GetDatasetMemberId(char *buffer, std::uint32_t *size) override;
    int GetDatasetMemberName(char *buffer, std::uint32_t *size) override;
    int GetDatasetId(char *buffer, std::uint32_t *size) override;
    int GetDatasetName(char *buffer, std::uint32_t *size) override;
    int GetStorageServiceId(char *buffer, std::uint32_t *size) override;
    int GetStorageServiceName(char *buffer, std::uint32_t *size) override;
    int GetHostInfo(char *buffer, std::uint32_t *size) override;
    void SetStatus(int status) override;
    void LogMessage(int level, const char *tag, const char *format, ...) override
        __attribute__((format(printf, 4, 5)));
    bool GetDeleteSecondaryVolumes() override;
};

class StorageServicePruneRequest : public KDSO::StorageServicePruneInfo, public PruneRecord {
  public:
    int GetStorageServiceId(char *buffer, std::uint32_t *size) override;
    int GetStorageServiceName(char *buffer, std::uint32_t *size) override;
    int GetStorageServiceNodeId(char *buffer, std::uint32_t *size) override;
    int GetHostInfo(char *buffer, std::uint32_t *size) override;
    void SetStatus(int status) override;
    void LogMessage(int level, const char *tag, const char *format, ...) override
        __attribute__((format(printf, 4, 5)));
    bool GetDeleteSecondaryVolumes() override;
};

} // namespace hostsim

// The host's dataset reporting object: one management server, the datasets to report on,
// and what the plug-in handed over for each of them.
//
// The server's credentials come from its registered array entry (GetServerCredentials fails
// with -1 for a name array management does not know). Records are created empty; a field
// whose setter was never called stays unset (std::nullopt), so tests can tell "not called"
// from "called with an empty text". AddDataSet keeps a copy of the dataset with its nodes and
// the members attached to them; the records themselves go back through the Delete...
// operations, and LiveRecords counts those not yet released.
#pragma once
#include "host/KDSOHost.h"
#include "hostsim/Script.h"

#include <optional>
#include <string>
#include <vector>

namespace hostsim {

struct ReportedMember {
    std::optional<std::string> id, name, text, sourceId, sourceName, arrayName, volumeName;
    std::optional<std::int64_t> relationshipValue;
    std::optional<int> statusCode, errorCode;
    std::optional<std::string> errorMessage;
};

struct ReportedNode {
    std::optional<std::string> name, text1, resourcePool, itemId, itemName, text2;
    std::optional<int> statusCode, errorCode;
    std::optional<std::string> errorMessage;
    std::vector<ReportedMember> members;
};

struct ReportedDataset {
    std::optional<int> serverId;
    std::optional<std::string> id, name, text1, text2, text3, text4, conformance;
    std::optional<int> statusCode, errorCode;
    std::optional<std::string> errorMessage;
    std::vector<ReportedNode> nodes;
};

class DataSetReportRecorder : public KDSO::DFMDataSetInfo {
  public:
    DataSetReportRecorder(std::string serverName, int serverId);
    ~DataSetReportRecorder() override;
    DataSetReportRecorder(const DataSetReportRecorder &) = delete;
    DataSetReportRecorder &operator=(const DataSetReportRecorder &) = delete;

    ScriptBook &Script() { return m_script; }
    void SetDatasets(std::vector<std::string> datasetIds,
                     std::vector<std::string> storageServiceIds);
    const std::vector<ReportedDataset> &Reported() const { return m_reported; }
    int LiveRecords() const { return m_live; }

    // ---- KDSO::DFMDataSetInfo
    int GetServerId(int &id) override;
    int GetServerName(char *name) override;
    int GetStorageServiceIdList(std::vector<std::string> &ids) override;
    int GetDatasetIdList(std::vector<std::string> &ids) override;
    int CreateDataSetRecord(KDSO::DataSetReportInfo *&record) override;
    int CreateNodeRecords(KDSO::DataSetNodeReportInfo **&records, int count) override;
    int CreateMemberRecords(KDSO::DataSetMemberReportInfo **&records, int count) override;
    int AddDataSet(KDSO::DataSetReportInfo *record, KDSO::DataSetNodeReportInfo **nodes,
                   int count) override;
    int DeleteMemberRecords(KDSO::DataSetMemberReportInfo **records, int count) override;
    int DeleteDataSetRecords(KDSO::DataSetReportInfo *&record, KDSO::DataSetNodeReportInfo **&nodes,
                             int count) override;
    int GetServerCredentials(const char *serverName, char *login, int loginSize, char *password,
                             int passwordSize, char *extra, int extraSize) override;

    void Released() { --m_live; }

  private:
    std::string m_serverName;
    int m_serverId;
    std::vector<std::string> m_datasetIds;
    std::vector<std::string> m_storageServiceIds;
    std::vector<ReportedDataset> m_reported;
    int m_live = 0;
    ScriptBook m_script;
};

} // namespace hostsim

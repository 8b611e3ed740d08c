/*
 * Hands out report records that are filled through setter interfaces and turns them into plain
 * data for later inspection. Members are copied into a node by AddMember, and nodes into a dataset
 * by AddDataSet, so a record has to be filled before it is passed on. Creating records raises the
 * recorder's live count, and destroying one calls the recorder's Released. The stored reports do
 * not depend on the records, which are deleted separately.
 */
#include "hostsim/DataSetReports.h"

#include "TextAnswer.h"
#include "hostsim/ArrayManagement.h"
#include "sim/Find.h"
#include "sim/World.h"

#include <cstring>

namespace hostsim {

namespace {

// Null becomes an empty string, and the text is also logged in the world through
// RecordReceivedText. That call takes the world's lock, so each text setter locks once.
std::string Text(const char *text) {
    std::string value = text ? text : "";
    RecordReceivedText(value);
    return value;
}

// Base that ties a record's destruction to its recorder. It holds a reference, so the recorder
// must outlive its records.
class Counted {
  public:
    // Construction does not count the record; the creating function raises m_live itself, and a
    // new creation path has to do the same.
    explicit Counted(DataSetReportRecorder &owner) : owner_(owner) {}
    ~Counted() { owner_.Released(); }

  private:
    DataSetReportRecorder &owner_;
};

class MemberRecord : public KDSO::DataSetMemberReportInfo, Counted {
  public:
    explicit MemberRecord(DataSetReportRecorder &owner) : Counted(owner) {}
    void SetMemberId(const char *text) override { data.id = Text(text); }
    void SetMemberName(const char *text) override { data.name = Text(text); }
    void SetMemberText(const char *text) override { data.text = Text(text); }
    void SetSourceMemberId(const char *text) override { data.sourceId = Text(text); }
    void SetSourceMemberName(const char *text) override { data.sourceName = Text(text); }
    void SetArrayName(const char *text) override { data.arrayName = Text(text); }
    void SetVolumeName(const char *text) override { data.volumeName = Text(text); }
    // Numbers are only stored; unlike texts they do not go to RecordReceivedText.
    void SetRelationshipValue(std::int64_t value) override { data.relationshipValue = value; }
    void SetStatusCode(int code) override { data.statusCode = code; }
    void SetErrorCode(int code) override { data.errorCode = code; }
    void SetErrorMessage(const char *text) override { data.errorMessage = Text(text); }
    ReportedMember data;
};

class NodeRecord : public KDSO::DataSetNodeReportInfo, Counted {
  public:
    explicit NodeRecord(DataSetReportRecorder &owner) : Counted(owner) {}
    void SetNodeName(const char *text) override { data.name = Text(text); }
    void SetNodeText1(const char *text) override { data.text1 = Text(text); }
    void SetResourcePoolName(const char *text) override { data.resourcePool = Text(text); }
    void SetNodeItemId(const char *text) override { data.itemId = Text(text); }
    void SetNodeItemName(const char *text) override { data.itemName = Text(text); }
    void SetNodeText2(const char *text) override { data.text2 = Text(text); }
    void SetStatusCode(int code) override { data.statusCode = code; }
    void SetErrorCode(int code) override { data.errorCode = code; }
    void SetErrorMessage(const char *text) override { data.errorMessage = Text(text); }
    // Copies the member as it is now: later setter calls on it do not reach the node, and it may
    // be deleted afterwards.
    void AddMember(KDSO::DataSetMemberReportInfo *member) override {
        // The cast gives null for a null pointer or for another implementation of the interface,
        // and such a member is skipped silently.
        if (MemberRecord *record = dynamic_cast<MemberRecord *>(member))
            data.members.push_back(record->data);
    }
    ReportedNode data;
};

class DatasetRecord : public KDSO::DataSetReportInfo, Counted {
  public:
    explicit DatasetRecord(DataSetReportRecorder &owner) : Counted(owner) {}
    void SetServerId(int id) override { data.serverId = id; }
    void SetDatasetId(const char *text) override { data.id = Text(text); }
    void SetDatasetName(const char *text) override { data.name = Text(text); }
    void SetDatasetText1(const char *text) override { data.text1 = Text(text); }
    void SetDatasetText2(const char *text) override { data.text2 = Text(text); }
    void SetDatasetText3(const char *text) override { data.text3 = Text(text); }
    void SetDatasetText4(const char *text) override { data.text4 = Text(text); }
    void SetConformanceStatus(const char *text) override { data.conformance = Text(text); }
    void SetStatusCode(int code) override { data.statusCode = code; }
    void SetErrorCode(int code) override { data.errorCode = code; }
    void SetErrorMessage(const char *text) override { data.errorMessage = Text(text); }
    // The node list in here is not filled by the setters; AddDataSet adds the nodes to its own
    // copy.
    ReportedDataset data;
};

// Record is the class to construct and Interface the element type of the array, since an array of
// Record pointers cannot be passed as an array of Interface pointers. A count of 3 allocates 4
// slots, the last one null, and raises live by 3.
template <typename Record, typename Interface>
Interface **MakeRecords(DataSetReportRecorder &owner, int count, int &live) {
    // A negative count is treated as zero, which still yields a non-null array holding just the
    // null terminator.
    const int size = count > 0 ? count : 0;
    Interface **records = new Interface *[static_cast<std::size_t>(size) + 1];
    for (int i = 0; i < size; ++i)
        records[i] = new Record(owner);
    records[size] = nullptr;
    live += size;
    return records;
}

// The count must be the one given at creation. The loop does not look at the null terminator, so a
// smaller count leaves records alive and a larger one runs past the array.
template <typename Interface> void DeleteRecords(Interface **records, int count) {
    if (!records)
        return;
    for (int i = 0; i < count; ++i)
        delete records[i];
    delete[] records;
}

} // namespace

DataSetReportRecorder::DataSetReportRecorder(std::string serverName, int serverId)
    : m_serverName(std::move(serverName)), m_serverId(serverId) {}

DataSetReportRecorder::~DataSetReportRecorder() = default;

void DataSetReportRecorder::SetDatasets(std::vector<std::string> datasetIds,
                                        std::vector<std::string> storageServiceIds) {
    m_datasetIds = std::move(datasetIds);
    m_storageServiceIds = std::move(storageServiceIds);
}

int DataSetReportRecorder::GetServerId(int &id) {
    id = m_serverId;
    return 0;
}

int DataSetReportRecorder::GetServerName(char *name) {
    // The buffer comes without a size, so the limit is fixed here: at most 1023 characters plus
    // the NUL are written.
    if (!name || m_serverName.size() >= 1024)
        return -1;
    std::memcpy(name, m_serverName.c_str(), m_serverName.size() + 1);
    return 0;
}

int DataSetReportRecorder::GetStorageServiceIdList(std::vector<std::string> &ids) {
    ids = m_storageServiceIds;
    return 0;
}

int DataSetReportRecorder::GetDatasetIdList(std::vector<std::string> &ids) {
    ids = m_datasetIds;
    return 0;
}

int DataSetReportRecorder::CreateDataSetRecord(KDSO::DataSetReportInfo *&record) {
    record = new DatasetRecord(*this);
    // Balances the Released call that the record's destructor makes.
    ++m_live;
    return 0;
}

int DataSetReportRecorder::CreateNodeRecords(KDSO::DataSetNodeReportInfo **&records, int count) {
    records = MakeRecords<NodeRecord, KDSO::DataSetNodeReportInfo>(*this, count, m_live);
    return 0;
}

int DataSetReportRecorder::CreateMemberRecords(KDSO::DataSetMemberReportInfo **&records,
                                               int count) {
    records = MakeRecords<MemberRecord, KDSO::DataSetMemberReportInfo>(*this, count, m_live);
    return 0;
}

int DataSetReportRecorder::AddDataSet(KDSO::DataSetReportInfo *record,
                                      KDSO::DataSetNodeReportInfo **nodes, int count) {
    DatasetRecord *dataset = dynamic_cast<DatasetRecord *>(record);
    // A null record, or one this recorder's classes did not create, is refused and nothing is
    // stored.
    if (!dataset)
        return -1;
    // Nodes are added to a copy, so adding the same record twice gives two reports and does not
    // pile up nodes in the record.
    ReportedDataset reported = dataset->data;
    // A null node array is accepted and gives a dataset without nodes; entries that are not a
    // NodeRecord are left out.
    for (int i = 0; nodes && i < count; ++i)
        if (NodeRecord *node = dynamic_cast<NodeRecord *>(nodes[i]))
            reported.nodes.push_back(node->data);
    // Ownership of the record and its nodes stays with the caller, who still has to release them.
    m_reported.push_back(reported);
    return 0;
}

// The array pointer is passed by value, so the caller's own pointer keeps its old value and must
// not be used again.
int DataSetReportRecorder::DeleteMemberRecords(KDSO::DataSetMemberReportInfo **records, int count) {
    DeleteRecords(records, count);
    return 0;
}

int DataSetReportRecorder::DeleteDataSetRecords(KDSO::DataSetReportInfo *&record,
                                                KDSO::DataSetNodeReportInfo **&nodes, int count) {
    // Both references are set to null, so a second call with them does nothing. Members are not
    // released here, because nodes hold only copies of them.
    delete record;
    record = nullptr;
    DeleteRecords(nodes, count);
    nodes = nullptr;
    return 0;
}

int DataSetReportRecorder::GetServerCredentials(const char *serverName, char *login, int loginSize,
                                                char *password, int passwordSize, char *extra,
                                                int extraSize) {
    const Answer answer = m_script.Next(Op::GetServerCredentials);
    // A scripted failure returns its own result before the world is read.
    if (answer.kind == Answer::kFail)
        return answer.result;
    const std::string name = serverName ? serverName : "";
    sim::Lock lock(sim::WorldMutex());
    // Only the entry's own name is compared, not its aliases, and an empty name matches nothing.
    // The copies run in the order login, password, extra and stop at the first that fails, so
    // earlier buffers may already be filled when the result is -1.
    for (const sim::RegisteredArray &entry : sim::TheWorld().product.arrays)
        if (!name.empty() && sim::SameName(entry.name, name))
            return detail::CopyIfFits(entry.userName, login, loginSize) &&
                           detail::CopyIfFits(entry.password, password, passwordSize) &&
                           detail::CopyIfFits("", extra, extraSize)
                       ? 0
                       : -1;
    return -1;
}

} // namespace hostsim

// kdso_getDFMDataSetInfo: the datasets of a management server with their nodes, members,
// relationships and conformance, handed to the host's dataset records.
#include "reporting/DataSetReport.h"

#include "array/CredentialLookup.h"
#include "array/FilerAliases.h"
#include "host/ArrayNameAndCreds.h"
#include "host/TextUtil.h"
#include "kd/EvDebug.h"
#include "ontap/ManageONTAPDFM.h"

#include <memory>
#include <vector>

namespace {

// Used as the tag of log lines throughout this translation unit, so messages from the helpers
// appear under the entry point's name too.
const char *const kTag = "KdSnapNetApp::kdso_getDFMDataSetInfo";
constexpr int kServerNameSize = 1024;
constexpr int kLoginSize = 256;
constexpr int kPasswordSize = 1024;

// A value outside 1 to 3 gives empty text rather than null, so ReportDataset can pass the result
// straight to the record's setter.
const char *ConformanceText(int conformance) {
    switch (conformance) {
    case 3:
        return "conforming";
    case 2:
        return "conformant";
    case 1:
        return "nonconformant";
    default:
        return "";
    }
}

// Shared by the dataset, node and member records, which need only offer these three setters.
template <typename Record> void ClearError(Record *record) {
    record->SetStatusCode(0);
    record->SetErrorCode(0);
    record->SetErrorMessage("");
}

// The name under which array management knows the file server; empty when it does not.
std::string RegisteredArrayName(KDSO::KDOSUtil *util, const std::string &fileServer) {
    EvDebug log;
    _NAArrayNameAndCreds record;
    // The direct lookup settles the name whenever it succeeds; the alias search below runs only
    // after it has failed.
    if (GetArrayNameAndCredentialsById(0, util, fileServer, record, nullptr, nullptr))
        return record.sArrayName;
    log.DebugLvl(kTag, 0,
                 " GetArrayNameAndCredentialsById could not return ArrayName for Filer [%s]",
                 fileServer.c_str());
    std::string aliases, arrayName;
    // An alias lookup that succeeds without an array name counts as a failure too, so one empty
    // result covers both cases.
    if (!GetFilerAliases(util, fileServer, aliases, arrayName, nullptr) || arrayName.empty()) {
        log.DebugLvl(kTag, 0, "GetFilerAliases Could not get Array entry name for Filer [%s]",
                     fileServer.c_str());
        return std::string();
    }
    return arrayName;
}

// The relationships are kept on the dataset and not on the member, so the source side is found by
// searching for a relationship that has this member as its destination.
void FillMember(KDSO::KDOSUtil *util, const DataSetInfo &dataset, const DSNodeMemberInfo &member,
                KDSO::DataSetMemberReportInfo *record) {
    record->SetMemberId(member.sId.c_str());
    record->SetMemberName(member.sName.c_str());
    record->SetMemberText(member.sText.c_str());
    // Name and id must both match, and the first match wins. For a member that is no
    // relationship's destination, such as the start of a copy chain, the three source setters are
    // not called.
    for (const RelationshipInfo &relationship : dataset.vRelationships)
        if (relationship.sDstMemberName == member.sName &&
            relationship.sDstMemberId == member.sId) {
            record->SetSourceMemberId(relationship.sSrcMemberId.c_str());
            record->SetSourceMemberName(relationship.sSrcMemberName.c_str());
            record->SetRelationshipValue(relationship.llValue);
            break;
        }
    // For "filer1:/vol1/qtree1" the array is looked up for "filer1" and the volume is "vol1". A
    // name without ":/" skips the lookup and sets array and volume to empty text, while an empty
    // name leaves both setters uncalled.
    if (!member.sName.empty()) {
        std::string fileServer, volume, arrayName;
        if (SplitMemberName(member.sName, fileServer, volume)) {
            EvDebug().DebugLvl(kTag, 3, " Dataset member[%s], filer name[%s], volume name[%s]",
                               member.sName.c_str(), fileServer.c_str(), volume.c_str());
            arrayName = RegisteredArrayName(util, fileServer);
        }
        record->SetArrayName(arrayName.c_str());
        record->SetVolumeName(volume.c_str());
    }
    ClearError(record);
}

// The member array is obtained from the report, each filled record is attached with AddMember, and
// the array goes back through DeleteMemberRecords with the count it was created with. That release
// must stay after the loop.
void FillNode(KDSO::DFMDataSetInfo *report, KDSO::KDOSUtil *util, const DataSetInfo &dataset,
              const DSNodeInfo &node, KDSO::DataSetNodeReportInfo *record) {
    record->SetNodeName(node.sName.c_str());
    record->SetNodeText1(node.sText1.c_str());
    // Only the first resource pool is reported. The check is needed because front() on an empty
    // vector is undefined.
    if (!node.vResourcePools.empty())
        record->SetResourcePoolName(node.vResourcePools.front().sName.c_str());
    record->SetNodeText2(node.sText2.c_str());
    // An id of 0 is taken as no item, so neither the id nor the item name is set.
    if (node.iItemId != 0) {
        char itemId[16] = {};
        record->SetNodeItemId(napp_itoa(itemId, node.iItemId));
        record->SetNodeItemName(node.sItemName.c_str());
    }
    const int count = static_cast<int>(node.vMembers.size());
    KDSO::DataSetMemberReportInfo **members = nullptr;
    report->CreateMemberRecords(members, count);
    // Both a null array and null entries are tolerated; the node is then reported with fewer
    // members or none.
    for (int i = 0; members && i < count; ++i)
        if (members[i]) {
            FillMember(util, dataset, node.vMembers[static_cast<std::size_t>(i)], members[i]);
            record->AddMember(members[i]);
        }
    ClearError(record);
    report->DeleteMemberRecords(members, count);
}

// Works from the top down: the dataset record first, then its nodes, each of which FillNode
// completes with its members. AddDataSet joins them at the end.
void ReportDataset(KDSO::DFMDataSetInfo *report, KDSO::KDOSUtil *util, int serverId,
                   const DataSetInfo &dataset) {
    KDSO::DataSetReportInfo *record = nullptr;
    // Without a record there is nothing to hang the nodes on, so this dataset is left out and the
    // caller goes on to the next.
    report->CreateDataSetRecord(record);
    if (!record)
        return;
    record->SetServerId(serverId);
    record->SetDatasetId(dataset.sId.c_str());
    record->SetDatasetName(dataset.sName.c_str());
    record->SetDatasetText1(dataset.sText1.c_str());
    record->SetDatasetText2(dataset.sText2.c_str());
    record->SetDatasetText3(dataset.sText3.c_str());
    record->SetDatasetText4(dataset.sText4.c_str());
    record->SetConformanceStatus(ConformanceText(dataset.stStatus.iConformance));
    ClearError(record);
    const int count = static_cast<int>(dataset.vNodes.size());
    KDSO::DataSetNodeReportInfo **nodes = nullptr;
    report->CreateNodeRecords(nodes, count);
    for (int i = 0; nodes && i < count; ++i)
        if (nodes[i])
            FillNode(report, util, dataset, dataset.vNodes[static_cast<std::size_t>(i)], nodes[i]);
    // The nodes must be filled before this call and released only after it, since both calls take
    // the same record and array.
    report->AddDataSet(record, nodes, count);
    report->DeleteDataSetRecords(record, nodes, count);
}

} // namespace

bool SplitMemberName(const std::string &member, std::string &fileServer, std::string &volume) {
    // The outputs are emptied before the name is read, so member must not be the same string as
    // either of them.
    fileServer.clear();
    volume.clear();
    const std::string::size_type mark = member.find(":/");
    if (mark == std::string::npos)
        return false;
    fileServer = member.substr(0, mark);
    // Steps over both characters of the mark. In "filer1:/vol1/qtree1" the mark is at 6, start is
    // 8 and end is 12, so four characters, "vol1", are taken; without a further slash the rest of
    // the name is the volume.
    const std::string::size_type start = mark + 2;
    const std::string::size_type end = member.find('/', start);
    volume = member.substr(start, end == std::string::npos ? std::string::npos : end - start);
    return true;
}

// Returns 1 when an argument, the credentials or the connection object is missing, and 0
// otherwise, even if some datasets could not be read. The datasets are first collected from the
// server and then reported in a second pass.
extern "C" int kdso_getDFMDataSetInfo(KDSO::DFMDataSetInfo *report, KDSO::KDOSUtil *util) {
    EvDebug log;
    if (!report || !util)
        return 1;
    std::vector<char> nameBuffer(kServerNameSize);
    report->GetServerName(nameBuffer.data());
    // Guarantees a terminator inside the buffer, so the string built next cannot read past its end
    // when the name fills all 1024 bytes.
    nameBuffer.back() = '\0';
    const std::string server = nameBuffer.data();
    int serverId = 0;
    report->GetServerId(serverId);
    const char *shown = server.empty() ? "EMPTY" : server.c_str();
    std::vector<char> login(kLoginSize), password(kPasswordSize), extra(kPasswordSize);
    if (report->GetServerCredentials(server.c_str(), login.data(), kLoginSize, password.data(),
                                     kPasswordSize, extra.data(), kPasswordSize) != 0) {
        log.DebugLvl(kTag, -1, "Could not get Credentials for oncommand server:[%s].", shown);
        return 1;
    }
    login.back() = '\0';
    password.back() = '\0';
    eDFMType kind = DFM_TYPE_NONE;
    std::unique_ptr<ManageONTAPDFMBase> dfm(
        ManageONTAPDFMBase::getInstance(server, login.data(), password.data(), 0, kind, true, 0));
    if (!dfm) {
        log.DebugLvl(kTag, -1, "Could not create ontap object for oncommand server:[%s].", shown);
        return 1;
    }
    log.DebugLvl(kTag, 3, 0, "Connecting to OnCommand server [%s].", server.c_str());
    std::vector<std::string> datasetIds, serviceIds;
    report->GetDatasetIdList(datasetIds);
    report->GetStorageServiceIdList(serviceIds);
    log.DebugLvl(kTag, 3, "DataSetIdList size [%zu] StorageServiceIdList size [%zu]",
                 datasetIds.size(), serviceIds.size());
    std::vector<DataSetInfo> collected;
    for (std::size_t i = 0; i < datasetIds.size(); ++i) {
        const std::string &datasetId = datasetIds[i];
        std::string serviceId;
        // The two lists are paired by position. With three dataset ids and two service ids, the
        // third dataset is queried with an empty service id.
        if (i < serviceIds.size())
            serviceId = serviceIds[i];
        else
            log.DebugLvl(kTag, 0, "No storage service id for Dataset[%s]; reading it without one",
                         datasetId.c_str());
        std::vector<DataSetInfo> answer;
        // Only a result of 1 is success. A dataset that fails is logged and skipped, so the others
        // still reach the report.
        if (dfm->DFMDatasetList(answer, datasetId, serviceId, false, true) != 1) {
            log.DebugLvl(kTag, 0, "Could not collect DataSet Information for Dataset[%s]",
                         datasetId.c_str());
            continue;
        }
        log.DebugLvl(kTag, 0, "Collected DataSet Information for Dataset[%s]", datasetId.c_str());
        collected.insert(collected.end(), answer.begin(), answer.end());
    }
    for (const DataSetInfo &dataset : collected)
        ReportDataset(report, util, serverId, dataset);
    log.DebugLvl(kTag, 0, "%s", "Done collecting DFM Reporting Info.");
    dfm->GetOntap().CloseConnection();
    return 0;
}

// The report phase: the arrays, storage pools, volumes and LUNs the plug-in reports into the
// product database's records, and the datasets of the management server, as tables.
#include "DemoJob.h"
#include "DemoPhases.h"

#include "sim/World.h"

#include "hostsim/DataSetReports.h"
#include "hostsim/VolSnapArrayInfoRecorder.h"

#include <cstdarg>
#include <cstdio>
#include <map>
#include <string>

namespace {

typedef int (*ArrayReportFn)(KDSO::VolSnapArrayInfo *, KDSO::KDOSUtil *);
typedef int (*DataSetReportFn)(KDSO::DFMDataSetInfo *, KDSO::KDOSUtil *);

const char *StatusName(int status) {
    switch (status) {
    case KDSO::REPORT_STATUS_ONLINE:
        return "online";
    case KDSO::REPORT_STATUS_OFFLINE:
        return "offline";
    case KDSO::REPORT_STATUS_DELETED:
        return "deleted";
    case KDSO::REPORT_STATUS_SECONDARY:
        return "secondary";
    default:
        return "-";
    }
}

std::string Row(const char *format, ...) __attribute__((format(printf, 1, 2)));
std::string Row(const char *format, ...) {
    char line[256];
    va_list args;
    va_start(args, format);
    std::vsnprintf(line, sizeof line, format, args);
    va_end(args);
    return line;
}

constexpr unsigned long long kMiBPerGiB = 1024;
constexpr unsigned long long kBytesPerGiB = 1024ULL * 1024 * 1024;

void ArrayTables(const hostsim::VolSnapArrayInfoRecorder &report, PhaseResult &result) {
    std::map<int, std::string> arrays;
    std::map<int, int> pools, volumes;
    result.table.push_back(
        Row("%-10s %-13s %-7s %10s %10s", "array", "system", "version", "total GiB", "free GiB"));
    for (const hostsim::ArrayRow &array : report.Arrays()) {
        arrays[array.id] = array.name;
        result.table.push_back(
            Row("%-10s %-13s %-7s %10llu %10llu", array.name.c_str(),
                array.systemTexts[3].empty() ? "-" : array.systemTexts[3].c_str(),
                array.systemTexts[2].c_str(),
                static_cast<unsigned long long>(array.space1 / kMiBPerGiB),
                static_cast<unsigned long long>(array.space3 / kMiBPerGiB)));
    }
    result.table.push_back("");
    result.table.push_back(Row("%-10s %-8s", "array", "pools"));
    std::map<int, std::string> poolNames;
    for (const hostsim::PoolRow &pool : report.Pools()) {
        poolNames[pool.id] = pool.name;
        std::string &line = poolNames[-pool.arrayId - 1];
        line += (line.empty() ? "" : ", ") + pool.name;
    }
    for (const auto &array : arrays)
        if (poolNames.count(-array.first - 1))
            result.table.push_back(
                Row("%-10s %s", array.second.c_str(), poolNames[-array.first - 1].c_str()));
    result.table.push_back("");
    result.table.push_back(
        Row("%-10s %-18s %-7s %-9s %8s", "array", "volume", "pool", "status", "size GiB"));
    std::map<int, const hostsim::VolumeRow *> byId;
    const std::vector<hostsim::VolumeRow> rows = report.Volumes();
    for (const hostsim::VolumeRow &volume : rows) {
        byId[volume.id] = &volume;
        result.table.push_back(Row("%-10s %-18s %-7s %-9s %8llu", arrays[volume.arrayId].c_str(),
                                   volume.path.c_str(), poolNames[volume.poolId].c_str(),
                                   StatusName(volume.status),
                                   static_cast<unsigned long long>(volume.space1 / kBytesPerGiB)));
    }
    result.table.push_back("");
    result.table.push_back(Row("%-10s %-24s %-9s %8s", "array", "LUN", "status", "size GiB"));
    for (const hostsim::LunRow &lun : report.Luns()) {
        const hostsim::VolumeRow *volume = byId.count(lun.volumeId) ? byId[lun.volumeId] : nullptr;
        result.table.push_back(Row("%-10s %-24s %-9s %8llu",
                                   volume ? arrays[volume->arrayId].c_str() : "?", lun.path.c_str(),
                                   StatusName(lun.status),
                                   static_cast<unsigned long long>(lun.size / kBytesPerGiB)));
    }
}

void DatasetTable(const hostsim::DataSetReportRecorder &datasets, PhaseResult &result) {
    result.table.push_back("");
    result.table.push_back(
        Row("%-8s %-14s %-11s %-13s %s", "dataset", "name", "conformance", "node", "members"));
    for (const hostsim::ReportedDataset &dataset : datasets.Reported())
        for (const hostsim::ReportedNode &node : dataset.nodes) {
            std::string members;
            for (const hostsim::ReportedMember &member : node.members)
                members += (members.empty() ? "" : ", ") + member.name.value_or("") + " (array " +
                           member.arrayName.value_or("-") + ")";
            result.table.push_back(Row("%-8s %-14s %-11s %-13s %s", dataset.id.value_or("").c_str(),
                                       dataset.name.value_or("").c_str(),
                                       dataset.conformance.value_or("").c_str(),
                                       node.name.value_or("").c_str(), members.c_str()));
        }
}

int Report(DemoJob &job, const PluginLibrary &plugin, PhaseResult &result) {
    const ArrayReportFn arrays = plugin.Function<ArrayReportFn>("kdso_getArrayInfo");
    hostsim::VolSnapArrayInfoRecorder report;
    const int code = arrays(&report, &job.Util());
    ArrayTables(report, result);
    const DataSetReportFn datasets = plugin.Function<DataSetReportFn>("kdso_getDFMDataSetInfo");
    if (!datasets)
        return code;
    // The world's first OCUM server with datasets, if any, reports them.
    std::string server;
    std::vector<std::string> datasetIds, serviceIds;
    {
        sim::Lock lock(sim::WorldMutex());
        for (const sim::ManagementServer &each : sim::TheWorld().servers)
            if (server.empty() && each.kind == sim::ServerKind::Ocum && !each.datasets.empty()) {
                server = each.name;
                for (const sim::Dataset &dataset : each.datasets) {
                    datasetIds.push_back(dataset.id);
                    serviceIds.push_back(dataset.storageServiceId);
                }
            }
    }
    if (server.empty())
        return code;
    hostsim::DataSetReportRecorder serverReport(server, 15);
    serverReport.SetDatasets(datasetIds, serviceIds);
    const int datasetCode = datasets(&serverReport, &job.Util());
    DatasetTable(serverReport, result);
    return code != 0 ? code : datasetCode;
}

const DemoPhaseRegistrar report("report", Report);

} // namespace

// The report phase: the arrays, storage pools, volumes and LUNs the plug-in reports into the
// product database's records, and the datasets of the management server, as tables.
#include "DemoJob.h"
#include "DemoPhases.h"
#include "DemoTable.h"

#include "sim/World.h"

#include "hostsim/DataSetReports.h"
#include "hostsim/VolSnapArrayInfoRecorder.h"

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

// Array space is divided as MiB, volume and LUN sizes as bytes, hence two divisors. Integer
// division rounds down: 1536 MiB prints as 1 GiB.
constexpr unsigned long long kMiBPerGiB = 1024;
constexpr unsigned long long kBytesPerGiB = 1024ULL * 1024 * 1024;

std::string Number(unsigned long long value) {
    return std::to_string(value);
}

// The table's lines, then a blank line when more follows.
void AddTable(const DemoTable &table, PhaseResult &result) {
    // The blank line goes in front of a table when lines are already there, so none trails the
    // last table.
    if (!result.table.empty())
        result.table.push_back("");
    for (const std::string &line : table.Lines())
        result.table.push_back(line);
}

void ArrayTables(const hostsim::VolSnapArrayInfoRecorder &report, PhaseResult &result) {
    // Id to name, filled while the array rows are read; the pool, volume and LUN tables below use
    // it to show names in place of ids.
    std::map<int, std::string> arrays;
    DemoTable arrayTable({3, 4});
    arrayTable.Add({"array", "system", "version", "total GiB", "free GiB"});
    for (const hostsim::ArrayRow &array : report.Arrays()) {
        arrays[array.id] = array.name;
        arrayTable.Add({array.name, array.systemTexts[3].empty() ? "-" : array.systemTexts[3],
                        array.systemTexts[2], Number(array.space1 / kMiBPerGiB),
                        Number(array.space3 / kMiBPerGiB)});
    }
    AddTable(arrayTable, result);

    std::map<int, std::string> poolNames;
    std::map<int, std::string> poolsOfArray;
    for (const hostsim::PoolRow &pool : report.Pools()) {
        poolNames[pool.id] = pool.name;
        std::string &line = poolsOfArray[pool.arrayId];
        line += (line.empty() ? "" : ", ") + pool.name;
    }
    DemoTable poolTable;
    poolTable.Add({"array", "pools"});
    // Goes through the arrays in id order and leaves out those without a pool. A pool whose array
    // id was not reported therefore gets no row here.
    for (const auto &array : arrays)
        if (poolsOfArray.count(array.first))
            poolTable.Add({array.second, poolsOfArray[array.first]});
    AddTable(poolTable, result);

    DemoTable volumeTable({4});
    volumeTable.Add({"array", "volume", "pool", "status", "size GiB"});
    std::map<int, const hostsim::VolumeRow *> byId;
    // byId keeps pointers into this vector, so it must stay alive and unchanged until the LUN
    // table is filled.
    const std::vector<hostsim::VolumeRow> rows = report.Volumes();
    for (const hostsim::VolumeRow &volume : rows) {
        byId[volume.id] = &volume;
        // An array or pool id that was not reported gives an empty cell, because operator[] adds
        // an empty name for it.
        volumeTable.Add({arrays[volume.arrayId], volume.path, poolNames[volume.poolId],
                         StatusName(volume.status), Number(volume.space1 / kBytesPerGiB)});
    }
    AddTable(volumeTable, result);

    DemoTable lunTable({3});
    lunTable.Add({"array", "LUN", "status", "size GiB"});
    for (const hostsim::LunRow &lun : report.Luns()) {
        // The array of a LUN is found through its volume. If volume 7 was reported under array 2,
        // a LUN of volume 7 shows the name of array 2; if no volume 7 was reported, it shows "?".
        const hostsim::VolumeRow *volume = byId.count(lun.volumeId) ? byId[lun.volumeId] : nullptr;
        lunTable.Add({volume ? arrays[volume->arrayId] : "?", lun.path, StatusName(lun.status),
                      Number(lun.size / kBytesPerGiB)});
    }
    AddTable(lunTable, result);
}

void DatasetTable(const hostsim::DataSetReportRecorder &datasets, PhaseResult &result) {
    DemoTable table;
    table.Add({"dataset", "name", "conformance", "node", "members"});
    // One row per node, so a dataset without nodes gets no row.
    for (const hostsim::ReportedDataset &dataset : datasets.Reported())
        for (const hostsim::ReportedNode &node : dataset.nodes) {
            // Member v1 on array a1 and member v2 without an array name give "v1 (array a1), v2
            // (array -)".
            std::string members;
            for (const hostsim::ReportedMember &member : node.members)
                members += (members.empty() ? "" : ", ") + member.name.value_or("") + " (array " +
                           member.arrayName.value_or("-") + ")";
            table.Add({dataset.id.value_or(""), dataset.name.value_or(""),
                       dataset.conformance.value_or(""), node.name.value_or(""), members});
        }
    AddTable(table, result);
}

// The recorders are handed to the plug-in to be filled, and their rows are tabled whatever code
// the call returned, so a failed report still shows what arrived.
int Report(DemoJob &job, const PluginLibrary &plugin, PhaseResult &result) {
    const ArrayReportFn arrays = plugin.Function<ArrayReportFn>("kdso_getArrayInfo");
    hostsim::VolSnapArrayInfoRecorder report;
    result.called = true;
    const int code = arrays(&report, &job.Util());
    ArrayTables(report, result);
    const DataSetReportFn datasets = plugin.Function<DataSetReportFn>("kdso_getDFMDataSetInfo");
    // The dataset entry point is optional: without it the array result stands alone.
    if (!datasets)
        return code;
    // The world's first OCUM server with datasets, if any, reports them.
    std::string server;
    std::vector<std::string> datasetIds, serviceIds;
    {
        // The lock covers just the copying of names and ids; it is released before the plug-in is
        // called below.
        sim::Lock lock(sim::WorldMutex());
        // The test for an empty server name makes the first match win. Both lists are filled in
        // step, so index i in each belongs to the same dataset.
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
    // A failure of the array call takes precedence: codes 0 and 3 return 3, codes 2 and 3 return
    // 2.
    return code != 0 ? code : datasetCode;
}

const DemoPhaseRegistrar report("report", Report);

} // namespace

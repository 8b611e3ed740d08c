// The backup phases: identification of the machine's LUN devices, preparation and snapshot.
#include "DemoJob.h"
#include "DemoPhases.h"

#include "host/HostVocabulary.h"

#include <optional>

namespace {

int Identify(DemoJob &job, const PluginLibrary &plugin, PhaseResult &result) {
    // The host asks about its SCSI devices; NAS sources are identified when they are prepared.
    const std::vector<hostsim::SnapItem *> items = job.Items(true);
    const int code = job.RunBatch(plugin, "kdso_processVPDInfo", items, result);
    for (std::size_t i = 0; i < items.size(); ++i) {
        const hostsim::ItemData data = items[i]->Data();
        if (!data.filerName.empty())
            result.items[i].detail = "file server " + data.filerName + ", volume " +
                                     data.volumeName + ", LUN " + data.lunPath;
    }
    return code;
}

int Prepare(DemoJob &job, const PluginLibrary &plugin, PhaseResult &result) {
    return job.RunBatch(plugin, "kdso_prepareDevices", job.Items(false), result);
}

int Backup(DemoJob &job, const PluginLibrary &plugin, PhaseResult &result) {
    const std::vector<hostsim::SnapItem *> items = job.Items(false);
    const int code = job.RunBatch(plugin, "kdso_snapDevices", items, result);
    // Only an item that was snapped has a snapshot to show; the others show their reason.
    for (std::size_t i = 0; i < items.size(); ++i) {
        const std::optional<std::string> where = items[i]->Metadata(DemoJob::kSnapUuidMetadata);
        if (where && result.items[i].state == KDSO::SNAP_STATUS_SNAPPED)
            result.items[i].detail = "snapshot " + *where;
    }
    return code;
}

const DemoPhaseRegistrar identify("identify", Identify);
const DemoPhaseRegistrar prepare("prepare", Prepare);
const DemoPhaseRegistrar backup("backup", Backup);

} // namespace

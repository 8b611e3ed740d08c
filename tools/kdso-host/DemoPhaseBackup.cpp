// The backup phases: identification of the machine's LUN devices, preparation and snapshot.
#include "DemoJob.h"
#include "DemoPhases.h"

#include "host/HostVocabulary.h"

#include <optional>

namespace {

int Identify(DemoJob &job, const PluginLibrary &plugin, PhaseResult &result) {
    // The host asks about its SCSI devices; NAS sources are identified when they are prepared.
    // Identification leaves its own state number on every device it looks at (the state that
    // counts is set by the preparation): the block says what it found instead.
    const std::vector<hostsim::SnapItem *> items = job.Items(true);
    const int code = job.RunBatch(plugin, "kdso_processVPDInfo", items, result);
    std::size_t identified = 0;
    for (std::size_t i = 0; i < items.size(); ++i) {
        const hostsim::ItemData data = items[i]->Data();
        PhaseItem &line = result.items[i];
        if (data.filerName.empty()) {
            line.stateName = "not identified";
            continue;
        }
        ++identified;
        line.stateName = "identified";
        line.detail = "file server " + data.filerName + ", volume " + data.volumeName + ", LUN " +
                      data.lunPath;
    }
    result.table.push_back("identified " + std::to_string(identified) + " of " +
                           std::to_string(items.size()) + " LUN devices");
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
        if (where && result.items[i].state == KDSO::SNAP_STATUS_SNAPPED) {
            result.items[i].detail = "snapshot " + *where;
            job.NoteSnapped(items[i]);
        }
    }
    return code;
}

const DemoPhaseRegistrar identify("identify", Identify);
const DemoPhaseRegistrar prepare("prepare", Prepare);
const DemoPhaseRegistrar backup("backup", Backup);

} // namespace

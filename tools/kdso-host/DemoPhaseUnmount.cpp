// The unmount phase: what the mount phase mounted is unmounted, and each item then shows
// what the world still holds of its snapshot's mount: volume clones, LUN clones and their
// mappings, export policies, exports and shares (the mount's kd_* groups stay by design).
#include "DemoJob.h"
#include "DemoPhases.h"
#include "DemoWorld.h"

#include "host/HostVocabulary.h"

#include <string>
#include <vector>

namespace {

// Items the mount phase mounted, or tried to (a failed mount may have left something).
bool MountWasTried(const hostsim::ItemData &data) {
    return data.status == KDSO::SNAP_STATUS_MAPPED || data.status == KDSO::SNAP_STATUS_MAP_FAILED;
}

int Unmount(DemoJob &job, const PluginLibrary &plugin, PhaseResult &result) {
    std::vector<hostsim::SnapItem *> mounted;
    std::vector<hostsim::SnapItem *> skipped;
    for (hostsim::SnapItem *item : job.Items(false))
        (MountWasTried(item->Data()) ? mounted : skipped).push_back(item);
    const int code = job.RunBatch(plugin, "kdso_unmapSnaps", mounted, result);
    for (std::size_t i = 0; i < mounted.size(); ++i) {
        const std::vector<std::string> left = MountLeftovers({mounted[i]->Data().snapName});
        result.items[i].detail = left.empty() ? "nothing of its mount left on the arrays"
                                              : "still on the arrays: " + Joined(left);
    }
    job.ReportNotAsked(skipped, "it was not mounted", result);
    return code;
}

const DemoPhaseRegistrar unmount("unmount", Unmount);

} // namespace

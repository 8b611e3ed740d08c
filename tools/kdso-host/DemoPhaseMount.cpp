// The mount phase: the job's snapshots mounted on this machine, LUNs as mapped LUN clones and
// NFS exports as exports of volume clones. CIFS share mounts are not built yet: those items
// are left out of the call and shown as such.
#include "DemoJob.h"
#include "DemoPhases.h"

#include "host/HostVocabulary.h"
#include "sim/HostDevices.h"
#include "sim/World.h"

#include <string>
#include <vector>

namespace {

bool IsCifs(const hostsim::ItemData &data) {
    return data.sourceDevice.find("type:unc") != std::string::npos;
}

// The identifier as the host reads it: a backslash escapes the character after it.
std::string Unescaped(const std::string &text) {
    std::string plain;
    for (std::size_t i = 0; i < text.size(); ++i)
        plain += text[i] == '\\' && i + 1 < text.size() ? text[++i] : text[i];
    return plain;
}

// What the host will use: the LUN clone behind a device, or the export the host mounts.
std::string Mounted(const hostsim::ItemData &data) {
    if (data.snapDevice.empty())
        return std::string();
    if (data.snapDevice[0] == '{')
        return "export " + Unescaped(data.snapDevice);
    sim::Lock lock(sim::WorldMutex());
    const sim::HostDevice *device = sim::FindHostDevice(sim::TheWorld(), data.snapDevice);
    return "device " + data.snapDevice +
           (device ? " = LUN clone " + device->vserver + ":" + device->lunPath : std::string());
}

int Mount(DemoJob &job, const PluginLibrary &plugin, PhaseResult &result) {
    std::vector<hostsim::SnapItem *> mounted;
    std::vector<hostsim::SnapItem *> skipped;
    for (hostsim::SnapItem *item : job.Items(false)) {
        // The host hands a mount the request's source (not the GUI).
        item->Update([](hostsim::ItemData &d) { d.values[KDSO::GET_VALUE_VOLSNAP_OP_SOURCE] = 0; });
        (IsCifs(item->Data()) ? skipped : mounted).push_back(item);
    }
    const int code = job.RunBatch(plugin, "kdso_mapSnaps", mounted, result);
    for (std::size_t i = 0; i < mounted.size(); ++i) {
        const std::string what = Mounted(mounted[i]->Data());
        if (!what.empty())
            result.items[i].detail = what;
    }
    for (hostsim::SnapItem *item : skipped) {
        const hostsim::ItemData data = item->Data();
        result.items.push_back(
            PhaseItem{data.sourceDevice, data.status, 0, "CIFS share mounts are not built yet"});
    }
    return code;
}

const DemoPhaseRegistrar mount("mount", Mount);

} // namespace

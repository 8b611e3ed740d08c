// The unmount phase: what the mount phase mounted is unmounted, and each item then shows
// what the world still holds of its snapshot's mount: volume clones, LUN clones and their
// mappings, export policies, exports and shares (the mount's kd_* groups stay by design).
#include "DemoJob.h"
#include "DemoPhases.h"

#include "host/HostVocabulary.h"

#include "sim/World.h"

#include <string>
#include <vector>

namespace {

// Items the mount phase mounted, or tried to (a failed mount may have left something).
bool MountWasTried(const hostsim::ItemData &data) {
    return data.status == KDSO::SNAP_STATUS_MAPPED || data.status == KDSO::SNAP_STATUS_MAP_FAILED;
}

bool Names(const std::string &text, const std::string &snapName) {
    return !snapName.empty() && text.find(snapName) != std::string::npos;
}

void Add(std::vector<std::string> &left, const std::string &what) {
    left.push_back(what);
}

// What of the snapshot's mount the world still holds.
std::vector<std::string> LeftOf(const std::string &snapName) {
    sim::Lock lock(sim::WorldMutex());
    std::vector<std::string> left;
    for (const sim::Array &array : sim::TheWorld().arrays)
        for (const sim::Vserver &vserver : array.vservers) {
            for (const sim::Volume &volume : vserver.volumes) {
                if (Names(volume.name, snapName))
                    Add(left, "clone " + vserver.name + ":" + volume.name);
                for (const sim::Lun &lun : volume.luns)
                    if (Names(lun.path, snapName) || Names(volume.name, snapName))
                        for (const sim::LunMapping &mapping : lun.mappings)
                            Add(left, "mapping " + lun.path + " -> " + mapping.igroup);
            }
            for (const sim::Volume &volume : vserver.volumes)
                for (const sim::Lun &lun : volume.luns)
                    if (Names(lun.path, snapName) && !Names(volume.name, snapName))
                        Add(left, "LUN clone " + vserver.name + ":" + lun.path);
            for (const sim::ExportPolicy &policy : vserver.exportPolicies)
                if (Names(policy.name, snapName))
                    Add(left, "export policy " + policy.name);
            for (const sim::Export7 &entry : vserver.exports)
                if (Names(entry.path, snapName))
                    Add(left, "export " + entry.path);
            for (const sim::CifsShare &share : vserver.shares)
                if (Names(share.name, snapName) || Names(share.path, snapName))
                    Add(left, "share " + share.name);
        }
    return left;
}

std::string Joined(const std::vector<std::string> &parts) {
    std::string text;
    for (const std::string &part : parts)
        text += (text.empty() ? "" : ", ") + part;
    return text;
}

int Unmount(DemoJob &job, const PluginLibrary &plugin, PhaseResult &result) {
    std::vector<hostsim::SnapItem *> mounted;
    std::vector<hostsim::SnapItem *> skipped;
    for (hostsim::SnapItem *item : job.Items(false))
        (MountWasTried(item->Data()) ? mounted : skipped).push_back(item);
    const int code = job.RunBatch(plugin, "kdso_unmapSnaps", mounted, result);
    for (std::size_t i = 0; i < mounted.size(); ++i) {
        const std::vector<std::string> left = LeftOf(mounted[i]->Data().snapName);
        result.items[i].detail = left.empty()
                                     ? "the world holds no clone, export, share or mapping of it"
                                     : "still on the array: " + Joined(left);
    }
    for (hostsim::SnapItem *item : skipped) {
        const hostsim::ItemData data = item->Data();
        result.items.push_back(PhaseItem{data.sourceDevice, data.status, 0, "not mounted", ""});
    }
    return code;
}

const DemoPhaseRegistrar unmount("unmount", Unmount);

} // namespace

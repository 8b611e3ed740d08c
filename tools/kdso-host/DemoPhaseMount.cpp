// The mount phase: the job's snapshots mounted on this machine, LUNs as mapped LUN clones,
// NFS exports as exports of volume clones and CIFS shares as the share named for the snapshot.
// A call that mounts a share does not wait for devices, so CIFS items get a call of their own.
// Shares cannot be made from the mount host: the demo plays the storage administrator who
// made the share for the snapshot's clone beforehand.
#include "DemoJob.h"
#include "DemoPhases.h"

#include "host/HostVocabulary.h"
#include "sim/Find.h"
#include "sim/HostDevices.h"
#include "sim/Restores.h"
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
        return (IsCifs(data) ? "share " : "export ") + Unescaped(data.snapDevice);
    sim::Lock lock(sim::WorldMutex());
    const sim::HostDevice *device = sim::FindHostDevice(sim::TheWorld(), data.snapDevice);
    return "device " + data.snapDevice +
           (device ? " = LUN clone " + device->vserver + ":" + device->lunPath : std::string());
}

// The share the mount of a CIFS item looks for ("<snapshot>_<share>_0"), made on the vserver
// at the place the volume clone "<volume>_<snapshot>_KDclone" will hold the source share's path.
// The demo notes a share it made in the job, so that it removes it again at the end (a share
// of that name that was there before is the site's own and left alone).
void MakeShareForMount(DemoJob &job, const hostsim::ItemData &data) {
    const std::size_t server = data.sourceDevice.find("UNC-NT_");
    const std::size_t slash = data.sourceDevice.find('\\', server + 7);
    const std::size_t end = data.sourceDevice.find_first_of("\\,}", slash + 2);
    if (server == std::string::npos || slash == std::string::npos || end == std::string::npos)
        return;
    if (data.snapName.empty())
        return; // no snapshot, no clone to share
    const std::string vserverName = data.sourceDevice.substr(server + 7, slash - server - 7);
    const std::string shareName = data.sourceDevice.substr(slash + 2, end - slash - 2);
    const std::string name = data.snapName + "_" + shareName + "_0";
    sim::Lock lock(sim::WorldMutex());
    sim::Array *array = nullptr;
    sim::Vserver *unit = sim::FindVserver(sim::TheWorld(), vserverName, &array);
    if (!unit) { // a 7-mode filer, by its name or address
        array = sim::FindArray(sim::TheWorld(), vserverName);
        if (array && array->mode == sim::Mode::SevenMode && !array->vservers.empty())
            unit = &array->vservers.front();
    }
    if (!unit || !array)
        return;
    const bool cluster = array->mode == sim::Mode::Cluster;
    std::string path;
    for (const sim::CifsShare &share : unit->shares) {
        if (sim::SameName(share.name, name))
            return;
        std::string inside;
        for (const sim::Volume &volume : unit->volumes) {
            const std::string clone = volume.name + "_" + data.snapName + "_KDclone";
            if (sim::SameName(share.name, shareName) &&
                sim::PathInsideVolume(*unit, volume, share.path, inside))
                path = (cluster ? "/" : "/vol/") + clone + inside;
        }
    }
    if (path.empty())
        return;
    sim::CifsShare made;
    made.name = name;
    made.path = path;
    unit->shares.push_back(made);
    job.NoteOwnShare({array->name, unit->name, name});
}

// 0 when both calls mounted everything, 1 when neither mounted anything, else 2.
int Combined(int first, int second) {
    return first == second ? first : 2;
}

int Mount(DemoJob &job, const PluginLibrary &plugin, PhaseResult &result) {
    std::vector<hostsim::SnapItem *> others;
    std::vector<hostsim::SnapItem *> shares;
    for (hostsim::SnapItem *item : job.WithSnapshot(job.Items(false))) {
        // The host hands a mount the request's source (not the GUI).
        item->Update([](hostsim::ItemData &d) { d.values[KDSO::GET_VALUE_VOLSNAP_OP_SOURCE] = 0; });
        (IsCifs(item->Data()) ? shares : others).push_back(item);
    }
    int code = job.RunBatch(plugin, "kdso_mapSnaps", others, result);
    std::vector<hostsim::SnapItem *> all = others;
    if (!shares.empty()) {
        for (hostsim::SnapItem *item : shares)
            MakeShareForMount(job, item->Data());
        PhaseResult shareResult = result;
        const int shareCode = job.RunBatch(plugin, "kdso_mapSnaps", shares, shareResult);
        code = others.empty() ? shareCode : Combined(code, shareCode);
        result.called = result.called || shareResult.called;
        result.items.insert(result.items.end(), shareResult.items.begin(), shareResult.items.end());
        all.insert(all.end(), shares.begin(), shares.end());
    }
    for (std::size_t i = 0; i < all.size(); ++i) {
        const std::string what = Mounted(all[i]->Data());
        if (!what.empty())
            result.items[i].detail = what;
    }
    job.ReportUnsnapped(result);
    return code;
}

const DemoPhaseRegistrar mount("mount", Mount);

} // namespace

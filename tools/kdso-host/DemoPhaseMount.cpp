// The mount phase: the job's snapshots mounted on this machine, LUNs as mapped LUN clones,
// NFS exports as exports of volume clones and CIFS shares as the share named for the snapshot.
// A call that mounts a share does not wait for devices, so CIFS items get a call of their own.
// Shares cannot be made from the mount host: the demo plays the storage administrator who
// made the share for the snapshot's clone beforehand.
#include "DemoJob.h"
#include "DemoPhases.h"

#include "host/HostVocabulary.h"
#include "sim/Builder.h"
#include "sim/Find.h"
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
        return (IsCifs(data) ? "share " : "export ") + Unescaped(data.snapDevice);
    sim::Lock lock(sim::WorldMutex());
    const sim::HostDevice *device = sim::FindHostDevice(sim::TheWorld(), data.snapDevice);
    return "device " + data.snapDevice +
           (device ? " = LUN clone " + device->vserver + ":" + device->lunPath : std::string());
}

// The share the mount of a CIFS item looks for ("<snapshot>_<share>_0"), made on the vserver
// at the place the volume clone "<volume>_<snapshot>_KDclone" will hold the source share's path.
void MakeShareForMount(const hostsim::ItemData &data) {
    const std::size_t server = data.sourceDevice.find("UNC-NT_");
    const std::size_t slash = data.sourceDevice.find('\\', server + 7);
    const std::size_t end = data.sourceDevice.find_first_of("\\,}", slash + 2);
    if (server == std::string::npos || slash == std::string::npos || end == std::string::npos)
        return;
    const std::string vserverName = data.sourceDevice.substr(server + 7, slash - server - 7);
    const std::string shareName = data.sourceDevice.substr(slash + 2, end - slash - 2);
    std::string path, cluster, unit;
    {
        sim::Lock lock(sim::WorldMutex());
        sim::Array *array = nullptr;
        const sim::Vserver *vserver = sim::FindVserver(sim::TheWorld(), vserverName, &array);
        if (!vserver || !array)
            return;
        cluster = array->name;
        unit = vserver->name; // the UNC path may name the vserver by an interface
        for (const sim::CifsShare &share : vserver->shares)
            for (const sim::Volume &volume : vserver->volumes)
                if (sim::SameName(share.name, shareName) && !volume.junctionPath.empty() &&
                    share.path.compare(0, volume.junctionPath.size(), volume.junctionPath) == 0)
                    path = "/" + volume.name + "_" + data.snapName + "_KDclone" +
                           share.path.substr(volume.junctionPath.size());
    }
    if (!path.empty())
        sim::Builder().Cluster(cluster).Vserver(unit).Share(data.snapName + "_" + shareName + "_0",
                                                            path);
}

// 0 when both calls mounted everything, 1 when neither mounted anything, else 2.
int Combined(int first, int second) {
    return first == second ? first : 2;
}

int Mount(DemoJob &job, const PluginLibrary &plugin, PhaseResult &result) {
    std::vector<hostsim::SnapItem *> others;
    std::vector<hostsim::SnapItem *> shares;
    for (hostsim::SnapItem *item : job.Items(false)) {
        // The host hands a mount the request's source (not the GUI).
        item->Update([](hostsim::ItemData &d) { d.values[KDSO::GET_VALUE_VOLSNAP_OP_SOURCE] = 0; });
        (IsCifs(item->Data()) ? shares : others).push_back(item);
    }
    int code = job.RunBatch(plugin, "kdso_mapSnaps", others, result);
    std::vector<hostsim::SnapItem *> all = others;
    if (!shares.empty()) {
        for (hostsim::SnapItem *item : shares)
            MakeShareForMount(item->Data());
        PhaseResult shareResult = result;
        code = Combined(code, job.RunBatch(plugin, "kdso_mapSnaps", shares, shareResult));
        result.items.insert(result.items.end(), shareResult.items.begin(), shareResult.items.end());
        all.insert(all.end(), shares.begin(), shares.end());
    }
    for (std::size_t i = 0; i < all.size(); ++i) {
        const std::string what = Mounted(all[i]->Data());
        if (!what.empty())
            result.items[i].detail = what;
    }
    return code;
}

const DemoPhaseRegistrar mount("mount", Mount);

} // namespace

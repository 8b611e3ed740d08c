/*
 * Reads the simulated world and describes it as text: its arrays at the start, and what mounts and
 * snapshots remain on them later. Leftovers are recognised by name alone, when the name or path of
 * an object contains the name of one of the given snapshots. The functions that read the world
 * take its lock themselves; the helpers below them rely on the caller holding it.
 */
#include "DemoWorld.h"

#include "sim/World.h"

void PrintWorld(std::ostream &out) {
    sim::Lock lock(sim::WorldMutex());
    const sim::World &world = sim::TheWorld();
    out << "world: host " << world.machine.hostName << "\n";
    for (const sim::Array &array : world.arrays) {
        out << "  " << (array.mode == sim::Mode::Cluster ? "cluster " : "7-mode filer ")
            << array.name << "\n";
        for (const sim::Vserver &vserver : array.vservers) {
            out << "    " << (array.mode == sim::Mode::Cluster ? "vserver " : "unit ")
                << vserver.name << ":";
            for (const sim::Volume &volume : vserver.volumes)
                out << " " << volume.name << "(" << volume.luns.size() << " LUNs)";
            out << "\n";
        }
    }
    for (const sim::ManagementServer &server : world.servers)
        out << "  management server " << server.name << "\n";
}

namespace {

// The snapshot name may stand anywhere in the text: "snap1" is found in "vol_snap1_c". Empty names
// are skipped because find would report them in every text, and each object would then count as
// left over.
bool NamesOne(const std::string &text, const std::vector<std::string> &snapNames) {
    for (const std::string &name : snapNames)
        if (!name.empty() && text.find(name) != std::string::npos)
            return true;
    return false;
}

void AddVolumeLeftovers(const sim::Vserver &vserver, const std::vector<std::string> &snapNames,
                        std::vector<std::string> &left) {
    for (const sim::Volume &volume : vserver.volumes) {
        // When the volume itself is a clone, its LUNs came with it and are not listed as LUN
        // clones, but their mappings are. A clone volume with one LUN mapped to one igroup gives
        // two lines: the volume clone and the mapping. In an ordinary volume, a LUN named for a
        // snapshot gives a LUN clone line and its mappings.
        const bool clone = NamesOne(volume.name, snapNames);
        if (clone)
            left.push_back("volume clone " + vserver.name + ":" + volume.name);
        for (const sim::Lun &lun : volume.luns) {
            const bool lunClone = !clone && NamesOne(lun.path, snapNames);
            if (lunClone)
                left.push_back("LUN clone " + vserver.name + ":" + lun.path);
            if (clone || lunClone)
                for (const sim::LunMapping &mapping : lun.mappings)
                    left.push_back("mapping " + vserver.name + ":" + lun.path + " -> " +
                                   mapping.igroup);
        }
    }
}

} // namespace

std::vector<std::string> MountLeftovers(const std::vector<std::string> &snapNames) {
    // Held for the whole walk, since the loops and AddVolumeLeftovers use references into the
    // world.
    sim::Lock lock(sim::WorldMutex());
    std::vector<std::string> left;
    for (const sim::Array &array : sim::TheWorld().arrays)
        for (const sim::Vserver &vserver : array.vservers) {
            AddVolumeLeftovers(vserver, snapNames, left);
            for (const sim::ExportPolicy &policy : vserver.exportPolicies)
                if (NamesOne(policy.name, snapNames))
                    left.push_back("export policy " + vserver.name + ":" + policy.name);
            for (const sim::Export7 &entry : vserver.exports)
                if (NamesOne(entry.path, snapNames))
                    left.push_back("export " + vserver.name + ":" + entry.path);
            // A share can be named for the snapshot or just point to a path that is; it is listed
            // once even when both match.
            for (const sim::CifsShare &share : vserver.shares)
                if (NamesOne(share.name, snapNames) || NamesOne(share.path, snapNames))
                    left.push_back("share " + vserver.name + ":" + share.name);
        }
    return left;
}

std::string Joined(const std::vector<std::string> &parts) {
    std::string text;
    for (const std::string &part : parts)
        text += (text.empty() ? "" : ", ") + part;
    return text;
}

void PrintLeftOnArrays(std::ostream &out, const std::vector<std::string> &snapNames) {
    // Called before the lock is taken here, because MountLeftovers takes the same lock itself.
    // Keep this order.
    const std::vector<std::string> mounts = MountLeftovers(snapNames);
    sim::Lock lock(sim::WorldMutex());
    out << "   of the job's mounts: "
        << (mounts.empty() ? "nothing (no volume clone, LUN clone, mapping, export policy, "
                             "export or share)"
                           : std::to_string(mounts.size()) + " left")
        << "\n";
    for (const std::string &thing : mounts)
        out << "      " << thing << "\n";
    out << "   snapshots:\n";
    bool any = false;
    // This part does not use snapNames: it lists the snapshots of every volume that has any,
    // including those the job did not make.
    for (const sim::Array &array : sim::TheWorld().arrays)
        for (const sim::Vserver &vserver : array.vservers)
            for (const sim::Volume &volume : vserver.volumes) {
                if (volume.snapshots.empty())
                    continue;
                any = true;
                out << "      " << vserver.name << ":" << volume.name << "  ";
                const char *separator = "";
                for (const sim::Snapshot &snapshot : volume.snapshots) {
                    out << separator << snapshot.name;
                    separator = ", ";
                }
                out << "\n";
            }
    // Stays false when each volume was skipped for having no snapshots, so the heading is not left
    // without a line below it.
    if (!any)
        out << "      none\n";
}

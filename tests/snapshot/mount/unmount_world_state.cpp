/*
 * Turns the simulated arrays, the replication relationships and the host's LUN devices into a
 * sorted set of text lines, and compares two such sets. CaptureWorld walks arrays, vservers and
 * volumes under one lock, with the helpers adding to the same set. A line opens with the kind of
 * object and carries the attributes that matter, so a changed attribute shows up as a new line
 * left and an old line lost. The comparison therefore needs no knowledge of the objects, apart
 * from KdGroup, which reads a group's name back out of its line.
 */
#include "unmount_world_state.h"

#include "sim/World.h"

#include <algorithm>
#include <functional>
#include <iterator>

namespace unmounttest {

namespace {

std::string Joined(const std::vector<std::string> &parts) {
    std::string text;
    for (const std::string &part : parts)
        text += (text.empty() ? "" : ",") + part;
    return text;
}

const char *StateName(sim::VolumeState state) {
    switch (state) {
    case sim::VolumeState::Online:
        return "online";
    case sim::VolumeState::Offline:
        return "offline";
    default:
        return "restricted";
    }
}

// The export policy has a line of its own, so a mere change of policy leaves the "volume" line
// equal. The unmount sweep also picks these lines out by their "volume-policy " prefix, so the
// wording must stay in step with it.
void CaptureVolume(WorldState &lines, const std::string &where, const sim::Volume &volume) {
    const std::string at = where + "/" + volume.name;
    lines.insert("volume " + at + " " + StateName(volume.state) +
                 " junction=" + volume.junctionPath + " parent=" + volume.cloneParentVolume + "@" +
                 volume.cloneParentSnapshot);
    lines.insert("volume-policy " + at + " " + volume.exportPolicy);
    // Contents are compared by hash to keep the lines short. std::hash is only sure to give equal
    // values within one run of the program, so captures must not be stored and compared across
    // runs.
    for (const auto &file : volume.files)
        lines.insert("file " + at + file.first + " " +
                     std::to_string(std::hash<std::string>()(file.second)));
    for (const sim::Qtree &qtree : volume.qtrees)
        lines.insert("qtree " + at + "/" + qtree.name + " policy=" + qtree.exportPolicy);
    for (const sim::Lun &lun : volume.luns) {
        // With the serial in the line, a LUN deleted and made again at the same path under another
        // serial counts as a change. The path brings its own leading slash, so none is added after
        // where.
        lines.insert("lun " + where + lun.path + " serial=" + lun.serial +
                     (lun.online ? " online" : " offline"));
        for (const sim::LunMapping &mapping : lun.mappings)
            lines.insert("mapping " + where + lun.path + " -> " + mapping.igroup);
    }
    for (const sim::Snapshot &snapshot : volume.snapshots) {
        lines.insert("snapshot " + at + "@" + snapshot.name);
        for (const sim::SnapshotOwner &owner : snapshot.owners)
            lines.insert("snapshot-owner " + at + "@" + snapshot.name + " " + owner.name);
    }
}

void CaptureVserver(WorldState &lines, const std::string &where, const sim::Vserver &vserver) {
    for (const sim::Volume &volume : vserver.volumes)
        CaptureVolume(lines, where, volume);
    // Initiators are joined in the order the group holds them, so the same members in another
    // order give a different line.
    for (const sim::Igroup &group : vserver.igroups)
        lines.insert("igroup " + where + "/" + group.name + " " + group.osType + " " +
                     Joined(group.initiators));
    // Only the name is recorded: a change to the rules inside a policy goes unnoticed here.
    for (const sim::ExportPolicy &policy : vserver.exportPolicies)
        lines.insert("export-policy " + where + "/" + policy.name);
    for (const sim::Export7 &entry : vserver.exports)
        lines.insert("export " + where + entry.path);
    for (const sim::CifsShare &share : vserver.shares)
        lines.insert("share " + where + "/" + share.name + " " + share.path);
}

std::string EndpointText(const sim::Endpoint &end) {
    return end.system + ":" + end.volume + (end.qtree.empty() ? "" : "/" + end.qtree);
}

// Relies on where being "array/vserver", so the name follows the second slash. In "igroup
// cluster1/svm1/kd_a linux", the slashes are at 15 and 20, and the text from 21 starts with "kd_".
// A slash inside an array or vserver name would break this.
bool KdGroup(const std::string &line) {
    if (line.compare(0, 7, "igroup ") != 0)
        return false;
    const std::size_t name = line.find('/', 7);
    const std::size_t slash = line.find('/', name + 1);
    return slash != std::string::npos && line.compare(slash + 1, 3, "kd_") == 0;
}

// std::set_difference needs both ranges sorted alike, which WorldState, being a std::set,
// provides.
std::vector<std::string> Minus(const WorldState &a, const WorldState &b) {
    std::vector<std::string> out;
    std::set_difference(a.begin(), a.end(), b.begin(), b.end(), std::back_inserter(out));
    return out;
}

} // namespace

WorldState CaptureWorld() {
    sim::Lock lock(sim::WorldMutex());
    WorldState lines;
    for (const sim::Array &array : sim::TheWorld().arrays)
        for (const sim::Vserver &vserver : array.vservers)
            CaptureVserver(lines, array.name + "/" + vserver.name, vserver);
    for (const sim::Relationship &relationship : sim::TheWorld().relationships)
        lines.insert("relationship " + std::to_string(relationship.type) + " " +
                     EndpointText(relationship.source) + " -> " +
                     EndpointText(relationship.destination));
    // The device name is part of the line, so a LUN that comes back under another name is reported
    // as both left and lost.
    for (const sim::HostDevice &device : sim::TheWorld().hostDevices.devices)
        if (device.kind == sim::DeviceKind::Lun)
            lines.insert("device " + device.name + " " + device.vserver + device.lunPath);
    return lines;
}

std::vector<std::string> LeftBehind(const WorldState &before, const WorldState &after) {
    std::vector<std::string> left = Minus(after, before);
    // Only this direction is filtered: a "kd_" group that was there before and has vanished or
    // changed is still reported by Lost.
    left.erase(std::remove_if(left.begin(), left.end(), KdGroup), left.end());
    return left;
}

std::vector<std::string> Lost(const WorldState &before, const WorldState &after) {
    return Minus(before, after);
}

// The sweep test matches the "  left: " and "  lost: " prefixes and the closing newline literally,
// so changing this layout would silently defeat its filters.
std::string Differences(const WorldState &before, const WorldState &after) {
    std::string text;
    for (const std::string &line : LeftBehind(before, after))
        text += "  left: " + line + "\n";
    for (const std::string &line : Lost(before, after))
        text += "  lost: " + line + "\n";
    return text;
}

} // namespace unmounttest

/*
 * Checks an item called mounted against the simulated arrays and returns "" or a phrase naming the
 * first thing found wrong. MissingOnTheArrays chooses a check by the type in the item's source
 * device; exports and shares are followed to the volume that serves them and end in
 * CloneOfTheSnapshot, while a LUN is judged by its own clone parent and mappings. What counts as
 * new is decided by looking up lines of text in the world captured before the run, so the lines
 * built here must be spelled exactly as that capture spells them. The world is locked once at the
 * entry, and the helpers rely on that lock.
 */
#include "mount_world_held.h"

#include "host/HostVocabulary.h"
#include "host/TextEscape.h"
#include "sim/Find.h"
#include "sim/HostDevices.h"
#include "sim/World.h"

#include <cstdio>

namespace mounttest {

namespace {

// Where the item's snapshot lies as its metadata records it: the copy on a secondary system
// when there is one, else the primary.
struct Place {
    std::string volume;
    std::string snapshot;
    // Read only by the LUN check, which compares its last part with that of the clone's parent.
    std::string path;
};

// Keeps empty fields, so positions stay fixed: "a||b" gives "a", "" and "b". An empty text gives
// one empty part, which is why front() on the result always has an element.
std::vector<std::string> Split(const std::string &text, char by) {
    std::vector<std::string> parts;
    for (std::size_t from = 0;;) {
        const std::size_t at = text.find(by, from);
        parts.push_back(text.substr(from, at == std::string::npos ? at : at - from));
        if (at == std::string::npos)
            return parts;
        from = at + 1;
    }
}

// Only the first value of each metadata type is read, and its first field is skipped:
// "x|volA|s1|/vol/volA/lun1" gives volume volA, snapshot s1 and that path. A type that is absent,
// empty or has fewer than four fields falls through to the next; when neither serves, all three
// strings stay empty.
Place PlaceOf(const hostsim::ItemData &item) {
    for (int type : {SM_MDT_COPY_UUID, SM_MDT_SNAP_UUID}) {
        const auto found = item.metadata.find(type);
        if (found == item.metadata.end() || found->second.empty())
            continue;
        const std::vector<std::string> fields = Split(found->second.front(), '|');
        if (fields.size() >= 4)
            return Place{fields[1], fields[2], fields[3]};
    }
    return Place();
}

// The value of key in an identifier text "{key:value,...}" ("" when absent).
std::string Field(const std::string &text, const std::string &key) {
    const std::string marker = key + ":";
    // A hit counts only at the start of a key: for "type" in "{subtype:a,type:nfs}" the first hit
    // follows a 'b' and is passed over, the second follows a comma and gives "nfs". The value ends
    // at the next comma or brace, so colons inside it are kept.
    for (std::size_t at = text.find(marker); at != std::string::npos;
         at = text.find(marker, at + 1))
        if (at > 0 && (text[at - 1] == '{' || text[at - 1] == ',')) {
            const std::size_t from = at + marker.size();
            const std::size_t to = text.find_first_of(",}", from);
            return text.substr(from, to == std::string::npos ? to : to - from);
        }
    return "";
}

std::string BaseName(const std::string &path) {
    return path.substr(path.rfind('/') + 1);
}

// Matches whole path parts: "/volA/x" lies within "/volA", "/volAB" does not. An empty prefix
// holds nothing, so a volume without a junction never serves a path.
bool Within(const std::string &path, const std::string &prefix) {
    return !prefix.empty() && (path == prefix || (path.compare(0, prefix.size(), prefix) == 0 &&
                                                  path[prefix.size()] == '/'));
}

bool StartsWith(const std::string &text, const std::string &prefix) {
    return text.compare(0, prefix.size(), prefix) == 0;
}

// Compares the whole line, unlike HadObjectBefore, so it suits lines whose full text the caller
// can rebuild.
bool HadBefore(const unmounttest::WorldState &before, const std::string &line) {
    return before.count(line) != 0;
}

// Whether a line of before begins with prefix (an object whose other fields may differ).
bool HadObjectBefore(const unmounttest::WorldState &before, const std::string &prefix) {
    // In sorted order the lines beginning with prefix come directly from this position on, so
    // looking at one line is enough. Callers end the prefix with a space, otherwise "vol1" would
    // also match the line of "vol10".
    const auto next = before.lower_bound(prefix);
    return next != before.end() && StartsWith(*next, prefix);
}

// A storage unit (7-mode filer or vserver) with the prefix its lines carry in a captured world.
struct Unit {
    sim::Vserver *unit = nullptr;
    std::string where;
};

// The pointers lead into the world itself, so they hold only while its arrays and vservers are not
// added to or removed.
std::vector<Unit> Units() {
    std::vector<Unit> units;
    for (sim::Array &array : sim::TheWorld().arrays)
        for (sim::Vserver &vserver : array.vservers)
            units.push_back(Unit{&vserver, array.name + "/" + vserver.name});
    return units;
}

bool Ipv4(const std::string &text, unsigned &address) {
    unsigned a = 0, b = 0, c = 0, d = 0;
    char end = 0;
    if (std::sscanf(text.c_str(), "%u.%u.%u.%u%c", &a, &b, &c, &d, &end) != 4 || a > 255 ||
        b > 255 || c > 255 || d > 255)
        return false;
    address = (a << 24) | (b << 16) | (c << 8) | d;
    return true;
}

// Whether a client match (an address, a host name or a network "a.b.c.d/n") takes in one of
// this machine's addresses.
bool TakesInThisMachine(const std::string &client) {
    const sim::Machine &machine = sim::TheWorld().machine;
    for (const std::string &address : machine.addresses) {
        if (sim::SameName(client, address) || sim::SameName(client, machine.hostName))
            return true;
        const std::size_t slash = client.find('/');
        unsigned network = 0, own = 0;
        int bits = -1;
        if (slash == std::string::npos || !Ipv4(client.substr(0, slash), network) ||
            !Ipv4(address, own) || std::sscanf(client.c_str() + slash + 1, "%d", &bits) != 1 ||
            bits < 0 || bits > 32)
            continue;
        const unsigned mask = bits == 0 ? 0u : ~0u << (32 - bits);
        if ((network & mask) == (own & mask))
            return true;
    }
    return false;
}

// A place in either list is enough, so a machine named only among the root hosts counts as
// granted.
bool ExportGrantsThisMachine(const sim::Export7 &entry) {
    if (entry.rwHosts.count("all-hosts"))
        return true;
    for (const std::set<std::string> *hosts : {&entry.rwHosts, &entry.rootHosts})
        for (const std::string &host : *hosts)
            if (TakesInThisMachine(host))
                return true;
    return false;
}

// The volume of a cluster-mode unit whose junction holds path (the deepest one).
sim::Volume *ServingVolume(Unit &unit, const std::string &path) {
    sim::Volume *serving = nullptr;
    // Nested junctions can all hold the path; for "/a/b/c" both "/a" and "/a/b" do. They are all
    // prefixes of one path, so the longest is the deepest.
    for (sim::Volume &volume : unit.unit->volumes)
        if (Within(path, volume.junctionPath) &&
            (!serving || volume.junctionPath.size() > serving->junctionPath.size()))
            serving = &volume;
    return serving;
}

// The volume a path names: "/vol/<volume>/..." on 7-mode, by junction on a cluster.
sim::Volume *VolumeOfPath(Unit &unit, const std::string &path) {
    if (StartsWith(path, "/vol/"))
        return sim::FindVolume(*unit.unit, sim::VolumeOfLunPath(path));
    return ServingVolume(unit, path);
}

// "" when volume is a clone of the item's snapshot that the mount made (or, for a mount of a
// secondary copy, the item's own volume), else what it is instead.
std::string CloneOfTheSnapshot(const hostsim::ItemData &item, const Place &place, const Unit &unit,
                               const sim::Volume &volume, const unmounttest::WorldState &before) {
    const std::string name = unit.where + "/" + volume.name;
    if (volume.state != sim::VolumeState::Online)
        return "volume " + name + " is not online";
    // A volume without a parent passes only as the recorded volume of a mount from the secondary.
    // It returns ahead of the comparison with before, since the item's own volume may well have
    // existed already.
    if (volume.cloneParentVolume.empty())
        return (item.optionBits & SNAP_OPT_MOUNT_FROM_SECONDARY) && volume.name == place.volume
                   ? ""
                   : "volume " + name + " is no clone";
    if (volume.cloneParentSnapshot != place.snapshot)
        return "volume " + name + " is a clone of snapshot [" + volume.cloneParentSnapshot +
               "], not of [" + place.snapshot + "]";
    if (HadObjectBefore(before, "volume " + name + " "))
        return "volume clone " + name + " was there before the mount";
    return "";
}

std::string SevenModeExportHeld(const hostsim::ItemData &item, const Place &place,
                                const std::string &path, const unmounttest::WorldState &before) {
    // The first entry that holds the path and leads to a volume decides the result; later entries
    // are not tried. Entries that lead to no volume are passed over.
    for (Unit &unit : Units())
        for (const sim::Export7 &entry : unit.unit->exports) {
            // The entry may export a directory above the wanted path, so from here on the volume
            // and the captured line are taken from the entry's path.
            if (!Within(path, entry.path))
                continue;
            sim::Volume *volume = VolumeOfPath(unit, entry.path);
            if (!volume)
                continue;
            if (!ExportGrantsThisMachine(entry))
                return "export " + unit.where + entry.path + " does not grant this machine";
            if (HadBefore(before, "export " + unit.where + entry.path))
                return "export " + unit.where + entry.path + " was there before the mount";
            return CloneOfTheSnapshot(item, place, unit, *volume, before);
        }
    return "no export holds [" + path + "]";
}

std::string PolicyHeld(const hostsim::ItemData &item, const Place &place, const std::string &path,
                       const unmounttest::WorldState &before) {
    for (Unit &unit : Units()) {
        sim::Volume *volume = ServingVolume(unit, path);
        if (!volume)
            continue;
        std::string policy = volume->exportPolicy;
        // With junction "/volA" and path "/volA/q1/f" the rest is "/q1/f" and the qtree q1. A path
        // equal to the junction leaves the name empty.
        const std::string rest = path.substr(volume->junctionPath.size());
        const std::string qtree = rest.empty() ? "" : Split(rest.substr(1), '/').front();
        // A qtree's own policy overrides the volume's, unless it is "default", which leaves the
        // volume's in force.
        for (const sim::Qtree &each : volume->qtrees)
            if (each.name == qtree && each.exportPolicy != "default")
                policy = each.exportPolicy;
        const std::string name = unit.where + "/" + policy;
        const sim::ExportPolicy *found = nullptr;
        for (const sim::ExportPolicy &each : unit.unit->exportPolicies)
            if (each.name == policy)
                found = &each;
        // The default policy is refused before its rules are read, even if they would let this
        // machine in.
        if (policy == "default")
            return "[" + path + "] is served through the default export policy";
        if (!found)
            return "[" + path + "] is served through export policy " + name +
                   ", which does not exist";
        bool granted = false;
        for (const sim::ExportRule &rule : found->rules)
            granted = granted || TakesInThisMachine(rule.clientMatch);
        if (!granted)
            return "export policy " + name + " does not grant this machine";
        if (HadBefore(before, "export-policy " + name))
            return "export policy " + name + " was there before the mount";
        return CloneOfTheSnapshot(item, place, unit, *volume, before);
    }
    return "no volume serves [" + path + "]";
}

std::string NfsHeld(const hostsim::ItemData &item, const Place &place, const std::string &device,
                    const unmounttest::WorldState &before) {
    const std::string path = Field(device, "lunuuid");
    if (path.empty())
        return "its snap device names no export path";
    // The "/vol/" prefix tells the two kinds apart: such paths are looked up among export entries,
    // others by junction and export policy.
    return StartsWith(path, "/vol/") ? SevenModeExportHeld(item, place, path, before)
                                     : PolicyHeld(item, place, path, before);
}

std::string NativeHeld(const hostsim::ItemData &item, const Place &place, const std::string &device,
                       const unmounttest::WorldState &before) {
    const std::string path = Field(device, "exportpath");
    if (path.empty())
        return "its snap device names no exported path";
    // Native paths of either kind of system are looked up among the export entries, so no export
    // policy is consulted.
    return SevenModeExportHeld(item, place, path, before);
}

std::string ShareHeld(const hostsim::ItemData &item, const Place &place, const std::string &device,
                      const unmounttest::WorldState &before) {
    const std::string unc = Field(device, "lunuuid");
    // Keeps what follows the last backslash, the share's name; a text without one is taken whole.
    const std::string name = unc.substr(unc.rfind('\\') + 1);
    if (name.empty())
        return "its snap device names no share";
    for (Unit &unit : Units())
        for (const sim::CifsShare &share : unit.unit->shares) {
            if (share.name != name)
                continue;
            sim::Volume *volume = VolumeOfPath(unit, share.path);
            if (!volume)
                return "share " + unit.where + "/" + name + " lies on no volume [" + share.path +
                       "]";
            return CloneOfTheSnapshot(item, place, unit, *volume, before);
        }
    return "no share [" + name + "]";
}

bool HoldsThisMachinesInitiator(const sim::Igroup &group) {
    for (const sim::HostInitiator &own : sim::TheWorld().hostDevices.initiators)
        for (const std::string &initiator : group.initiators)
            if (sim::SameName(initiator, own.name))
                return true;
    return false;
}

std::string LunHeld(const Place &place, const std::string &device,
                    const unmounttest::WorldState &before) {
    const sim::HostDevice *shown = sim::FindHostDevice(sim::TheWorld(), device);
    if (!shown || shown->kind != sim::DeviceKind::Lun)
        return "no LUN device [" + device + "] on this machine";
    const std::string deviceLine = "device " + shown->name + " " + shown->vserver + shown->lunPath;
    sim::Array *array = nullptr;
    // array is used further down only once a LUN was found, which requires that the system was
    // found too.
    sim::Vserver *unit = sim::FindSystem(sim::TheWorld(), shown->vserver, &array);
    const sim::Lun *lun = unit ? sim::FindLun(*unit, shown->lunPath) : nullptr;
    if (!lun)
        return "device " + shown->name + " shows no LUN of the arrays";
    const std::string where = array->name + "/" + shown->vserver;
    const std::string name = where + lun->path;
    // Only the last path parts are compared, so the parent may be recorded under another
    // directory; the snapshot must match exactly.
    if (lun->cloneParent.empty() || BaseName(lun->cloneParent) != BaseName(place.path) ||
        lun->backingSnapshot != place.snapshot)
        return "LUN " + name + " is no clone of [" + place.path + "] from snapshot [" +
               place.snapshot + "] (parent [" + lun->cloneParent + "], snapshot [" +
               lun->backingSnapshot + "])";
    // The LUN is sought by prefix, as its line carries further fields, and the device by its full
    // line. Either one found means this mount did not make it.
    if (HadObjectBefore(before, "lun " + name + " ") || HadBefore(before, deviceLine))
        return "LUN clone " + name + " or its device was there before the mount";
    // One mapping is enough, but it must be both new and to a group holding one of this machine's
    // initiators; older mappings are passed over.
    for (const sim::LunMapping &mapping : lun->mappings) {
        const sim::Igroup *group = sim::FindIgroup(*unit, mapping.igroup);
        if (group && HoldsThisMachinesInitiator(*group) &&
            !HadBefore(before, "mapping " + name + " -> " + mapping.igroup))
            return "";
    }
    return "LUN clone " + name + " is not newly mapped to a group of this machine";
}

} // namespace

std::string MissingOnTheArrays(const hostsim::ItemData &item,
                               const unmounttest::WorldState &before) {
    // Held until the result is built, because the helpers keep pointers into the world.
    sim::Lock lock(sim::WorldMutex());
    const Place place = PlaceOf(item);
    const std::string device = deformatString(item.snapDevice);
    const std::string type = Field(item.sourceDevice, "type");
    if (type == "nfs")
        return NfsHeld(item, place, device, before);
    if (type == "native_netapp")
        return NativeHeld(item, place, device, before);
    if (type == "unc")
        return ShareHeld(item, place, device, before);
    // Every other type, a missing one included, is treated as a LUN, whose whole snap device text
    // is the device name to look up.
    return LunHeld(place, device, before);
}

} // namespace mounttest

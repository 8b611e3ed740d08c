/*
 * Looks up the parts of the simulated world by the names callers use. Arrays, vservers and servers
 * are matched without regard to case and by several names or addresses, while volumes, snapshots,
 * LUNs and igroups need the exact spelling. The first match in list order wins, and a miss gives
 * null. The pointers returned lead into the world's own vectors, so adding to or erasing from such
 * a vector can leave them dangling.
 */
#include "sim/Find.h"

#include <algorithm>
#include <cctype>

namespace sim {

bool SameName(const std::string &a, const std::string &b) {
    // The sizes are compared first because std::equal reads as many characters from b as a has.
    // The unsigned char parameters keep std::tolower within its permitted range for bytes above
    // 127.
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [](unsigned char x, unsigned char y) {
               return std::tolower(x) == std::tolower(y);
           });
}

namespace {

bool AnyNamed(const std::vector<std::string> &names, const std::string &name) {
    return std::any_of(names.begin(), names.end(),
                       [&](const std::string &candidate) { return SameName(candidate, name); });
}

bool HasInterface(const Vserver &vserver, const std::string &name) {
    return std::any_of(vserver.interfaces.begin(), vserver.interfaces.end(),
                       [&](const Interface &lif) {
                           return SameName(lif.name, name) || SameName(lif.address, name);
                       });
}

bool NamesArray(const Array &array, const std::string &name) {
    if (SameName(array.name, name) || AnyNamed(array.aliases, name) ||
        AnyNamed(array.addresses, name))
        return true;
    for (const Node &node : array.nodes)
        if (SameName(node.name, name) || AnyNamed(node.addresses, name))
            return true;
    // A 7-mode filer is also known by the names and addresses of its interfaces.
    return array.mode == Mode::SevenMode && !array.vservers.empty() &&
           HasInterface(array.vservers.front(), name);
}

template <typename T, typename Key> T *FindIn(std::vector<T> &items, const Key &matches) {
    auto it = std::find_if(items.begin(), items.end(), matches);
    return it == items.end() ? nullptr : &*it;
}

} // namespace

Array *FindArray(World &world, const std::string &name) {
    // An empty name is refused because it would equal any empty name or address field that
    // NamesArray compares.
    if (name.empty())
        return nullptr;
    return FindIn(world.arrays, [&](const Array &array) { return NamesArray(array, name); });
}

Vserver *FindVserverIn(Array &array, const std::string &name) {
    // Only a cluster's vservers can be found this way. FindSystem takes units of either mode, but
    // goes by the unit's name alone.
    if (array.mode != Mode::Cluster || name.empty())
        return nullptr;
    return FindIn(array.vservers, [&](const Vserver &vserver) {
        return SameName(vserver.name, name) || SameName(vserver.ndmpHostName, name) ||
               SameName(vserver.zapiHostName, name) || HasInterface(vserver, name);
    });
}

Vserver *FindVserver(World &world, const std::string &name, Array **array) {
    for (Array &candidate : world.arrays) {
        if (Vserver *vserver = FindVserverIn(candidate, name)) {
            // The caller may pass null when it does not need the array; the pointer is written
            // only on a hit.
            if (array)
                *array = &candidate;
            return vserver;
        }
    }
    return nullptr;
}

Vserver *FindSystem(World &world, const std::string &name, Array **array) {
    for (Array &candidate : world.arrays) {
        for (Vserver &unit : candidate.vservers) {
            if (SameName(unit.name, name)) {
                if (array)
                    *array = &candidate;
                return &unit;
            }
        }
    }
    return nullptr;
}

ManagementServer *FindServer(World &world, const std::string &name) {
    if (name.empty())
        return nullptr;
    return FindIn(world.servers, [&](const ManagementServer &server) {
        return SameName(server.name, name) || AnyNamed(server.addresses, name);
    });
}

Volume *FindVolume(Vserver &vserver, const std::string &name) {
    return FindIn(vserver.volumes, [&](const Volume &volume) { return volume.name == name; });
}

Snapshot *FindSnapshot(Volume &volume, const std::string &name) {
    return FindIn(volume.snapshots,
                  [&](const Snapshot &snapshot) { return snapshot.name == name; });
}

Lun *FindLun(Vserver &vserver, const std::string &path) {
    // The volume is worked out from the path, so a LUN is found only in the volume its path names.
    Volume *volume = FindVolume(vserver, VolumeOfLunPath(path));
    if (!volume)
        return nullptr;
    return FindIn(volume->luns, [&](const Lun &lun) { return lun.path == path; });
}

Igroup *FindIgroup(Vserver &vserver, const std::string &name) {
    return FindIn(vserver.igroups, [&](const Igroup &igroup) { return igroup.name == name; });
}

std::string VolumeOfLunPath(const std::string &path) {
    const std::string prefix = "/vol/";
    if (path.compare(0, prefix.size(), prefix) != 0)
        return std::string();
    // For /vol/v1/q1/lun0 the search starts at 5 and stops at the slash at 7, which gives v1. With
    // no further slash, as in /vol/v1, the rest of the path is taken.
    const std::size_t end = path.find('/', prefix.size());
    return path.substr(prefix.size(),
                       end == std::string::npos ? std::string::npos : end - prefix.size());
}

bool IsEndOf(const Endpoint &end, const Vserver &system, const Volume &volume) {
    return SameName(end.system, system.name) && end.volume == volume.name;
}

} // namespace sim

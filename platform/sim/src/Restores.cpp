/*
 * Puts files and LUNs of a volume back from a snapshot of the same volume or of a copy elsewhere.
 * PathInsideVolume reduces a user's path to the part below the volume, and an empty part stands
 * for the whole volume. Files are keyed by that part but LUNs by their full /vol path, so LUN
 * paths are rewritten when source and target volumes differ. RevertVolume also drops newer
 * snapshots; the other restores leave the snapshot list alone. The world lock is not taken here.
 */
#include "sim/Restores.h"

#include "sim/Find.h"

#include <algorithm>

namespace sim {

namespace {

// The rest of path after prefix when path is prefix or lies below it.
bool Below(const std::string &path, const std::string &prefix, std::string &rest) {
    // An empty prefix matches nothing, so a volume without a junction path cannot claim a path.
    if (prefix.empty() || path.compare(0, prefix.size(), prefix) != 0)
        return false;
    if (path.size() == prefix.size()) {
        rest.clear();
        return true;
    }
    // The match must end at a path boundary: with prefix /vol/v1, /vol/v1/a gives /a while
    // /vol/v10/a is refused.
    if (path[prefix.size()] != '/')
        return false;
    rest = path.substr(prefix.size());
    return true;
}

// One LUN or volume clone among the owners is enough to block a revert that would delete the
// snapshot.
bool IsNewerBusyForClone(const Snapshot &snapshot) {
    return std::any_of(snapshot.owners.begin(), snapshot.owners.end(),
                       [](const SnapshotOwner &owner) {
                           return owner.kind == SnapshotOwnerKind::LunClone ||
                                  owner.kind == SnapshotOwnerKind::VolumeClone;
                       });
}

const Relationship *RelationshipById(const World &world, const std::string &id) {
    for (const Relationship &relationship : world.relationships)
        if (relationship.id == id)
            return &relationship;
    return nullptr;
}

// The id of the relationship (not broken off) whose base the newer snapshot is ("" when none).
// An owner whose relationship the world no longer knows holds it still.
std::string HoldingRelationship(const World &world, const Vserver &system, const Volume &volume,
                                const Snapshot &snapshot) {
    for (const SnapshotOwner &owner : snapshot.owners) {
        if (owner.kind != SnapshotOwnerKind::SnapMirror &&
            owner.kind != SnapshotOwnerKind::SnapVault)
            continue;
        const Relationship *relationship = RelationshipById(world, owner.name);
        if (!relationship || relationship->mirrorState != "broken-off")
            return owner.name;
    }
    // A relationship can also name the snapshot as its base without an owner entry on it. The
    // volume may be either end, so both are compared.
    for (const Relationship &relationship : world.relationships)
        if (relationship.mirrorState != "broken-off" && !relationship.loadSharing &&
            relationship.baseSnapshot == snapshot.name &&
            (IsEndOf(relationship.source, system, volume) ||
             IsEndOf(relationship.destination, system, volume)))
            return relationship.id;
    return std::string();
}

Lun *LunAt(std::vector<Lun> &luns, const std::string &path) {
    auto it =
        std::find_if(luns.begin(), luns.end(), [&](const Lun &lun) { return lun.path == path; });
    return it == luns.end() ? nullptr : &*it;
}

const Lun *LunAt(const std::vector<Lun> &luns, const std::string &path) {
    auto it =
        std::find_if(luns.begin(), luns.end(), [&](const Lun &lun) { return lun.path == path; });
    return it == luns.end() ? nullptr : &*it;
}

std::string VolumePrefix(const std::string &volume) {
    return "/vol/" + volume;
}

// Overwrites contents and sizes of the live LUN, which keeps its own mappings, serial and uuid.
// The saved LUN is looked up under the source volume's name, the live one under the target's.
bool RestoreLun(const Snapshot &snapshot, const std::string &sourceVolume, Volume &target,
                const std::string &inside) {
    const Lun *saved = LunAt(snapshot.luns, VolumePrefix(sourceVolume) + inside);
    if (!saved)
        return false;
    const std::string path = VolumePrefix(target.name) + inside;
    Lun *live = LunAt(target.luns, path);
    if (!live) {
        // With no live LUN the saved one is added, moved to the target path and unmapped. The
        // pointer is taken after push_back because growing the vector can move its elements.
        target.luns.push_back(*saved);
        live = &target.luns.back();
        live->path = path;
        live->mappings.clear();
    }
    live->contents = saved->contents;
    live->sizeBytes = saved->sizeBytes;
    live->usedBytes = saved->usedBytes;
    // A LUN restored by itself ends offline even if it was online before; LunsFor, used for whole
    // volumes, keeps the online state.
    live->online = false;
    return true;
}

bool StartsWith(const std::string &text, const std::string &prefix) {
    return text.compare(0, prefix.size(), prefix) == 0;
}

// The directory put back as the snapshot holds it; false, with the volume untouched, when
// the snapshot holds no file below it.
bool RestoreDirectory(const Snapshot &snapshot, Volume &target, const std::string &inside) {
    // The trailing slash keeps siblings out: for /a it matches /a/x but not /ab/x.
    const std::string prefix = inside + "/";
    FileTree saved;
    for (const auto &file : snapshot.files)
        if (StartsWith(file.first, prefix))
            saved.insert(file);
    if (saved.empty())
        return false;
    // Live files below the directory are erased first, so those created after the snapshot do not
    // survive.
    for (auto it = target.files.begin(); it != target.files.end();) {
        if (StartsWith(it->first, prefix))
            it = target.files.erase(it);
        else
            ++it;
    }
    for (const auto &file : saved)
        target.files[file.first] = file.second;
    return true;
}

// The LUN or file at inside put back from the snapshot; false when it holds neither there.
bool RestoreFileOrLun(const Snapshot &snapshot, const std::string &sourceVolume, Volume &target,
                      const std::string &inside) {
    if (RestoreLun(snapshot, sourceVolume, target, inside))
        return true;
    auto file = snapshot.files.find(inside);
    if (file == snapshot.files.end())
        return false;
    target.files[inside] = file->second;
    return true;
}

std::string HoldsNothing(const Snapshot &snapshot, const std::string &inside) {
    return "Snapshot [" + snapshot.name + "] holds nothing at [" + inside + "]";
}

} // namespace

// Returns copies with their paths moved: /vol/src/l1 from src to dst becomes /vol/dst/l1. A LUN
// that is not below the source volume keeps its path.
std::vector<Lun> LunsInto(const std::vector<Lun> &luns, const std::string &sourceVolume,
                          const std::string &targetVolume) {
    std::vector<Lun> moved;
    for (Lun lun : luns) {
        std::string inside;
        if (Below(lun.path, VolumePrefix(sourceVolume), inside))
            lun.path = VolumePrefix(targetVolume) + inside;
        moved.push_back(lun);
    }
    return moved;
}

// Builds the LUN list for replacing a whole volume. Data comes from the snapshot, but a LUN now at
// the same path passes on its mappings, serial, uuid and online state. The target must therefore
// still hold its current LUNs during the call.
std::vector<Lun> LunsFor(const std::vector<Lun> &fromSnapshot, const std::string &sourceVolume,
                         const Volume &target) {
    std::vector<Lun> luns;
    for (Lun lun : LunsInto(fromSnapshot, sourceVolume, target.name)) {
        if (const Lun *now = LunAt(target.luns, lun.path)) {
            lun.mappings = now->mappings;
            lun.serial = now->serial;
            lun.uuid = now->uuid;
            lun.online = now->online;
        }
        luns.push_back(lun);
    }
    return luns;
}

// Accepts three spellings: for system s1 and volume v1 mounted at /data, the paths /vol/v1/a,
// /s1/v1/a and /data/a all give /a. A junction path of / is not used for matching.
bool PathInsideVolume(const Vserver &system, const Volume &volume, const std::string &path,
                      std::string &inside) {
    return Below(path, VolumePrefix(volume.name), inside) ||
           Below(path, "/" + system.name + "/" + volume.name, inside) ||
           (volume.junctionPath != "/" && Below(path, volume.junctionPath, inside));
}

// Snapshots later in the list count as newer. Each of them is checked before the first change, so
// a refusal leaves the volume as it was: with a, b, c and a revert to a, a clone on c stops the
// call even if b is free.
bool RevertVolume(const World &world, const Vserver &system, Volume &volume,
                  const std::string &snapshot, std::string &error) {
    auto target = std::find_if(volume.snapshots.begin(), volume.snapshots.end(),
                               [&](const Snapshot &s) { return s.name == snapshot; });
    if (target == volume.snapshots.end()) {
        error = "Snapshot [" + snapshot + "] does not exist on volume [" + volume.name + "]";
        return false;
    }
    for (auto newer = target + 1; newer != volume.snapshots.end(); ++newer) {
        if (IsNewerBusyForClone(*newer)) {
            error = "Snapshot [" + newer->name + "] of volume [" + volume.name +
                    "] is busy for a clone; the volume cannot be reverted to [" + snapshot + "]";
            return false;
        }
        const std::string relationship = HoldingRelationship(world, system, volume, *newer);
        if (!relationship.empty()) {
            error = "Snapshot [" + newer->name + "] of volume [" + volume.name +
                    "] is the base of relationship [" + relationship +
                    "]; the volume cannot be reverted to [" + snapshot + "]";
            return false;
        }
    }
    volume.files = target->files;
    // LunsFor reads the live LUNs through volume before the assignment replaces them, which
    // carries mappings and identity across the revert.
    volume.luns = LunsFor(target->luns, volume.name, volume);
    volume.snapshots.erase(target + 1, volume.snapshots.end());
    return true;
}

// True when something lies below the path but nothing at it; the volume root does not count. Files
// are searched by inside path and LUNs by full path, hence the two prefixes.
bool IsDirectoryOnly(const Snapshot &snapshot, const std::string &volume,
                     const std::string &inside) {
    if (inside.empty() || LunAt(snapshot.luns, VolumePrefix(volume) + inside) ||
        snapshot.files.count(inside))
        return false;
    const std::string prefix = inside + "/";
    const std::string lunPrefix = VolumePrefix(volume) + prefix;
    return std::any_of(snapshot.files.begin(), snapshot.files.end(),
                       [&](const auto &file) { return StartsWith(file.first, prefix); }) ||
           std::any_of(snapshot.luns.begin(), snapshot.luns.end(),
                       [&](const Lun &lun) { return StartsWith(lun.path, lunPrefix); });
}

bool RestoreFileFromSnapshot(const Snapshot &snapshot, const std::string &sourceVolume,
                             Volume &target, const std::string &inside, std::string &error) {
    if (!inside.empty() && RestoreFileOrLun(snapshot, sourceVolume, target, inside))
        return true;
    error = HoldsNothing(snapshot, inside);
    return false;
}

// An empty path replaces the whole volume. Otherwise a LUN at the path is tried first, then a
// file, then a directory.
bool RestoreFromSnapshot(const Snapshot &snapshot, const std::string &sourceVolume, Volume &target,
                         const std::string &inside, std::string &error) {
    if (inside.empty()) {
        target.files = snapshot.files;
        target.luns = LunsFor(snapshot.luns, sourceVolume, target);
        return true;
    }
    if (RestoreFileOrLun(snapshot, sourceVolume, target, inside) ||
        RestoreDirectory(snapshot, target, inside))
        return true;
    error = HoldsNothing(snapshot, inside);
    return false;
}

bool RestoreFromCopy(World &world, const std::string &copySystem, const std::string &copyVolume,
                     const std::string &copySnapshot, const std::string &system,
                     const std::string &path, bool wholeVolume, std::string &error) {
    // The name is tried as a system first and as a vserver only when that finds nothing, as for
    // the target below.
    Vserver *copyUnit = FindSystem(world, copySystem);
    if (!copyUnit)
        copyUnit = FindVserver(world, copySystem);
    Volume *copy = copyUnit ? FindVolume(*copyUnit, copyVolume) : nullptr;
    const Snapshot *snapshot = copy ? FindSnapshot(*copy, copySnapshot) : nullptr;
    if (!snapshot) {
        error =
            "Snapshot [" + copySnapshot + "] not found on [" + copySystem + ":" + copyVolume + "]";
        return false;
    }
    Vserver *unit = FindSystem(world, system);
    if (!unit)
        unit = FindVserver(world, system);
    if (unit) {
        for (Volume &volume : unit->volumes) {
            std::string inside;
            if (PathInsideVolume(*unit, volume, path, inside)) {
                // Copied so that the source stays apart from the volume being written, which may
                // be the one that holds the snapshot.
                const Snapshot source = *snapshot;
                // With wholeVolume the path only serves to find the volume; the part below it is
                // dropped.
                return RestoreFromSnapshot(source, copy->name, volume,
                                           wholeVolume ? std::string() : inside, error);
            }
        }
    }
    error = "Path [" + path + "] not found on [" + system + "]";
    return false;
}

} // namespace sim

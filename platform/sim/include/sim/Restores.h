// Restores of data from snapshots: a whole volume put back to one of its snapshots (the
// volume revert), and one file, LUN or directory put back from a snapshot of the same or of
// another volume (single-file restores, and the restores management servers run from a
// secondary copy).
//
// Paths name what lies in a volume the way the arrays do: "/vol/<volume>[/...]", in cluster
// mode also "/<vserver>/<volume>[/...]" or a path at or below the volume's junction path.
// Inside the volume a file is "/dir/file" (FileTree keys) and a LUN is found by its own path
// "/vol/<volume>/[<qtree>/]<name>".
//
// Choices where the arrays leave it open:
// - A volume revert restores the files and LUNs the snapshot holds; a LUN keeps the mappings
//   and serial number it has now when it still exists (the igroups are the vserver's, not the
//   volume's); a LUN the snapshot does not hold disappears. Every snapshot listed after the
//   one reverted to is deleted. The array refuses the revert (nothing changes) when a newer
//   snapshot is busy for a LUN clone or a volume clone, or is the base snapshot of a SnapMirror
//   or SnapVault relationship that is not broken off (held by it as owner, or named as its base
//   with the volume at either end), as ONTAP refuses a restore over newer relationship bases
//   unless forced. The library's call has no force flag: a base is moved to an older snapshot
//   (a vault's base transfer) or its mirror broken off first. A mirror broken off loses its
//   newer base with the rest and is re-established on a common snapshot (ResyncMirror,
//   Baselines.h).
// - A file restore copies the snapshot's version over the live one. A directory restore puts
//   the directory back as the snapshot holds it: its files come back and files made since go;
//   a directory the snapshot holds no file below is refused and the live one left alone.
//   Only the restores management servers run take directories: the array's single-file
//   restore (InPlaceFileRestoreFromSnap) takes files and LUNs and refuses a directory, as
//   ONTAP's does (IsDirectoryOnly).
//   A LUN restore copies the LUN's contents and size; the LUN goes offline until it is marked
//   online again (the host has to find it anew).
#pragma once
#include "sim/World.h"

#include <string>
#include <vector>

namespace sim {

// The part of path inside the volume ("" for the volume itself, else "/..."), when path lies
// on that volume of that vserver (or 7-mode filer unit); false otherwise.
bool PathInsideVolume(const Vserver &system, const Volume &volume, const std::string &path,
                      std::string &inside);

// The LUNs with the paths of sourceVolume ("/vol/<sourceVolume>/...") moved to targetVolume.
std::vector<Lun> LunsInto(const std::vector<Lun> &luns, const std::string &sourceVolume,
                          const std::string &targetVolume);

// A snapshot's LUNs (of sourceVolume) as target's: paths moved to target's volume, and the
// identity and mappings of the LUNs target has now kept.
std::vector<Lun> LunsFor(const std::vector<Lun> &fromSnapshot, const std::string &sourceVolume,
                         const Volume &target);

// The volume revert of volume (of system, a 7-mode filer unit or vserver). False with error
// when the snapshot does not exist, or a newer snapshot is busy for a clone or is a base of a
// relationship that is not broken off.
bool RevertVolume(const World &world, const Vserver &system, Volume &volume,
                  const std::string &snapshot, std::string &error);

// True when inside names neither a LUN nor a file of the snapshot (of a volume of that name)
// but a directory holding some files or LUNs: the array's single-file restore refuses it.
bool IsDirectoryOnly(const Snapshot &snapshot, const std::string &volume,
                     const std::string &inside);

// The single-file restore: the file or LUN at inside (never a directory, never the whole
// volume) of target put back from the snapshot, which belongs to a volume named sourceVolume.
// False with error, target untouched, when the snapshot holds no file or LUN there.
bool RestoreFileFromSnapshot(const Snapshot &snapshot, const std::string &sourceVolume,
                             Volume &target, const std::string &inside, std::string &error);

// Restores inside ("" the whole volume, else a file, a LUN or a directory of the volume) of
// target from the snapshot, which belongs to a volume named sourceVolume (target's own name
// for a snapshot of its own). False with error, target untouched, when the snapshot holds
// nothing at inside (a directory counts when the snapshot holds files below it).
bool RestoreFromSnapshot(const Snapshot &snapshot, const std::string &sourceVolume, Volume &target,
                         const std::string &inside, std::string &error);

// A path of a system (7-mode filer or vserver, by its own name or, for a vserver, an
// interface) put back from a snapshot of another volume, a secondary copy (the copy holds the
// source volume's files and LUNs under the same paths inside the volume). wholeVolume
// restores the volume that path lies on. False with error when a system, volume or snapshot
// is missing, or the snapshot holds nothing there.
bool RestoreFromCopy(World &world, const std::string &copySystem, const std::string &copyVolume,
                     const std::string &copySnapshot, const std::string &system,
                     const std::string &path, bool wholeVolume, std::string &error);

} // namespace sim

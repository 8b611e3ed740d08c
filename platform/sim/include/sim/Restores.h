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
//   one reverted to is deleted. A newer snapshot that a LUN clone or a volume clone keeps busy
//   makes the array refuse the revert (nothing changes); SnapMirror and SnapVault owners do
//   not: their base snapshots go with the rest, and such a relationship can no longer update
//   (HasCommonBase in Baselines.h).
// - A file restore copies the snapshot's version over the live one. A directory restore puts
//   the directory back as the snapshot holds it: its files come back and files made since go.
//   A LUN restore copies the LUN's contents and size; the LUN goes offline until it is marked
//   online again (the host has to find it anew).
#pragma once
#include "sim/World.h"

#include <string>

namespace sim {

// The part of path inside the volume ("" for the volume itself, else "/..."), when path lies
// on that volume of that vserver (or 7-mode filer unit); false otherwise.
bool PathInsideVolume(const Vserver &system, const Volume &volume, const std::string &path,
                      std::string &inside);

// The volume revert. False with error when the snapshot does not exist or a newer snapshot
// is busy for a clone.
bool RevertVolume(Volume &volume, const std::string &snapshot, std::string &error);

// Restores inside ("" the whole volume, else a file, a LUN or a directory of the volume) of
// target from the snapshot, which belongs to a volume named sourceVolume (target's own name
// for a snapshot of its own). False with error when the snapshot holds nothing at inside.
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

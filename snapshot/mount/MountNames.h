// Names of what a mount makes on the array: the volume clone, the CIFS share, the cluster-mode
// export policy and the LUN path inside a volume clone.
//
// None of these names is stored: the unmount and the persistent-mount step compute them again
// from the same inputs and find the objects by them. Every character rule, limit and order
// below is therefore part of the state of every mounted snapshot; changing one makes existing
// clones unfindable.
#pragma once
#include "host/KDSOHost.h"
#include "ontap/ManageONTAP.h"

#include <cstdint>
#include <string>

// ':' '\' '/' ' ' '-' '+' replaced by '_'; the length stays.
std::string GetNormalizedSnapName(const std::string &snapName);
// The older convention: the first 20 characters, then the same replacement.
std::string GetNormalizedSnapNameOld(const std::string &snapName);

// The volume clone's name for the item's snapshot (snapName already normalised): source
// volume, the clone id when above 0, the qtree part for LREP or file clones, the snapshot and
// "_KDclone"; non-alphanumerics become '_', the name keeps its last 202 (cluster) or 249
// (7-mode) characters, and a first character that is not a letter is replaced by 'S'.
void GetVolCloneName2(KDSO::SnapInfo *item, const std::string &sourcePath,
                      const std::string &volume, const std::string &snapName, std::string &name,
                      const std::string &suffix, bool isSnapVault, std::int32_t cloneId,
                      bool isCluster);

// The name under which an existing clone is found at unmount: the current name, or the name
// of the older 20-character convention when only that one exists on the array. False only
// for a cluster-mode source path without a vserver component; name is always set.
bool GetVolCloneName3(KDSO::SnapInfo *item, const std::string &sourcePath,
                      const std::string &volume, const std::string &snapName, std::string &name,
                      const std::string &suffix, bool isSnapVault, std::int32_t cloneId,
                      bool isCluster, ManageONTAP *ontap);

// Whether the array behind ontap holds a volume clone of that name for a snapshot of the
// source path (the volume text as GetVolCloneName3 looks it up).
bool VolumeCloneExists(ManageONTAP &ontap, const std::string &sourcePath, const std::string &name,
                       bool isCluster);

// The share name for a snapshot of the share "UNC-NT_<host>\<share>[\<sub>]": snapshot,
// share, sub-directory and number joined with '_' (one more '$' after a hidden share).
// False when the share path has no '\' after the host.
bool GetSnapShareName(const std::string &snapName, const std::string &sharePath,
                      std::int32_t number, std::string &shareName);

// Builders of the older convention, kept with the others though no mount uses them now.
// GetCloneName: snapshot + "_" + LUN path (one trailing '/' dropped) + "_" + the id text, with
// ':' '\' '/' ' ' and then every character but '_', letters and digits turned into '_', an
// "S" in front of a first character that is not a letter, cut to the first 250 characters.
void GetCloneName(const std::string &cloneIdText, const std::string &snapName,
                  const std::string &lunPath, std::string &name);
// GetVolCloneName: volume + "_" + the qtree path with '/' turned into '_' and followed by "_"
// (nothing for an empty qtree path) + snapshot + "_KDclone", with no limit.
void GetVolCloneName(const std::string &volume, const std::string &snapName,
                     const std::string &qtreePath, std::string &name);

// "/vol/" + volume + the LUN path from its third '/' on; "" for fewer than three '/'.
std::string ReplaceVolumeNameInFSPath(const std::string &lunPath, const std::string &volume);

// "KDExport_" + the clone volume name; false (the name still set) above 256 characters.
bool GetNormalizedExportPolicyNameCMODE(const std::string &cloneVolume, std::string &policy);

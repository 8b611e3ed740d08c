// Names and paths of LUN clones.
//
// A LUN clone's name is never stored: snapshot creation, mount, unmount, deletion and the
// identification of mounted clones compute it again from the snapshot name, the source LUN
// path and the clone id, and find the clone by it. Every character rule here is therefore
// part of the state of every mounted snapshot; changing one makes existing clones unfindable.
#pragma once
#include "kd/KdTypes.h"

#include <string>

// The clone's name (the last element of its path): the snapshot name with ':', '\', '/',
// ' ' and '+' replaced by '_', then '_', then the LUN path without one trailing '/' and with
// ':', '\', '/' and ' ' replaced by '_' ('+' kept), then '_' and the clone id in decimal.
// Always true.
bool GetLunCloneName(const std::string &snapName, const std::string &lunPath, int cloneId,
                     std::string &cloneName);

// The clone's path: the base path up to and including its last '/', followed by the clone
// name. With inSubDirectory the clone goes to the sibling directory instead: the base path
// up to (not including) its last '/', then "_KDclone/" and the clone name. A base path
// without '/' logs "Error:Unable to determine base path." and gives an empty path.
void GetClonePath(KDUint64 jobId, const std::string &basePath, const std::string &cloneName,
                  std::string &clonePath, bool inSubDirectory = false);

// The deletion of a LUN clone a mount made from a snapshot, shared by the unmount and by a
// failed mount that takes back what it made.
#pragma once
#include "host/KDSOHost.h"
#include "ontap/ManageONTAP.h"

#include <string>

// Deletes the LUN clone at path in volume, made from snapName: a clone made from a file with
// UncloneLunFromAFileUsingSnap, any other with UncloneLunFromSnap, so that the array checks it
// is a clone of that snapshot. 1 when deleted; else the connection's last error says why.
int DeleteLunCloneOfSnap(ManageONTAP &ontap, const std::string &volume, const std::string &snapName,
                         const std::string &path, bool fromFile, KDSO::SnapInfo *item,
                         const char *tag);

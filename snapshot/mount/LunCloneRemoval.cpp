/*
 * Picks the unclone call by fromFile and returns its result unchanged; item and tag serve only the
 * log line of the file case.
 */
#include "snapshot/mount/LunCloneRemoval.h"

int DeleteLunCloneOfSnap(ManageONTAP &ontap, const std::string &volume, const std::string &snapName,
                         const std::string &path, bool fromFile, KDSO::SnapInfo *item,
                         const char *tag) {
    if (!fromFile)
        return ontap.UncloneLunFromSnap(volume, snapName, path);
    item->LogMessage(1, tag, "%s", "This is lrep cmode trying unclone from a file");
    return ontap.UncloneLunFromAFileUsingSnap(volume, snapName, path, "Data");
}

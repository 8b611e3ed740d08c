#include "snapshot/delete/DfmDeleteTarget.h"

#include "snapshot/delete/DeleteSnaps.h"

namespace {

bool Named(const SnapshotPlace &place) {
    return !place.volume.empty() && !place.snapName.empty();
}

} // namespace

SnapshotPlace ChooseDfmTarget(KDSO::SnapInfo *item, const DfmItemLocation &where) {
    const bool onSecondary = Named(where.secondary);
    if (!onSecondary && !Named(where.primary))
        return SnapshotPlace();
    const SnapshotPlace &place = onSecondary ? where.secondary : where.primary;
    if (onSecondary)
        item->LogMessage(1, kDeleteTag,
                         "DFM SnapShot on secondary copy. Secondary volume name [%s] Secondary "
                         "snap name [%s] Secondary filer name [%s]",
                         place.volume.c_str(), place.snapName.c_str(),
                         place.creds.sArrayName.c_str());
    else
        item->LogMessage(1, kDeleteTag,
                         "DFM SnapShot on primary copy. Primary volume name [%s] Primary snap "
                         "name [%s] Primary file name [%s]",
                         place.volume.c_str(), place.snapName.c_str(),
                         place.creds.sArrayName.c_str());
    return place;
}

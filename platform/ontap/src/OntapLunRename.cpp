// ManageONTAP: moving a LUN to another path of its volume.
#include "OntapCall.h"

#include "sim/Find.h"

namespace {

struct FoundLun {
    sim::Volume *volume = nullptr;
    sim::Lun *lun = nullptr;
};

// The first vserver that has the LUN ends the search. A vserver with the volume but not the LUN
// leaves its volume in the result while the search goes on, so LunRename can tell a missing volume
// from a missing LUN.
FoundLun FindLunIn(const std::vector<sim::Vserver *> &scope, const std::string &path) {
    FoundLun found;
    for (sim::Vserver *vserver : scope) {
        sim::Volume *volume = sim::FindVolume(*vserver, sim::VolumeOfLunPath(path));
        if (!volume)
            continue;
        found.volume = volume;
        found.lun = sim::FindLun(*vserver, path);
        if (found.lun)
            break;
    }
    return found;
}

// Snapshots that a LUN clone keeps busy name the clone by its path.
void RenameOwner(sim::Volume &volume, const std::string &from, const std::string &to) {
    // UncloneLunFromSnap finds the owner entry by the clone's current path, so an entry left under
    // the old path would stay on the snapshot after the clone is removed. Owners of other kinds
    // keep their names even when they equal the path.
    for (sim::Snapshot &snapshot : volume.snapshots)
        for (sim::SnapshotOwner &owner : snapshot.owners)
            if (owner.kind == sim::SnapshotOwnerKind::LunClone && owner.name == from)
                owner.name = to;
}

} // namespace

int ManageONTAP::LunRename(const std::string &from, const std::string &to) {
    ontap_detail::OntapCall call(*this, "LunRename", {from, to});
    if (!call.Start())
        return 0;
    const FoundLun source = FindLunIn(call.Scope(), from);
    if (!source.volume)
        return call.Fail(MO_ERR_NO_VOLUME, "The volume of LUN [" + from + "] does not exist");
    if (!source.lun)
        return call.Fail(MO_ERR_NOT_FOUND, "LUN [" + from + "] does not exist");
    if (sim::VolumeOfLunPath(to) != source.volume->name)
        return call.Fail(MO_ERR_INVALID_ARGUMENT,
                         "LUN [" + from + "] can only move within volume [" + source.volume->name +
                             "], not to [" + to + "]");
    if (source.volume->type != sim::VolumeType::ReadWrite)
        return call.Fail(MO_ERR_VOLUME_READ_ONLY,
                         "Volume [" + source.volume->name + "] is read-only");
    // The source LUN is in this list too, so a rename to its own path is refused as well.
    for (const sim::Lun &lun : source.volume->luns)
        if (lun.path == to)
            return call.Fail(MO_ERR_INVALID_ARGUMENT, "LUN [" + to + "] already exists");
    // The LUN is changed in place, so its serial, uuid and mappings carry over to the new path.
    source.lun->path = to;
    RenameOwner(*source.volume, from, to);
    return call.Succeed();
}

// ManageONTAP: a volume put back to a snapshot, one file or LUN restored in place,
// and the LUN state the host needs afterwards.
#include "OntapCall.h"
#include "OntapVolumeNames.h"

#include "sim/Find.h"
#include "sim/Restores.h"

namespace {

// Why the volume cannot be changed (MO_ERR_NONE: it can).
int Refusal(const sim::Volume &volume, std::string &text) {
    // State is checked before type, so a volume that is both offline and read-only is reported as
    // offline. The text is written only on refusal.
    if (volume.state != sim::VolumeState::Online) {
        text = "Volume [" + volume.name + "] is not online";
        return MO_ERR_VOLUME_OFFLINE;
    }
    if (volume.type != sim::VolumeType::ReadWrite) {
        text = "Volume [" + volume.name + "] is read-only";
        return MO_ERR_VOLUME_READ_ONLY;
    }
    return MO_ERR_NONE;
}

// The LUN at path among the volumes the call sees; fails the call with 16 when none.
sim::Lun *RequireLun(ontap_detail::OntapCall &call, const std::string &path) {
    // Vservers are searched in scope order and the first one holding the path wins.
    for (sim::Vserver *vserver : call.Scope())
        if (sim::Lun *lun = sim::FindLun(*vserver, path))
            return lun;
    call.Fail(MO_ERR_NOT_FOUND, "LUN [" + path + "] does not exist on [" + call.Array().name + "]");
    return nullptr;
}

} // namespace

int ManageONTAP::InPlaceVolumeRestoreFromSnap(const std::string &volume,
                                              const std::string &snapName, bool allowRootVolume) {
    ontap_detail::OntapCall call(*this, "InPlaceVolumeRestoreFromSnap", {volume, snapName});
    const ontap_detail::NamedVolume named = ontap_detail::StartOnNamedVolumeOfVserver(call, volume);
    sim::Volume *found = named.volume;
    // A null volume means there is nothing to revert, so the method ends before any check
    // dereferences it.
    if (!found)
        return 0;
    std::string text;
    const int refusal = Refusal(*found, text);
    if (refusal != MO_ERR_NONE)
        return call.Fail(refusal, text);
    // The snapshot is looked up before the root rule, so a wrong name on a root volume is reported
    // as not found, not as a forbidden revert.
    if (!sim::FindSnapshot(*found, snapName))
        return call.Fail(MO_ERR_NOT_FOUND, "Snapshot [" + snapName +
                                               "] does not exist on volume [" + found->name + "]");
    // A root volume is reverted only when the caller explicitly allows it.
    if (found->root && !allowRootVolume)
        return call.Fail(MO_ERR_INVALID_ARGUMENT,
                         "Volume [" + found->name + "] is a root volume and may not be reverted");
    // Refusal left the text empty when it accepted the volume, so what is reported here comes from
    // RevertVolume.
    if (!sim::RevertVolume(call.World(), *named.vserver, *found, snapName, text))
        return call.Fail(MO_ERR_SNAPSHOT_BUSY, text);
    return call.Succeed();
}

int ManageONTAP::InPlaceFileRestoreFromSnap(const std::string &path, const std::string &snapName,
                                            bool /*waitForSplit*/,
                                            const std::string & /*reserved*/) {
    ontap_detail::OntapCall call(*this, "InPlaceFileRestoreFromSnap", {path, snapName});
    if (!call.Start())
        return 0;
    const ontap_detail::NamedVolume named = ontap_detail::FindNamedVolume(call, path);
    std::string inside;
    // The order matters: the volume is tested for null before PathInsideVolume dereferences it,
    // and inside is read only after that call has filled it. An empty inside means the path stops
    // at the volume itself, which is no file to restore.
    if (!named.volume || !sim::PathInsideVolume(*named.vserver, *named.volume, path, inside) ||
        inside.empty())
        return call.Fail(MO_ERR_NOT_FOUND,
                         "Path [" + path + "] names no file on [" + call.Array().name + "]");
    std::string text;
    // The volume is the one being written to, so it must be online and writable before the
    // snapshot is even looked up.
    const int refusal = Refusal(*named.volume, text);
    if (refusal != MO_ERR_NONE)
        return call.Fail(refusal, text);
    const sim::Snapshot *snapshot = sim::FindSnapshot(*named.volume, snapName);
    if (!snapshot)
        return call.Fail(MO_ERR_NOT_FOUND, "Snapshot [" + snapName +
                                               "] does not exist on volume [" + named.volume->name +
                                               "]");
    // Directories are turned away before the restore, so the caller gets an invalid argument
    // rather than the not-found error a failed restore gives.
    if (sim::IsDirectoryOnly(*snapshot, named.volume->name, inside))
        return call.Fail(MO_ERR_INVALID_ARGUMENT,
                         "Path [" + path + "] is a directory in snapshot [" + snapName +
                             "]; only files and LUNs can be restored from a snapshot");
    // The snapshot is copied: the restore changes the volume it belongs to.
    const sim::Snapshot source = *snapshot;
    // The same volume supplies the name the snapshot was taken under and receives the restored
    // file.
    if (!sim::RestoreFileFromSnapshot(source, named.volume->name, *named.volume, inside, text))
        return call.Fail(MO_ERR_NOT_FOUND, text);
    return call.Succeed();
}

int ManageONTAP::MarkLunOnline(const std::string &path, bool &wasOnline) {
    ontap_detail::OntapCall call(*this, "MarkLunOnline", {path});
    if (!call.Start())
        return 0;
    sim::Lun *lun = RequireLun(call, path);
    if (!lun)
        return 0;
    // The old state has to be read before the next line overwrites it. A LUN already online still
    // succeeds, with wasOnline true; when no LUN is found, wasOnline is left untouched.
    wasOnline = lun->online;
    lun->online = true;
    return call.Succeed();
}

// ManageONTAP: the LUNs of a mount: listing them, cloning a LUN inside a volume clone,
// serial numbers, and removing a LUN or its mappings.
#include "OntapCall.h"
#include "OntapVolumeNames.h"

#include "sim/Find.h"
#include "sim/Ids.h"

#include <algorithm>

namespace {

// The LUN at path among the vservers the call sees, with its vserver; fails with 16 when none.
sim::Lun *RequireLun(ontap_detail::OntapCall &call, const std::string &path,
                     sim::Vserver **vserver = nullptr) {
    // The first vserver with a LUN at the path wins. The failure is recorded here, so callers just
    // return 0 on null; the vserver argument is then left as it was.
    for (sim::Vserver *each : call.Scope())
        if (sim::Lun *lun = sim::FindLun(*each, path)) {
            if (vserver)
                *vserver = each;
            return lun;
        }
    call.Fail(MO_ERR_NOT_FOUND, "LUN [" + path + "] does not exist");
    return nullptr;
}

// A mapped LUN of the vserver other than lun that has the serial, or null.
const sim::Lun *MappedLunWithSerial(const sim::Vserver &vserver, const sim::Lun &lun,
                                    const std::string &serial) {
    // LUNs are told apart by address, so lun itself does not count. Unmapped LUNs are passed over,
    // which means that two LUNs may carry the same serial as long as the other one is not mapped.
    for (const sim::Volume &volume : vserver.volumes)
        for (const sim::Lun &other : volume.luns)
            if (&other != &lun && other.serial == serial && !other.mappings.empty())
                return &other;
    return nullptr;
}

// A LUN of the vserver that claims the next serial set (World::serialClaims) takes it first.
void TakeSerialClaim(sim::World &world, sim::Vserver &vserver, const sim::Lun &lun,
                     const std::string &serial) {
    auto &claims = world.serialClaims;
    // Claims are tried in order. One whose LUN is not on this vserver, or is the very LUN being
    // set, is skipped and stays for a later call.
    for (auto claim = claims.begin(); claim != claims.end(); ++claim) {
        sim::Lun *claimant = sim::FindLun(vserver, *claim);
        if (!claimant || claimant == &lun)
            continue;
        claimant->serial = serial;
        // At most one claim is used up per call. The return must follow the erase, because claim
        // is no longer a valid iterator afterwards.
        claims.erase(claim);
        return;
    }
}

bool PrintableSerial(const std::string &serial) {
    // The length must be exactly 12. The bounds exclude the space, control characters and DEL;
    // bytes above 0x7f fail one of the two tests whether char is signed or not.
    return serial.size() == 12 &&
           std::all_of(serial.begin(), serial.end(), [](char c) { return c > ' ' && c < 0x7f; });
}

} // namespace

int ManageONTAP::CloneLunFromSnap2(const std::string &volume, const std::string &snapName,
                                   const std::string &lunPath, const std::string &clonePath,
                                   std::int64_t createTime, bool &existed, bool flag) {
    (void)flag;
    ontap_detail::OntapCall call(*this, "CloneLunFromSnap2",
                                 {volume, snapName, lunPath, clonePath});
    sim::Volume *found = ontap_detail::StartOnNamedVolume(call, volume);
    if (!found)
        return 0;
    // Comes before the other checks so that a repeated call succeeds even when the volume has gone
    // offline or the snapshot no longer exists. The caller learns from existed that no new clone
    // was made; the LUN already there is not compared with the requested source.
    existed = std::any_of(found->luns.begin(), found->luns.end(),
                          [&](const sim::Lun &lun) { return lun.path == clonePath; });
    if (existed)
        return call.Succeed();
    if (found->state != sim::VolumeState::Online)
        return call.Fail(MO_ERR_VOLUME_OFFLINE, "Volume [" + found->name + "] is not online");
    if (sim::VolumeOfLunPath(clonePath) != found->name)
        return call.Fail(MO_ERR_INVALID_ARGUMENT,
                         "Clone path [" + clonePath + "] is not in volume [" + found->name + "]");
    sim::Snapshot *snapshot = sim::FindSnapshot(*found, snapName);
    // A createTime of 0 accepts the snapshot by name alone. Any other value must match, which
    // catches a snapshot that was deleted and made again under the same name.
    if (!snapshot || (createTime != 0 && snapshot->createTime != createTime))
        return call.Fail(MO_ERR_NOT_FOUND, "Snapshot [" + snapName +
                                               "] of that time does not "
                                               "exist on volume [" +
                                               found->name + "]");
    // The source is the LUN as the snapshot recorded it, so the clone can be made even if the
    // active LUN has since been removed or resized.
    const auto source = std::find_if(snapshot->luns.begin(), snapshot->luns.end(),
                                     [&](const sim::Lun &lun) { return lun.path == lunPath; });
    if (source == snapshot->luns.end())
        return call.Fail(MO_ERR_NOT_FOUND, "LUN [" + lunPath + "] does not exist");
    // The copy starts with the source's size, OS type and other fields. Serial and uuid are then
    // made new and the mappings dropped, as the clone would otherwise pass for its source and
    // appear to the same initiators.
    sim::Lun clone = *source;
    clone.path = clonePath;
    clone.serial = sim::NewSerial(call.World());
    clone.uuid = sim::NewUuid(call.World());
    clone.mappings.clear();
    clone.online = true;
    clone.cloneParent = lunPath;
    clone.backingSnapshot = snapName;
    // Marks the snapshot as held by this clone. LunRename keeps the name in step with the clone's
    // path, and UncloneLunFromSnap removes the entry with the clone.
    snapshot->owners.push_back(sim::SnapshotOwner{sim::SnapshotOwnerKind::LunClone, clonePath});
    found->luns.push_back(clone);
    return call.Succeed();
}

int ManageONTAP::LunSetSerialNumber(const std::string &lunPath, const std::string &serial) {
    ontap_detail::OntapCall call(*this, "LunSetSerialNumber", {lunPath});
    if (!call.Start())
        return 0;
    sim::Vserver *vserver = nullptr;
    sim::Lun *lun = RequireLun(call, lunPath, &vserver);
    if (!lun)
        return 0;
    if (!PrintableSerial(serial))
        return call.Fail(MO_ERR_INVALID_ARGUMENT, "Invalid serial number [" + serial + "]");
    // Must run before the check below, which then sees the claimant with its new serial. If the
    // claimant is mapped, this call fails with MO_ERR_NAME_IN_USE; if not, both LUNs end up with
    // the serial. The claim stays used up even when the call fails.
    TakeSerialClaim(call.World(), *vserver, *lun, serial);
    if (const sim::Lun *other = MappedLunWithSerial(*vserver, *lun, serial))
        return call.Fail(MO_ERR_NAME_IN_USE, "Serial number [" + serial +
                                                 "] is in use by mapped LUN [" + other->path + "]");
    lun->serial = serial;
    return call.Succeed();
}

int ManageONTAP::GetLunSerialNumber(const std::string &lunPath, std::string &serial) {
    ontap_detail::OntapCall call(*this, "GetLunSerialNumber", {lunPath});
    if (!call.Start())
        return 0;
    // On failure the caller's serial string is left untouched.
    const sim::Lun *lun = RequireLun(call, lunPath);
    if (!lun)
        return 0;
    serial = lun->serial;
    return call.Succeed();
}

int ManageONTAP::UnAssignLunFromAllInitiators(const std::string &lunPath) {
    ontap_detail::OntapCall call(*this, "UnAssignLunFromAllInitiators", {lunPath});
    if (!call.Start())
        return 0;
    sim::Lun *lun = RequireLun(call, lunPath);
    if (!lun)
        return 0;
    // Clearing a LUN that has no mappings succeeds as well. Afterwards UncloneLunFromSnap no
    // longer refuses the LUN as mapped, and its serial no longer blocks another LUN.
    lun->mappings.clear();
    return call.Succeed();
}

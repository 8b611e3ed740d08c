// ManageONTAP: the LUNs of a mount: listing them, cloning a LUN inside a volume clone,
// serial numbers, and removing a LUN or its mappings.
#include "OntapCall.h"
#include "OntapVolumeNames.h"

#include "sim/Find.h"
#include "sim/Ids.h"

#include <algorithm>

namespace {

LunInfo_t DescribeLun(const sim::Lun &lun) {
    LunInfo_t info;
    info.sPath = lun.path;
    info.bOnline = lun.online;
    info.llSize = lun.sizeBytes;
    info.llUsedSize = lun.usedBytes;
    info.sCloneParent = lun.cloneParent;
    info.sBackingSnapName = lun.backingSnapshot;
    return info;
}

// The LUN at path among the vservers the call sees, with its vserver; fails with 16 when none.
sim::Lun *RequireLun(ontap_detail::OntapCall &call, const std::string &path,
                     sim::Vserver **vserver = nullptr) {
    for (sim::Vserver *each : call.Scope())
        if (sim::Lun *lun = sim::FindLun(*each, path)) {
            if (vserver)
                *vserver = each;
            return lun;
        }
    call.Fail(MO_ERR_NOT_FOUND, "LUN [" + path + "] does not exist");
    return nullptr;
}

bool PrintableSerial(const std::string &serial) {
    return serial.size() == 12 &&
           std::all_of(serial.begin(), serial.end(), [](char c) { return c > ' ' && c < 0x7f; });
}

void ReleaseBackingSnapshot(sim::Vserver &vserver, const sim::Lun &lun) {
    if (lun.backingSnapshot.empty())
        return;
    sim::Volume *volume = sim::FindVolume(vserver, sim::VolumeOfLunPath(lun.path));
    sim::Snapshot *snapshot = volume ? sim::FindSnapshot(*volume, lun.backingSnapshot) : nullptr;
    if (!snapshot)
        return;
    snapshot->owners.erase(std::remove_if(snapshot->owners.begin(), snapshot->owners.end(),
                                          [&](const sim::SnapshotOwner &owner) {
                                              return owner.kind ==
                                                         sim::SnapshotOwnerKind::LunClone &&
                                                     owner.name == lun.path;
                                          }),
                           snapshot->owners.end());
}

} // namespace

int ManageONTAP::GetLunsInfo(std::vector<LunInfo_t> &luns, const std::string &lunPath,
                             const std::string &volume) {
    ontap_detail::OntapCall call(*this, "GetLunsInfo", {lunPath, volume});
    if (!call.Start())
        return 0;
    if (!lunPath.empty()) {
        const sim::Lun *lun = RequireLun(call, lunPath);
        if (!lun)
            return 0;
        luns.assign(1, DescribeLun(*lun));
        return call.Succeed();
    }
    const sim::Volume *found = ontap_detail::RequireNamedVolume(call, volume);
    if (!found)
        return 0;
    luns.clear();
    for (const sim::Lun &lun : found->luns)
        luns.push_back(DescribeLun(lun));
    return call.Succeed();
}

int ManageONTAP::UncloneLunFromSnap(const std::string &volume, const std::string &snapName,
                                    const std::string &lunPath) {
    ontap_detail::OntapCall call(*this, "UncloneLunFromSnap", {volume, snapName, lunPath});
    if (!call.Start())
        return 0;
    sim::Vserver *vserver = nullptr;
    const sim::Lun *lun = RequireLun(call, lunPath, &vserver);
    if (!lun)
        return 0;
    if (!lun->mappings.empty())
        return call.Fail(MO_ERR_INVALID_ARGUMENT, "LUN [" + lunPath + "] is mapped");
    sim::Volume *holder = sim::FindVolume(*vserver, sim::VolumeOfLunPath(lunPath));
    const sim::Lun gone = *lun;
    holder->luns.erase(std::remove_if(holder->luns.begin(), holder->luns.end(),
                                      [&](const sim::Lun &each) { return each.path == lunPath; }),
                       holder->luns.end());
    ReleaseBackingSnapshot(*vserver, gone);
    return call.Succeed();
}

int ManageONTAP::CloneLunFromSnap2(const std::string &volume, const std::string &snapName,
                                   const std::string &lunPath, const std::string &clonePath,
                                   std::int64_t createTime, bool &existed, bool flag) {
    (void)flag;
    ontap_detail::OntapCall call(*this, "CloneLunFromSnap2",
                                 {volume, snapName, lunPath, clonePath});
    sim::Volume *found = ontap_detail::StartOnNamedVolume(call, volume);
    if (!found)
        return 0;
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
    if (!snapshot || (createTime != 0 && snapshot->createTime != createTime))
        return call.Fail(MO_ERR_NOT_FOUND, "Snapshot [" + snapName +
                                               "] of that time does not "
                                               "exist on volume [" +
                                               found->name + "]");
    const auto source = std::find_if(snapshot->luns.begin(), snapshot->luns.end(),
                                     [&](const sim::Lun &lun) { return lun.path == lunPath; });
    if (source == snapshot->luns.end())
        return call.Fail(MO_ERR_NOT_FOUND, "LUN [" + lunPath + "] does not exist");
    sim::Lun clone = *source;
    clone.path = clonePath;
    clone.serial = sim::NewSerial(call.World());
    clone.uuid = sim::NewUuid(call.World());
    clone.mappings.clear();
    clone.online = true;
    clone.cloneParent = lunPath;
    clone.backingSnapshot = snapName;
    snapshot->owners.push_back(sim::SnapshotOwner{sim::SnapshotOwnerKind::LunClone, clonePath});
    found->luns.push_back(clone);
    return call.Succeed();
}

int ManageONTAP::LunSetSerialNumber(const std::string &lunPath, const std::string &serial) {
    ontap_detail::OntapCall call(*this, "LunSetSerialNumber", {lunPath});
    if (!call.Start())
        return 0;
    sim::Lun *lun = RequireLun(call, lunPath);
    if (!lun)
        return 0;
    if (!PrintableSerial(serial))
        return call.Fail(MO_ERR_INVALID_ARGUMENT, "Invalid serial number [" + serial + "]");
    lun->serial = serial;
    return call.Succeed();
}

int ManageONTAP::GetLunSerialNumber(const std::string &lunPath, std::string &serial) {
    ontap_detail::OntapCall call(*this, "GetLunSerialNumber", {lunPath});
    if (!call.Start())
        return 0;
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
    lun->mappings.clear();
    return call.Succeed();
}

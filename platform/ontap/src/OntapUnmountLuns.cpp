// ManageONTAP: what only the unmount and the mapped test need of LUNs: the mapping to one
// group removed, file-cloned LUNs deleted (a call of its own), the LUNs a snapshot holds and the
// groups a LUN is mapped to.
#include "OntapCall.h"
#include "OntapLunCloneRemoval.h"
#include "OntapVolumeNames.h"

#include "sim/Find.h"

#include <algorithm>

namespace {

// Tries the vservers in scope order and stops at the first that has the path. The LUN comes back
// through lun; it and the returned vserver are either both set or both null, so callers need to
// test only one.
sim::Vserver *VserverOfLun(const ontap_detail::OntapCall &call, const std::string &lunPath,
                           sim::Lun *&lun) {
    for (sim::Vserver *vserver : call.Scope())
        if ((lun = sim::FindLun(*vserver, lunPath)) != nullptr)
            return vserver;
    lun = nullptr;
    return nullptr;
}

} // namespace

int ManageONTAP::UncloneLunFromAFileUsingSnap(const std::string &volume,
                                              const std::string &snapName,
                                              const std::string &lunPath, const std::string &kind) {
    (void)kind;
    ontap_detail::OntapCall call(*this, "UncloneLunFromAFileUsingSnap",
                                 {volume, snapName, lunPath});
    sim::Volume *found = ontap_detail::StartOnNamedVolume(call, volume);
    return found ? ontap_detail::RemoveLunClone(call, *found, snapName, lunPath) : 0;
}

int ManageONTAP::GetLunsForSnapShot(const std::string &snapName, const std::string &volume,
                                    bool &found, std::vector<std::string> &lunPaths) {
    // Cleared before the call starts, so every early return below leaves it false.
    found = false;
    ontap_detail::OntapCall call(*this, "GetLunsForSnapShot", {volume, snapName});
    sim::Volume *named = ontap_detail::StartOnNamedVolume(call, volume);
    if (!named)
        return 0;
    const sim::Snapshot *snapshot = sim::FindSnapshot(*named, snapName);
    if (!snapshot)
        return call.Fail(MO_ERR_NOT_FOUND, "Snapshot [" + snapName + "] does not exist");
    // The caller's list is emptied only once the snapshot is known to exist. The paths come from
    // the LUNs recorded in the snapshot, which can differ from those now on the volume.
    lunPaths.clear();
    for (const sim::Lun &lun : snapshot->luns)
        lunPaths.push_back(lun.path);
    // Means that the snapshot was found; it is true even when the snapshot holds no LUNs.
    found = true;
    return call.Succeed();
}

int ManageONTAP::IsLunAssignedToInitiator(const std::string &lunPath,
                                          const std::vector<std::string> &initiators,
                                          bool &assigned, std::vector<std::string> &groups) {
    assigned = false;
    ontap_detail::OntapCall call(*this, "IsLunAssignedToInitiator", {lunPath});
    if (!call.Start())
        return 0;
    sim::Lun *lun = nullptr;
    sim::Vserver *vserver = VserverOfLun(call, lunPath, lun);
    if (!vserver)
        return call.Fail(MO_ERR_NOT_FOUND, "LUN [" + lunPath + "] does not exist");
    groups.clear();
    // All mapped groups are listed, whether or not they hold one of the initiators. With mappings
    // to g1 and g2 and the initiator only in g2, groups is g1, g2 and assigned is true.
    for (const sim::LunMapping &mapping : lun->mappings) {
        groups.push_back(mapping.igroup);
        const sim::Igroup *group = sim::FindIgroup(*vserver, mapping.igroup);
        // A mapping whose group the vserver does not have stays in the list but cannot make
        // assigned true.
        if (!group)
            continue;
        for (const std::string &initiator : initiators)
            if (std::any_of(
                    group->initiators.begin(), group->initiators.end(),
                    [&](const std::string &each) { return sim::SameName(each, initiator); }))
                assigned = true;
    }
    return call.Succeed();
}

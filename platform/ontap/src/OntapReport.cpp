// ManageONTAP: what reports read of an array: the interface type, LUNs and the cluster-mode
// replication relationships.
#include "OntapCall.h"
#include "OntapRelationshipRecord.h"
#include "OntapVolumeNames.h"

#include "sim/Find.h"

namespace {

// Answers read-only questions about an array: what kind of interface the connection reaches, which
// LUNs it sees and which replication relationships touch it. Each method starts an OntapCall and
// reads through its scope or its world, and DescribeLun gives the LUN listings one record layout.
// The two list methods gather into a local vector and assign it at the end, so a failed call
// leaves the caller's list unchanged.
LunInfo_t DescribeLun(const sim::Lun &lun) {
    LunInfo_t info;
    info.sPath = lun.path;
    info.llSize = lun.sizeBytes;
    info.llUsedSize = lun.usedBytes;
    info.bOnline = lun.online;
    info.sText1 = lun.serial;
    info.sText2 = lun.osType;
    info.sText3 = lun.comment;
    info.sCloneParent = lun.cloneParent;
    info.sBackingSnapName = lun.backingSnapshot;
    return info;
}

} // namespace

int ManageONTAP::GetInterfaceType(MOInterfaceType &type) {
    ontap_detail::OntapCall call(*this, "GetInterfaceType");
    if (!call.Start())
        return 0;
    // The mode is tested first, so a 7-mode array is a filer whether or not the call has a
    // vserver; only otherwise does the vserver tell a vserver interface from a cluster one.
    if (call.Array().mode == sim::Mode::SevenMode)
        type = MO_INTERFACE_FILER;
    else
        type = call.Vserver() ? MO_INTERFACE_VSERVER : MO_INTERFACE_CLUSTER;
    return call.Succeed();
}

int ManageONTAP::GetLunsInfo(std::vector<LunInfo_t> &luns, const std::string &lunPath,
                             const std::string &volume) {
    ontap_detail::OntapCall call(*this, "GetLunsInfo", {lunPath, volume});
    if (!call.Start())
        return 0;
    std::vector<LunInfo_t> listed;
    // The arguments are ranked: a LUN path makes the volume irrelevant, a volume is used only
    // without a path, and with neither the whole scope is listed.
    if (!lunPath.empty()) {
        for (sim::Vserver *vserver : call.Scope())
            if (const sim::Lun *lun = sim::FindLun(*vserver, lunPath))
                listed.push_back(DescribeLun(*lun));
        // Only a path that matches nothing is an error; a volume or scope without LUNs succeeds
        // with an empty list.
        if (listed.empty())
            return call.Fail(MO_ERR_NOT_FOUND, "LUN [" + lunPath + "] not found");
    } else if (!volume.empty()) {
        const sim::Volume *named = ontap_detail::RequireNamedVolume(call, volume);
        if (!named)
            return 0;
        for (const sim::Lun &lun : named->luns)
            listed.push_back(DescribeLun(lun));
    } else {
        for (const sim::Vserver *vserver : call.Scope())
            for (const sim::Volume &each : vserver->volumes)
                for (const sim::Lun &lun : each.luns)
                    listed.push_back(DescribeLun(lun));
    }
    luns = listed;
    return call.Succeed();
}

int ManageONTAP::GetVaultMirrorRelationsInfoCMODE(
    std::vector<SVSMRelationshipInfo> &relationships) {
    ontap_detail::OntapCall call(*this, "GetVaultMirrorRelationsInfoCMODE");
    if (!call.Start())
        return 0;
    if (call.Array().mode != sim::Mode::Cluster)
        return call.Fail(MO_ERR_NOT_SUPPORTED, "A 7-mode filer lists relationships by path");
    std::vector<SVSMRelationshipInfo> listed;
    // One visible end is enough, so relationships leaving or entering the scope are both listed.
    // The two paths differ in form: source "svm1:vol1", destination "/svm2/vol2".
    for (const sim::Relationship &relationship : call.World().relationships)
        if (ontap_detail::SeesSystem(call, relationship.source.system) ||
            ontap_detail::SeesSystem(call, relationship.destination.system))
            listed.push_back(ontap_detail::DescribeRelationship(
                relationship, relationship.source.system + ":" + relationship.source.volume,
                "/" + relationship.destination.system + "/" + relationship.destination.volume));
    relationships = listed;
    return call.Succeed();
}

// ManageONTAP: what reports read of an array: the interface type, LUNs, replication
// relationships, and unmounting volumes from the namespace.
#include "OntapCall.h"
#include "OntapVolumeNames.h"

#include "sim/Find.h"

namespace {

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

std::string SevenModePath(const sim::Endpoint &end) {
    return "/vol/" + end.volume + (end.qtree.empty() ? "" : "/" + end.qtree);
}

SVSMRelationshipInfo DescribeRelationship(const sim::Relationship &relationship, bool cluster) {
    SVSMRelationshipInfo info;
    const sim::Endpoint &src = relationship.source;
    const sim::Endpoint &dst = relationship.destination;
    info.sSrcFiler = src.system;
    info.sSrcVolume = src.volume;
    info.sDstFiler = dst.system;
    info.sDstVolume = dst.volume;
    info.sSrcPath = cluster ? src.system + ":" + src.volume : SevenModePath(src);
    info.sDstPath = cluster ? "/" + dst.system + "/" + dst.volume : SevenModePath(dst);
    info.eRelationshipType = static_cast<eRelationshipType>(relationship.type);
    info.sMirrorState = relationship.mirrorState;
    info.sRelationshipStatus = relationship.status;
    info.sBaseSnapshot = relationship.baseSnapshot;
    info.sRelationshipId = relationship.id;
    info.bIsConstituent = relationship.constituent;
    return info;
}

bool Sees(const ontap_detail::OntapCall &call, const std::string &system) {
    for (const sim::Vserver *vserver : call.Scope())
        if (sim::SameName(vserver->name, system))
            return true;
    return false;
}

} // namespace

int ManageONTAP::GetInterfaceType(MOInterfaceType &type) {
    ontap_detail::OntapCall call(*this, "GetInterfaceType");
    if (!call.Start())
        return 0;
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
    if (!lunPath.empty()) {
        for (sim::Vserver *vserver : call.Scope())
            if (const sim::Lun *lun = sim::FindLun(*vserver, lunPath))
                listed.push_back(DescribeLun(*lun));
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
    for (const sim::Relationship &relationship : call.World().relationships)
        if (Sees(call, relationship.source.system) || Sees(call, relationship.destination.system))
            listed.push_back(DescribeRelationship(relationship, true));
    relationships = listed;
    return call.Succeed();
}


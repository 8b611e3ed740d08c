// ManageONTAP: relationships as their source and their destination list them.
#include "OntapCall.h"
#include "OntapRelationshipRecord.h"
#include "OntapVolumeNames.h"

#include "sim/Find.h"
#include "sim/Transfers.h"

namespace ontap_detail {

// Turns world relationships into the records callers receive and lists them from the source side
// or the destination side. Both listings start the call, empty the caller's vector, walk the
// world's relationships and keep those whose end on the queried side belongs to a system
// SeesSystem finds in the call's scope. The shorter DescribeRelationship builds endpoint names and
// hands them to this one, which takes the paths as given so that other listings can use another
// form.
SVSMRelationshipInfo DescribeRelationship(const sim::Relationship &relationship,
                                          const std::string &srcPath, const std::string &dstPath) {
    SVSMRelationshipInfo info;
    info.sSrcFiler = relationship.source.system;
    info.sSrcPath = srcPath;
    info.sSrcVolume = relationship.source.volume;
    info.sDstFiler = relationship.destination.system;
    info.sDstPath = dstPath;
    info.sDstVolume = relationship.destination.volume;
    info.eRelationshipType = static_cast<eRelationshipType>(relationship.type);
    info.sMirrorState = relationship.mirrorState;
    info.sRelationshipStatus = relationship.status;
    info.sBaseSnapshot = relationship.baseSnapshot;
    info.sRelationshipId = relationship.id;
    info.bIsConstituent = relationship.constituent;
    return info;
}

SVSMRelationshipInfo DescribeRelationship(const sim::Relationship &relationship) {
    return DescribeRelationship(relationship, sim::EndpointName(relationship.source),
                                sim::EndpointName(relationship.destination));
}

bool SeesSystem(const OntapCall &call, const std::string &system) {
    for (const sim::Vserver *vserver : call.Scope())
        if (sim::SameName(vserver->name, system))
            return true;
    return false;
}

} // namespace ontap_detail

int ManageONTAP::GetSnapMirrorDestinationCMode(std::vector<SVSMRelationshipInfo> &relationships,
                                               const std::string &sourcePath,
                                               eRelationshipType type) {
    ontap_detail::OntapCall call(*this, "GetSnapMirrorDestinationCMode", {sourcePath});
    if (!call.Start())
        return 0;
    // Cleared only after a successful start, so a call that cannot start leaves the caller's list
    // as it was.
    relationships.clear();
    // "<system>:<volume>", or a path that names the volume.
    std::string system, volume;
    // "svm1:vol1" splits into system "svm1" and volume "vol1"; a slash anywhere sends the text to
    // FindNamedVolume instead, even if it also holds a colon.
    const std::string::size_type colon = sourcePath.find(':');
    if (colon != std::string::npos && sourcePath.find('/') == std::string::npos) {
        system = sourcePath.substr(0, colon);
        volume = sourcePath.substr(colon + 1);
    } else {
        const ontap_detail::NamedVolume named = ontap_detail::FindNamedVolume(call, sourcePath);
        // A path that names no volume is not an error here: the call succeeds with an empty list.
        if (!named.volume)
            return call.Succeed();
        system = named.vserver->name;
        volume = named.volume->name;
    }
    // System names go through SameName, but the volume name must match exactly.
    for (const sim::Relationship &relationship : call.World().relationships)
        if (relationship.type == type && sim::SameName(relationship.source.system, system) &&
            relationship.source.volume == volume &&
            ontap_detail::SeesSystem(call, relationship.source.system))
            relationships.push_back(ontap_detail::DescribeRelationship(relationship));
    return call.Succeed();
}

int ManageONTAP::GetSecondaryRelationsList(std::vector<SVSMRelationshipInfo> &relationships,
                                           const std::string &, const std::string &dstSystem,
                                           const std::string &dstVolume, const std::string &id) {
    ontap_detail::OntapCall call(*this, "GetSecondaryRelationsList", {dstSystem, dstVolume, id});
    if (!call.Start())
        return 0;
    relationships.clear();
    for (const sim::Relationship &relationship : call.World().relationships) {
        const sim::Endpoint &end = relationship.destination;
        // This test comes before the selection, so even a matching id yields nothing when the
        // destination system is outside the call's scope.
        if (!ontap_detail::SeesSystem(call, end.system))
            continue;
        // A non-empty id decides alone and the destination system and volume are then ignored;
        // without an id both of those must match.
        const bool selected = !id.empty()
                                  ? relationship.id == id
                                  : sim::SameName(end.system, dstSystem) && end.volume == dstVolume;
        if (selected)
            relationships.push_back(ontap_detail::DescribeRelationship(relationship));
    }
    return call.Succeed();
}

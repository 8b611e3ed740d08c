// ManageONTAP: the SnapVault and SnapMirror relationships of a 7-mode volume and the
// operations that keep their base snapshots through a revert of the volume.
#include "OntapCall.h"
#include "OntapRelationshipRecord.h"
#include "OntapVolumeNames.h"

#include "sim/Baselines.h"
#include "sim/Find.h"

namespace {

// Starts the call on a 7-mode filer; false (last error set) otherwise.
bool StartOnFiler(ontap_detail::OntapCall &call) {
    if (!call.Start())
        return false;
    // A null Vserver() is refused as well, since the operations below read its name without
    // checking.
    if (call.Array().mode == sim::Mode::Cluster || !call.Vserver()) {
        call.Fail(MO_ERR_NOT_SUPPORTED, "Operation not supported on a cluster-mode system");
        return false;
    }
    return true;
}

// The filer may appear in a relationship under its unit's name or the array's name, so either one
// counts.
bool IsThisFiler(const ontap_detail::OntapCall &call, const std::string &system) {
    return sim::SameName(system, call.Vserver()->name) || sim::SameName(system, call.Array().name);
}

// The record with the 7-mode paths "/vol/<volume>[/<qtree>]".
SVSMRelationshipInfo Describe(const sim::Relationship &relationship) {
    return ontap_detail::DescribeRelationship(relationship, sim::EndpointPath(relationship.source),
                                              sim::EndpointPath(relationship.destination));
}

std::string Named(const std::string &filer, const std::string &path) {
    return "[" + filer + ":" + path + "]";
}

} // namespace

// The two forms select differently. Without a volume, relationships of any type are listed where
// this filer is source or destination. With a volume, only types 1 and 3 that start from it are
// listed. For a mirror from f1:v1 to f2:v2, a call on f2 without a volume lists it, but a call on
// f2 for v2 does not.
int ManageONTAP::GetVaultMirrorRelationsInfo(std::vector<SVSMRelationshipInfo> &relationships,
                                             const std::string &volume) {
    ontap_detail::OntapCall call(*this, "GetVaultMirrorRelationsInfo", {volume});
    if (!StartOnFiler(call))
        return 0;
    std::vector<SVSMRelationshipInfo> listed;
    if (volume.empty()) {
        for (const sim::Relationship &relationship : call.World().relationships)
            if (IsThisFiler(call, relationship.source.system) ||
                IsThisFiler(call, relationship.destination.system))
                listed.push_back(Describe(relationship));
    } else {
        const sim::Volume *found = ontap_detail::RequireNamedVolume(call, volume);
        if (!found)
            return 0;
        // The comparison uses the name of the volume found, not the text the caller passed.
        for (const sim::Relationship &relationship : call.World().relationships)
            if ((relationship.type == 1 || relationship.type == 3) &&
                IsThisFiler(call, relationship.source.system) &&
                relationship.source.volume == found->name)
                listed.push_back(Describe(relationship));
    }
    relationships = listed;
    return call.Succeed();
}

int ManageONTAP::SVSecondarySnapTransfer(const std::string &dstPath, const std::string &snapName) {
    ontap_detail::OntapCall call(*this, "SVSecondarySnapTransfer", {dstPath, snapName});
    if (!StartOnFiler(call))
        return 0;
    // This filer is taken as the destination, so the operation has to be called on the secondary.
    sim::Relationship *relationship =
        sim::FindRelationshipTo(call.World(), call.Vserver()->name, dstPath);
    // The lookup goes by destination alone, so the type is checked separately: 1 is a SnapVault
    // relationship, and a mirror to the same path is refused.
    if (!relationship || relationship->type != 1)
        return call.Fail(MO_ERR_NOT_FOUND,
                         "No SnapVault relationship to " + Named(call.Vserver()->name, dstPath));
    std::string text;
    // The one failure result covers two cases. If the relationship has transfers pending, the
    // error says that a transfer is in progress; with none, it is reported as not found. The text
    // comes from the transfer itself in both cases.
    if (!sim::TransferSnapshotNow(call.World(), *relationship, snapName, text))
        return call.Fail(
            relationship->transfers.empty() ? MO_ERR_NOT_FOUND : MO_ERR_TRANSFER_IN_PROGRESS, text);
    return call.Succeed();
}

// The destination filer comes from the caller here, unlike in SVSecondarySnapTransfer, which uses
// the connected filer's name.
int ManageONTAP::SMBreakRelationship(const std::string &dstFiler, const std::string &dstPath) {
    ontap_detail::OntapCall call(*this, "SMBreakRelationship", {dstFiler, dstPath});
    if (!StartOnFiler(call))
        return 0;
    sim::Relationship *relationship = sim::FindRelationshipTo(call.World(), dstFiler, dstPath);
    // Type 3 is a SnapMirror relationship; a vault to the same destination is reported as not
    // found.
    if (!relationship || relationship->type != 3)
        return call.Fail(MO_ERR_NOT_FOUND,
                         "No SnapMirror relationship to " + Named(dstFiler, dstPath));
    std::string text;
    if (!sim::BreakMirror(*relationship, text))
        return call.Fail(MO_ERR_INVALID_ARGUMENT, text);
    return call.Succeed();
}

// Checks in turn that the mirror exists, that it has the expected source and that it is broken
// off, so the first unmet condition determines the error and nothing is changed before all three
// hold.
int ManageONTAP::SMResyncRelationship(const std::string &dstFiler, const std::string &dstPath,
                                      const std::string &srcFiler, const std::string &srcPath) {
    ontap_detail::OntapCall call(*this, "SMResyncRelationship", {dstFiler, dstPath});
    if (!StartOnFiler(call))
        return 0;
    sim::Relationship *relationship = sim::FindRelationshipTo(call.World(), dstFiler, dstPath);
    if (!relationship || relationship->type != 3)
        return call.Fail(MO_ERR_NOT_FOUND,
                         "No SnapMirror relationship to " + Named(dstFiler, dstPath));
    // Filer names are compared through SameName, but the path must equal the
    // "/vol/<volume>[/<qtree>]" form exactly: "/vol/v1/" does not match "/vol/v1".
    if (!sim::SameName(relationship->source.system, srcFiler) ||
        sim::EndpointPath(relationship->source) != srcPath)
        return call.Fail(MO_ERR_INVALID_ARGUMENT, "The mirror to " + Named(dstFiler, dstPath) +
                                                      " has another source than " +
                                                      Named(srcFiler, srcPath));
    // A resync is accepted only for a mirror in the "broken-off" state, so one that is still
    // mirroring has to be broken first.
    if (relationship->mirrorState != "broken-off")
        return call.Fail(MO_ERR_INVALID_ARGUMENT,
                         "The mirror to " + Named(dstFiler, dstPath) + " is not broken off");
    std::string text;
    if (!sim::ResyncMirror(call.World(), *relationship, text))
        return call.Fail(MO_ERR_NOT_FOUND, text);
    return call.Succeed();
}

// ManageONTAP: a 7-mode SnapVault secondary volume made writable: its vault relationships
// listed and removed, and the volume restored in place from one of its snapshots.
#include "OntapCall.h"
#include "OntapVolumeNames.h"

#include "sim/Find.h"

#include <algorithm>

namespace {

// The qtree part is added only when there is one: system "f1", volume "v" and qtree "q" give
// "f1:/vol/v/q", without the qtree "f1:/vol/v". Listing and deletion both build their text here,
// so a listed sDstPath can be handed back to DeleteSecondarySnapVaultRelation.
std::string PathOf(const sim::Endpoint &end) {
    return end.system + ":/vol/" + end.volume + (end.qtree.empty() ? "" : "/" + end.qtree);
}

// Records the error itself, so callers return a plain 0 or false after it.
bool SevenMode(ontap_detail::OntapCall &call) {
    if (call.Array().mode == sim::Mode::SevenMode)
        return true;
    call.Fail(MO_ERR_NOT_SUPPORTED, "SnapVault secondaries are 7-mode only");
    return false;
}

// The system is compared with SameName, the volume by exact text. The destination's qtree is left
// out, so a relationship into a single qtree counts as one into its volume.
bool VaultsInto(const sim::Relationship &relationship, const std::string &filer,
                const std::string &volume) {
    return relationship.type == 1 && sim::SameName(relationship.destination.system, filer) &&
           relationship.destination.volume == volume;
}

} // namespace

bool ManageONTAP::GetSecondarySnapVaultRelations(std::vector<SnapVaultInfo> &relations,
                                                 const std::string &volume) {
    ontap_detail::OntapCall call(*this, "GetSecondarySnapVaultRelations", {volume});
    if (!call.Start() || !SevenMode(call))
        return false;
    ontap_detail::NamedVolume named = ontap_detail::FindNamedVolume(call, volume);
    // Fail returns an int; the comparison with 0 turns it into this method's bool.
    if (!named.volume)
        return call.Fail(MO_ERR_NO_VOLUME, "Volume [" + volume + "] not found") != 0;
    // Collected aside and assigned at the end, so a failed call leaves the caller's list alone,
    // while a volume without relationships empties it.
    std::vector<SnapVaultInfo> listed;
    for (const sim::Relationship &relationship : call.World().relationships) {
        if (!VaultsInto(relationship, named.vserver->name, named.volume->name))
            continue;
        SnapVaultInfo info;
        info.sAttr1 = PathOf(relationship.source);
        info.sDstPath = PathOf(relationship.destination);
        listed.push_back(info);
    }
    relations = listed;
    return call.Succeed() != 0;
}

int ManageONTAP::DeleteSecondarySnapVaultRelation(const SnapVaultInfo &relation) {
    ontap_detail::OntapCall call(*this, "DeleteSecondarySnapVaultRelation", {relation.sDstPath});
    if (!call.Start() || !SevenMode(call))
        return 0;
    const std::string filer = call.Vserver() ? call.Vserver()->name : std::string();
    std::vector<sim::Relationship> &all = call.World().relationships;
    // The whole path must match as text, qtree included, so of two qtree relationships into one
    // volume just the named one is hit.
    const auto found = std::find_if(all.begin(), all.end(), [&](const sim::Relationship &each) {
        return each.type == 1 && sim::SameName(each.destination.system, filer) &&
               PathOf(each.destination) == relation.sDstPath;
    });
    if (found == all.end())
        return call.Fail(MO_ERR_NOT_FOUND,
                         "No SnapVault relationship to [" + relation.sDstPath + "]");
    // A reference to the world's own list, so this ends the relationship itself and not a copy.
    all.erase(found);
    return call.Succeed();
}

int ManageONTAP::InPlaceVolumeRestoreFromSnap2(const std::string &volume,
                                               const std::string &snapName, bool /*flag*/,
                                               std::int64_t createTime, bool /*snapVault*/) {
    ontap_detail::OntapCall call(*this, "InPlaceVolumeRestoreFromSnap2", {volume, snapName});
    if (!call.Start() || !SevenMode(call))
        return 0;
    ontap_detail::NamedVolume named = ontap_detail::FindNamedVolume(call, volume);
    if (!named.volume)
        return call.Fail(MO_ERR_NO_VOLUME, "Volume [" + volume + "] not found");
    const sim::Snapshot *snapshot = sim::FindSnapshot(*named.volume, snapName);
    if (!snapshot)
        return call.Fail(MO_ERR_NOT_FOUND, "Snapshot [" + snapName + "] not found");
    // A createTime of 0 skips this check. With a snapshot taken at 1700, both 0 and 1700 pass and
    // 1701 is refused.
    if (createTime != 0 && createTime != snapshot->createTime)
        return call.Fail(MO_ERR_INVALID_ARGUMENT,
                         "Snapshot [" + snapName + "] has another creation time");
    // One remaining vault relationship, even into a single qtree, blocks the restore, so they must
    // all be deleted first. Nothing on the volume has changed up to here.
    for (const sim::Relationship &relationship : call.World().relationships)
        if (VaultsInto(relationship, named.vserver->name, named.volume->name))
            return call.Fail(MO_ERR_INVALID_ARGUMENT,
                             "Volume [" + volume + "] is a SnapVault destination");
    // Files and LUNs are copied out of the snapshot, and the volume's snapshot list stays as it
    // was. Without the change to ReadWrite the volume would keep its old type, and CreateOntapSnap
    // refuses volumes that are not ReadWrite.
    named.volume->files = snapshot->files;
    named.volume->luns = snapshot->luns;
    named.volume->type = sim::VolumeType::ReadWrite;
    return call.Succeed();
}

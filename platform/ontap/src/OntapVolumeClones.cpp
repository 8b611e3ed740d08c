// ManageONTAP: volume clones for mounts, the namespace, load-sharing mirrors, and the volume
// look-ups the mount makes (snapshot list, vserver and name of a path, infinite volumes,
// qtrees).
#include "OntapCall.h"
#include "OntapVolumeNames.h"
#include "OntapVolumeRecord.h"

#include "sim/Find.h"
#include "sim/Ids.h"

#include <algorithm>
#include <cctype>

namespace {

// The longest name accepted, inclusive: 203 characters pass and 204 do not.
constexpr std::size_t kMaxVolumeName = 203;

// Accepts letters, digits and underscores, so "db_1" passes while "db-1" and the empty name fail.
bool ValidVolumeName(const std::string &name) {
    if (name.empty() || name.size() > kMaxVolumeName)
        return false;
    return std::all_of(name.begin(), name.end(), [](char c) {
        // The cast is needed because isalnum is undefined for negative values, which a plain char
        // can hold for non-ASCII bytes.
        return c == '_' || std::isalnum(static_cast<unsigned char>(c));
    });
}

bool OnCluster(const ontap_detail::OntapCall &call) {
    return call.Array().mode == sim::Mode::Cluster;
}

// Hands back the result of Fail, so a caller can refuse and return in one statement.
int NotOnSevenMode(ontap_detail::OntapCall &call, const char *what) {
    return call.Fail(MO_ERR_NOT_SUPPORTED,
                     std::string(what) + " is not available on 7-mode [" + call.Array().name + "]");
}

// The parent's LUNs as the clone holds them: their paths moved into the clone.
sim::Lun CloneOfLun(sim::World &world, const sim::Lun &lun, const std::string &cloneName) {
    sim::Lun copy = lun;
    const std::string parent = sim::VolumeOfLunPath(lun.path);
    // Cuts "/vol/" and the parent's name off the path and keeps the rest. For "/vol/db/q1/lun0"
    // and clone "db_c", 5 + 2 characters go, "/q1/lun0" stays, and the result is
    // "/vol/db_c/q1/lun0".
    copy.path = "/vol/" + cloneName + lun.path.substr(std::string("/vol/").size() + parent.size());
    // The copy gets its own serial and uuid, since it exists beside the parent's LUN and the two
    // must be told apart.
    copy.serial = sim::NewSerial(world);
    copy.uuid = sim::NewUuid(world);
    // The parent's mappings are not inherited: the copy starts online but visible to no group
    // until it is mapped.
    copy.mappings.clear();
    copy.online = true;
    copy.cloneParent.clear();
    copy.backingSnapshot.clear();
    return copy;
}

// Null when the array has no aggregate of exactly that name; CloneVolume then skips its space
// accounting.
sim::Aggregate *FindAggregate(sim::Array &array, const std::string &name) {
    for (sim::Aggregate &aggregate : array.aggregates)
        if (aggregate.name == name)
            return &aggregate;
    return nullptr;
}

// Chooses the error for a clone that CloneVolume has already decided to refuse. The order sets
// which reason wins when several apply. The last return has no test of its own: it stands for the
// missing snapshot, so a new condition in CloneVolume needs a branch here too, or it would be
// reported as a missing snapshot.
int RefuseClone(ontap_detail::OntapCall &call, const sim::Volume &parent,
                const std::string &snapName, const std::string &cloneName) {
    if (!ValidVolumeName(cloneName))
        return call.Fail(MO_ERR_INVALID_ARGUMENT, "Invalid clone name [" + cloneName + "]");
    if (parent.state != sim::VolumeState::Online)
        return call.Fail(MO_ERR_VOLUME_OFFLINE, "Volume [" + parent.name + "] is not online");
    if (parent.flexGroup)
        return call.Fail(MO_ERR_VOLUME_CLONE_NOT_POSSIBLE,
                         "Volume [" + parent.name + "] is a FlexGroup volume");
    if (parent.infinite)
        return call.Fail(MO_ERR_VOLUME_CLONE_NOT_SUPPORTED,
                         "Volume [" + parent.name + "] is an infinite volume");
    return call.Fail(MO_ERR_NOT_FOUND,
                     "Snapshot [" + snapName + "] does not exist on volume [" + parent.name + "]");
}

// Builds the clone without adding it to a vserver. Files and LUNs come from the snapshot, while
// sizes, aggregate and qtrees come from the parent as it is now. Fields not set here keep the
// defaults of sim::Volume.
sim::Volume MakeClone(sim::World &world, const sim::Volume &parent, const sim::Snapshot &snapshot,
                      const std::string &cloneName, bool cluster) {
    sim::Volume clone;
    clone.name = cloneName;
    clone.aggregate = parent.aggregate;
    clone.uuid = sim::NewUuid(world);
    clone.sizeBytes = parent.sizeBytes;
    clone.usedBytes = parent.usedBytes;
    // On a cluster the clone is mounted at once, "db_c" at "/db_c"; in 7-mode the junction path
    // stays empty.
    clone.junctionPath = cluster ? "/" + cloneName : std::string();
    clone.cloneParentVolume = parent.name;
    clone.cloneParentSnapshot = snapshot.name;
    clone.qtrees = parent.qtrees;
    clone.files = snapshot.files;
    for (const sim::Lun &lun : snapshot.luns)
        clone.luns.push_back(CloneOfLun(world, lun, cloneName));
    // The clone also holds the snapshot it was made from. The owners are dropped because they
    // belong to the parent's snapshot.
    sim::Snapshot carried = snapshot;
    carried.owners.clear();
    // The LUNs are converted a second time so that their paths lie in the clone. Each conversion
    // draws new ids, so these do not share the serials of the clone's live LUNs.
    carried.luns.clear();
    for (const sim::Lun &lun : snapshot.luns)
        carried.luns.push_back(CloneOfLun(world, lun, cloneName));
    clone.snapshots.push_back(carried);
    return clone;
}

} // namespace

namespace ontap_detail {

// Starts the call and finds the volume with its vserver; the volume is null (the call failed
// with 42, or did not start) when there is none.
NamedVolume StartOnNamedVolumeOfVserver(OntapCall &call, const std::string &text) {
    if (!call.Start())
        return NamedVolume();
    const NamedVolume named = FindNamedVolume(call, text);
    // The second look-up is made for its error only: it fails the call with the usual message, and
    // the null volume in named tells the caller.
    if (!named.volume)
        RequireNamedVolume(call, text);
    return named;
}

} // namespace ontap_detail

// Creates a clone in the parent's vserver from one of its snapshots. All refusals come before the
// first change, so a failed call leaves the snapshot's owners, the aggregate and the volume list
// as they were.
int ManageONTAP::CloneVolume(const std::string &volume, bool &existed, const std::string &snapName,
                             const std::string &cloneName) {
    ontap_detail::OntapCall call(*this, "CloneVolume", {volume, snapName, cloneName});
    const ontap_detail::NamedVolume named = ontap_detail::StartOnNamedVolumeOfVserver(call, volume);
    if (!named.volume)
        return 0;
    // A volume that already has the clone's name counts as success, whatever it was made from, and
    // the snapshot is not looked at. Only the parent's vserver is searched, so the same name
    // elsewhere does not matter.
    existed = sim::FindVolume(*named.vserver, cloneName) != nullptr;
    if (existed)
        return call.Succeed();
    sim::Volume &parent = *named.volume;
    sim::Snapshot *snapshot = sim::FindSnapshot(parent, snapName);
    // One test for all refusals; RefuseClone then works out which one to report.
    if (!snapshot || !ValidVolumeName(cloneName) || parent.state != sim::VolumeState::Online ||
        parent.flexGroup || parent.infinite)
        return RefuseClone(call, parent, snapName, cloneName);
    sim::Aggregate *aggregate = FindAggregate(call.Array(), parent.aggregate);
    // The clone is charged with the parent's full used size. With 100 in total and 70 used, a
    // parent using 30 still fits exactly, and one using 31 is refused.
    if (aggregate && aggregate->usedBytes + parent.usedBytes > aggregate->totalBytes)
        return call.Fail(MO_ERR_OUT_OF_SPACE, "No room for clone [" + cloneName +
                                                  "] in aggregate [" + aggregate->name + "]");
    sim::Volume clone = MakeClone(call.World(), parent, *snapshot, cloneName, OnCluster(call));
    // Records the clone by name as an owner of the parent's snapshot. It is added to the parent's
    // own snapshot; the copy inside the clone has no owners.
    snapshot->owners.push_back(sim::SnapshotOwner{sim::SnapshotOwnerKind::VolumeClone, cloneName});
    if (aggregate)
        aggregate->usedBytes += parent.usedBytes;
    // Appended last: if volumes is a vector, push_back can relocate its elements, and parent and
    // snapshot must not be used after that.
    named.vserver->volumes.push_back(clone);
    return call.Succeed();
}

// Mounts a volume in the namespace or takes it out. Repeating either operation succeeds without a
// further change.
int ManageONTAP::VolumeMountUnmountOp(const std::string &volume, bool mount) {
    ontap_detail::OntapCall call(*this, "VolumeMountUnmountOp", {volume});
    if (!call.Start())
        return 0;
    if (!OnCluster(call))
        return NotOnSevenMode(call, "A namespace");
    sim::Volume *found = ontap_detail::RequireNamedVolume(call, volume);
    if (!found)
        return 0;
    // Once the junction path is cleared, the volume can no longer be found through that path, only
    // by its name or vserver path.
    if (!mount)
        found->junctionPath.clear();
    else if (found->junctionPath.empty())
        found->junctionPath = "/" + found->name;
    return call.Succeed();
}

int ManageONTAP::GetRootVolName(std::string &name) {
    ontap_detail::OntapCall call(*this, "GetRootVolName");
    if (!call.Start())
        return 0;
    // A cluster connection that is not bound to a vserver is refused like 7-mode, as there is no
    // single root volume to name.
    if (!OnCluster(call) || !call.Vserver())
        return call.Fail(MO_ERR_NOT_SUPPORTED, "No vserver root volume on this connection");
    name = call.Vserver()->rootVolume;
    return call.Succeed();
}

int ManageONTAP::GetLSSnapMirrorList(std::vector<SVSMRelationshipInfo> &relationships,
                                     const std::string &vserver) {
    ontap_detail::OntapCall call(*this, "GetLSSnapMirrorList", {vserver});
    if (!call.Start())
        return 0;
    if (!OnCluster(call))
        return NotOnSevenMode(call, "Load-sharing mirrors are");
    // An empty argument stands for the connection's own vserver, where it has one.
    const std::string source =
        !vserver.empty() ? vserver : (call.Vserver() ? call.Vserver()->name : std::string());
    // Emptied before the search, so a vserver without load-sharing mirrors gives an empty list and
    // success.
    relationships.clear();
    for (const sim::Relationship &each : call.World().relationships) {
        if (!each.loadSharing || !sim::SameName(each.source.system, source))
            continue;
        SVSMRelationshipInfo info;
        info.sSrcFiler = each.source.system;
        info.sSrcVolume = each.source.volume;
        // Both paths are built as system:volume, for example "svm1:root".
        info.sSrcPath = each.source.system + ":" + each.source.volume;
        info.sDstFiler = each.destination.system;
        info.sDstVolume = each.destination.volume;
        info.sDstPath = each.destination.system + ":" + each.destination.volume;
        info.sMirrorState = each.mirrorState;
        info.sRelationshipStatus = each.status;
        info.sRelationshipId = each.id;
        relationships.push_back(info);
    }
    return call.Succeed();
}

// Confirms that the relationship exists and reports success without changing it.
int ManageONTAP::LSSnapMirrorUpdate(const SVSMRelationshipInfo &relationship) {
    ontap_detail::OntapCall call(*this, "LSSnapMirrorUpdate",
                                 {relationship.sSrcVolume, relationship.sDstVolume});
    if (!call.Start())
        return 0;
    for (const sim::Relationship &each : call.World().relationships)
        if (each.loadSharing && (each.id == relationship.sRelationshipId ||
                                 (each.source.volume == relationship.sSrcVolume &&
                                  each.destination.volume == relationship.sDstVolume)))
            return call.Succeed();
    return call.Fail(MO_ERR_NOT_FOUND,
                     "No load-sharing relationship of volume [" + relationship.sSrcVolume + "]");
}

// Splits any name form that FindNamedVolume accepts into vserver and volume. Both outputs are the
// stored names, not pieces of the given text, and stay untouched on failure.
int ManageONTAP::GetVserverAndVolName(const std::string &volumePath, std::string &vserver,
                                      std::string &volume) {
    ontap_detail::OntapCall call(*this, "GetVserverAndVolName", {volumePath});
    const ontap_detail::NamedVolume named =
        ontap_detail::StartOnNamedVolumeOfVserver(call, volumePath);
    if (!named.volume)
        return 0;
    vserver = named.vserver->name;
    volume = named.volume->name;
    return call.Succeed();
}

int ManageONTAP::IsInfiniteVolume(const std::string &path, std::vector<VolumeInfo_t> &volumes) {
    ontap_detail::OntapCall call(*this, "IsInfiniteVolume", {path});
    const ontap_detail::NamedVolume named = ontap_detail::StartOnNamedVolumeOfVserver(call, path);
    if (!named.volume)
        return 0;
    // The return value is the answer here, 1 for infinite and 0 for not. Success is recorded
    // first, because 0 is also returned on failure and only the call's recorded outcome separates
    // the two.
    call.Succeed();
    if (!named.volume->infinite)
        return 0;
    // The list is replaced by this single entry; for a volume that is not infinite it is left as
    // the caller passed it.
    volumes.assign(1, ontap_detail::DescribeVolume(*named.volume, *named.vserver));
    return 1;
}

int ManageONTAP::GetQTreeListCMODE(std::vector<QtreeInfo> &qtrees, const std::string &volume) {
    ontap_detail::OntapCall call(*this, "GetQTreeListCMODE", {volume});
    if (!call.Start())
        return 0;
    if (!OnCluster(call))
        return NotOnSevenMode(call, "The cluster qtree list");
    const sim::Volume *found = ontap_detail::RequireNamedVolume(call, volume);
    if (!found)
        return 0;
    qtrees.clear();
    for (const sim::Qtree &qtree : found->qtrees) {
        QtreeInfo info;
        info.sName = qtree.name;
        // The qtree's export policy travels in sAttr3.
        info.sAttr3 = qtree.exportPolicy;
        qtrees.push_back(info);
    }
    return call.Succeed();
}

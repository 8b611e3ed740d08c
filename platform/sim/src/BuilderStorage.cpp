// Builder: volumes, qtrees, LUNs, files, snapshots, initiator groups, exports, shares and
// replication relationships.
#include "sim/Builder.h"

#include "Select.h"
#include "sim/Find.h"
#include "sim/Ids.h"

#include <algorithm>
#include <stdexcept>

namespace sim {

namespace {

// Picks the aggregate for a volume that names none: the vserver's first, else the array's first,
// else an empty name.
std::string DefaultAggregate(const sim::Array &array, const sim::Vserver &vserver) {
    if (!vserver.aggregates.empty())
        return vserver.aggregates.front();
    return array.aggregates.empty() ? std::string() : array.aggregates.front().name;
}

} // namespace

// Selects the volume of this name in the current vserver or adds it. The aggregate and size count
// only when it is added; selecting it again changes neither.
Builder &Builder::Volume(const std::string &name, const std::string &aggregate,
                         std::uint64_t sizeBytes) {
    Lock lock(WorldMutex());
    sim::Array &array = CurrentArray();
    sim::Vserver &vserver = CurrentVserver();
    volume_ = SelectOrAdd(vserver.volumes, Named(name), [&] {
        sim::Volume volume;
        volume.name = name;
        volume.aggregate = aggregate.empty() ? DefaultAggregate(array, vserver) : aggregate;
        volume.uuid = NewUuid(world_);
        volume.sizeBytes = sizeBytes;
        // Cluster volumes start out mounted under their own name, so "vol_nfs" gets "/vol_nfs".
        // Junction can change that.
        if (array.mode == Mode::Cluster)
            volume.junctionPath = "/" + name;
        // The vserver lists each aggregate it uses once, in order of first use, and
        // DefaultAggregate takes the first. With svm1's volumes on aggr1 and then aggr2, a further
        // volume without an aggregate would land on aggr1.
        if (!volume.aggregate.empty() &&
            std::find(vserver.aggregates.begin(), vserver.aggregates.end(), volume.aggregate) ==
                vserver.aggregates.end())
            vserver.aggregates.push_back(volume.aggregate);
        return volume;
    });
    // The LUN index belongs to the previous volume. Clearing it makes Map throw until a LUN is
    // chosen in this one.
    lun_ = -1;
    return *this;
}

Builder &Builder::Junction(const std::string &path) {
    Lock lock(WorldMutex());
    CurrentVolume().junctionPath = path;
    return *this;
}

Builder &Builder::Qtree(const std::string &name) {
    Lock lock(WorldMutex());
    sim::Qtree qtree;
    qtree.name = name;
    CurrentVolume().qtrees.push_back(qtree);
    return *this;
}

Builder &Builder::Lun(const std::string &name, std::uint64_t sizeBytes,
                      const std::string &contents) {
    Lock lock(WorldMutex());
    sim::Volume &volume = CurrentVolume();
    // LUNs are identified by full path, not bare name: "lun_db" in "vol_lun" becomes
    // "/vol/vol_lun/lun_db".
    const std::string path = "/vol/" + volume.name + "/" + name;
    lun_ = SelectOrAdd(
        volume.luns, [&](const sim::Lun &lun) { return lun.path == path; },
        [&] {
            sim::Lun lun;
            lun.path = path;
            lun.sizeBytes = sizeBytes;
            // A new LUN counts as a quarter used: 100 GiB gives 25 GiB.
            lun.usedBytes = sizeBytes / 4;
            lun.serial = NewSerial(world_);
            lun.uuid = NewUuid(world_);
            lun.contents = contents;
            // The volume's usage grows inside the creating function, so selecting an existing LUN
            // again does not count it twice. LUNs of 100 and 20 GiB add 30 GiB together.
            volume.usedBytes += lun.usedBytes;
            return lun;
        });
    return *this;
}

// Files are keyed by path, so a second call with the same path replaces the contents.
Builder &Builder::File(const std::string &path, const std::string &contents) {
    Lock lock(WorldMutex());
    CurrentVolume().files[path] = contents;
    return *this;
}

Builder &Builder::Snapshot(const std::string &name) {
    Lock lock(WorldMutex());
    sim::Volume &volume = CurrentVolume();
    // The simulated clock runs in milliseconds and the snapshot is given whole seconds, so 1999 ms
    // becomes 1.
    sim::Snapshot snapshot = TakeSnapshot(volume, name, world_.clock.nowMs / 1000);
    snapshot.versionGuid = NewUuid(world_);
    volume.snapshots.push_back(snapshot);
    return *this;
}

Builder &Builder::Owner(SnapshotOwnerKind kind, const std::string &name) {
    Lock lock(WorldMutex());
    sim::Volume &volume = CurrentVolume();
    // The owner goes to the snapshot added last, and back() needs at least one, so Snapshot must
    // come before Owner.
    if (volume.snapshots.empty())
        throw std::logic_error("volume [" + volume.name + "] has no snapshot");
    volume.snapshots.back().owners.push_back(SnapshotOwner{kind, name});
    return *this;
}

Builder &Builder::Igroup(const std::string &name, const std::string &protocol,
                         const std::string &osType, const std::vector<std::string> &initiators) {
    Lock lock(WorldMutex());
    sim::Igroup igroup;
    igroup.name = name;
    igroup.protocol = protocol;
    igroup.osType = osType;
    igroup.initiators = initiators;
    CurrentVserver().igroups.push_back(igroup);
    return *this;
}

// Maps the current LUN to a group by name. The name is not checked here, so the group may be added
// later, but it must match exactly when ListEsxDevices resolves it within the LUN's vserver.
Builder &Builder::Map(const std::string &igroup, int lunId) {
    Lock lock(WorldMutex());
    CurrentLun().mappings.push_back(LunMapping{igroup, lunId});
    return *this;
}

// Creates a policy with a single rule in the vserver and assigns it to the current volume, so a
// volume must have been chosen.
Builder &Builder::ExportPolicy(const std::string &name, const std::string &clientMatch) {
    Lock lock(WorldMutex());
    sim::ExportPolicy policy;
    policy.name = name;
    ExportRule rule;
    rule.clientMatch = clientMatch;
    policy.rules.push_back(rule);
    CurrentVserver().exportPolicies.push_back(policy);
    CurrentVolume().exportPolicy = name;
    return *this;
}

Builder &Builder::Export(const std::string &path, const std::vector<std::string> &rwHosts) {
    Lock lock(WorldMutex());
    Export7 entry;
    entry.path = path;
    // The hosts are copied into a set, so repeated names collapse into one.
    entry.rwHosts.insert(rwHosts.begin(), rwHosts.end());
    CurrentVserver().exports.push_back(entry);
    return *this;
}

// Selects or adds a share for ShareAcl to extend; the path counts only for a new one. Shares
// belong to the vserver, so choosing another volume keeps the selection.
Builder &Builder::Share(const std::string &name, const std::string &path) {
    Lock lock(WorldMutex());
    sim::Vserver &vserver = CurrentVserver();
    share_ = SelectOrAdd(vserver.shares, Named(name), [&] {
        sim::CifsShare share;
        share.name = name;
        share.path = path;
        return share;
    });
    return *this;
}

sim::CifsShare &Builder::CurrentShare() {
    if (share_ < 0)
        throw std::logic_error("no share chosen");
    return CurrentVserver().shares.at(share_);
}

Builder &Builder::ShareAcl(const std::string &userOrGroup, const std::string &access) {
    Lock lock(WorldMutex());
    CurrentShare().acls.push_back(sim::ShareAcl{userOrGroup, access});
    return *this;
}

// Adds a replication relationship between two named endpoints, independent of the array and volume
// selected in the builder.
Builder &Builder::Relationship(int type, const Endpoint &source, const Endpoint &destination,
                               const std::string &baseSnapshot) {
    Lock lock(WorldMutex());
    sim::Relationship relationship;
    relationship.id = NewUuid(world_);
    relationship.type = type;
    relationship.source = source;
    relationship.destination = destination;
    relationship.baseSnapshot = baseSnapshot;
    // If the source volume has the base snapshot, the relationship's id is recorded as an owner of
    // it: SnapVault for type 1, SnapMirror for other types. If system, volume or snapshot is not
    // found, this step is skipped and the relationship is still stored.
    if (sim::Vserver *system = FindSystem(world_, source.system)) {
        sim::Volume *volume = FindVolume(*system, source.volume);
        sim::Snapshot *base = volume ? FindSnapshot(*volume, baseSnapshot) : nullptr;
        if (base)
            base->owners.push_back(SnapshotOwner{type == 1 ? SnapshotOwnerKind::SnapVault
                                                           : SnapshotOwnerKind::SnapMirror,
                                                 relationship.id});
    }
    world_.relationships.push_back(relationship);
    return *this;
}

} // namespace sim

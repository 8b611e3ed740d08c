/*
 * Fills the simulated world with a source cluster, two destination clusters and their
 * relationships, and wraps source snapshots as the items of a replication job. BuildReplWorld
 * comes first; the editing helpers then change the shared sim::TheWorld() under its mutex, taking
 * the lock themselves. ReplJob copies the database's documents into its items when one is added,
 * so reservations and mappings have to be made before that or be followed by another
 * LoadDocuments.
 */
#include "ReplicationWorld.h"

#include "host/HostVocabulary.h"
#include "mmdb/ReplicaDocuments.h"
#include "sim/Builder.h"
#include "sim/Counters.h"
#include "sim/Find.h"

#include <stdexcept>

namespace repltest {

namespace {

// Builds a cluster with one vserver, registered under id, and its empty-handed destination
// volumes: no LUNs or snapshots are made here. minor completes the version, so 8 gives 9.8.
void Destination(sim::Builder &builder, const char *cluster, const char *address,
                 const char *password, const char *vserver, int id, int minor,
                 const std::vector<const char *> &volumes) {
    builder.Cluster(cluster)
        .Address(address)
        .Login("admin", password)
        .Version(9, minor)
        .Vserver(vserver)
        .Login("vsadmin", std::string(vserver) + "-Vs-Pass")
        .Lif(std::string(vserver) + "-mgmt", std::string(address) + "1", sim::Role::Management)
        .Register(id);
    // The builder remembers where it is, so these volumes go to the vserver made just above.
    for (const char *volume : volumes)
        builder.Volume(volume);
}

// Returns a reference into the world itself, so the caller has to hold the world lock for as long
// as it uses it. An unknown id throws, which ends the test with the id in the message.
sim::Relationship &Find(const std::string &id) {
    for (sim::Relationship &relationship : sim::TheWorld().relationships)
        if (relationship.id == id)
            return relationship;
    throw std::logic_error("no relationship " + id);
}

// Relies on the builder appending. It has to be called right after the relationship is built and
// under the same lock.
std::string LastRelationshipId() {
    return sim::TheWorld().relationships.back().id;
}

// Goes from system to volume to snapshot, and a missing step leads to the same exception. The
// message names the snapshot even when it was the system or the volume that was not found. The
// caller holds the world lock.
sim::Snapshot &FindSnap(const std::string &system, const std::string &volume,
                        const std::string &snapshot) {
    sim::Vserver *unit = sim::FindSystem(sim::TheWorld(), system);
    sim::Volume *found = unit ? sim::FindVolume(*unit, volume) : nullptr;
    sim::Snapshot *snap = found ? sim::FindSnapshot(*found, snapshot) : nullptr;
    if (!snap)
        throw std::logic_error("no snapshot " + snapshot);
    return *snap;
}

} // namespace

ReplWorld BuildReplWorld() {
    sim::Builder builder;
    builder.Cluster("clA")
        .Address("10.20.0.1")
        .Login("admin", "ClA-Admin-Pass")
        .Version(9, 8)
        .Vserver("svmA")
        .Login("vsadmin", "SvmA-Vs-Pass")
        .Lif("svmA-mgmt", "10.20.1.1", sim::Role::Management)
        .Register(31);
    for (const char *volume : {"vol1", "vol2"})
        builder.Volume(volume)
            .Lun("lun1", sim::kGiB, std::string(volume) + " data")
            .Snapshot("SP_1_100");
    Destination(builder, "clB", "10.21.0.", "ClB-Admin-Pass", "svmB", 32, 8,
                {"vol1_dst", "vol2_dst", "vol1_vault"});
    Destination(builder, "clC", "10.22.0.", "ClC-Admin-Pass", "svmC", 33, 6, {"vol1_c"});
    ReplWorld world;
    // Held to the end, so that each id read below belongs to the relationship added on the line
    // before.
    sim::Lock lock(sim::WorldMutex());
    // Type 3 is what a mirror request looks for and type 1, further down, what a vault request
    // takes. Tests that need another type edit these relationships afterwards.
    builder.Relationship(3, {"svmA", "vol1", ""}, {"svmB", "vol1_dst", ""});
    world.mirror1 = LastRelationshipId();
    builder.Relationship(3, {"svmA", "vol2", ""}, {"svmB", "vol2_dst", ""});
    world.mirror2 = LastRelationshipId();
    builder.Relationship(1, {"svmA", "vol1", ""}, {"svmB", "vol1_vault", ""});
    world.vault1 = LastRelationshipId();
    return world;
}

void EditRelationship(const std::string &id, const std::function<void(sim::Relationship &)> &edit) {
    sim::Lock lock(sim::WorldMutex());
    edit(Find(id));
}

// Sets both signs of a running transfer: the transfer entry and the status. The end is counted
// from the simulated clock, so with the clock at 1000 and ms at 60000 the transfer ends at 61000.
// The lambda reads the clock under the lock that EditRelationship holds.
void MakeBusy(const std::string &id, const std::string &snapshot, std::int64_t ms) {
    EditRelationship(id, [&](sim::Relationship &relationship) {
        sim::Transfer transfer;
        transfer.operationId = "op-running";
        transfer.snapshot = snapshot;
        transfer.startMs = sim::TheWorld().clock.nowMs;
        transfer.endMs = transfer.startMs + ms;
        relationship.transfers.push_back(transfer);
        relationship.status = "transferring";
    });
}

// Takes the name of an array such as the cluster "clB". A wrong name throws, since a test would
// otherwise run against a destination that still answers.
void SetReachable(const std::string &array, bool reachable) {
    sim::Lock lock(sim::WorldMutex());
    sim::Array *found = sim::FindArray(sim::TheWorld(), array);
    if (!found)
        throw std::logic_error("no array " + array);
    found->reachable = reachable;
}

void SetRegInt(const std::string &name, int value) {
    sim::Lock lock(sim::WorldMutex());
    // Settings are kept as text, so 1 is stored as "1". An earlier value of the same name is
    // replaced.
    sim::TheWorld().settings.values[{"~Quillmark", name}] = std::to_string(value);
}

// Writes the reservation straight into the database's list, without an update being recorded.
// Neither the relationship id nor the paths are checked, which lets tests reserve relationships
// that do not exist.
void Reserve(int replicaGroupId, const std::string &relationshipId, const std::string &source,
             const std::string &target, int sourceArrayNum, int flags, int copyId) {
    sim::Lock lock(sim::WorldMutex());
    sim::ReplicaGroup group;
    group.replicaGroupId = replicaGroupId;
    group.groupId = relationshipId;
    group.flags = static_cast<std::uint64_t>(flags);
    group.copyId = copyId;
    group.appId = kAppId;
    group.source.arrayNum = sourceArrayNum;
    group.source.entityName = source;
    // An invented id made from the name, for example "uuid-of-svmA:vol1"; it is not a UUID from
    // the world.
    group.source.entityId = "uuid-of-" + source;
    // Fixed to svmB's number whatever target says. A test that reserves on another vserver has to
    // change this afterwards.
    group.target.arrayNum = 32;
    group.target.entityName = target;
    group.target.entityId = "uuid-of-" + target;
    sim::TheWorld().product.replicas.groups.push_back(group);
}

void AddMapping(const std::string &source, int sourceNum, const std::string &target, int targetNum,
                const std::string &sourceUuid) {
    sim::Lock lock(sim::WorldMutex());
    sim::SvmMapping mapping;
    mapping.copyId = kCopyId;
    mapping.srcArrayName = source;
    mapping.srcArrayNum = sourceNum;
    // Empty unless the test passes a UUID; the selection then accepts the mapping without
    // comparing it.
    mapping.srcArrayUUID = sourceUuid;
    mapping.tgtArrayName = target;
    mapping.tgtArrayNum = targetNum;
    sim::TheWorld().product.replicas.mappings.push_back(mapping);
}

std::string SvmUuid(const std::string &vserver) {
    sim::Lock lock(sim::WorldMutex());
    return sim::FindVserver(sim::TheWorld(), vserver)->uuid;
}

std::string SnapshotGuid(const std::string &system, const std::string &volume,
                         const std::string &snapshot) {
    sim::Lock lock(sim::WorldMutex());
    return FindSnap(system, volume, snapshot).versionGuid;
}

std::string LabelOf(const std::string &system, const std::string &volume,
                    const std::string &snapshot) {
    sim::Lock lock(sim::WorldMutex());
    return FindSnap(system, volume, snapshot).snapmirrorLabel;
}

int Calls(const std::string &method) {
    return sim::CallCount(method);
}

ReplJob::ReplJob(int copyType, int primary) : util(77), m_copyType(copyType), m_primary(primary) {}

hostsim::SnapItem &ReplJob::Add(const std::string &array, const std::string &volume,
                                const std::string &snapshot, const std::string &path) {
    hostsim::ItemData data;
    data.sourceDevice = path;
    data.arrayName = array;
    // The parts are joined with bars, for example "svmA|vol1|SP_1_100|/vol/vol1/lun1".
    data.metadata[SM_MDT_SOURCE_SNAP_UUID] = {array + "|" + volume + "|" + snapshot + "|" + path};
    data.values[KDSO::GET_SNAP_COPY_TYPE] = m_copyType;
    data.values[KDSO::GET_VALUE_SUBCLINET_ID] = kAppId;
    data.values[KDSO::GET_VALUE_COPY_ID] = kCopyId;
    data.values[KDSO::GET_IS_SOURCE_COPY_PRIMARY_SNAP] = m_primary;
    m_items.push_back(std::make_unique<hostsim::SnapItem>(data));
    m_items.back()->AttachOSUtil(&util);
    // Refreshes the earlier items too, so that the whole job sees the same state of the database.
    LoadDocuments();
    // Stays valid when more items are added: the vector holds pointers, and growing it moves those
    // and not the items.
    return *m_items.back();
}

// Renders both documents once and writes them over whatever the items had. Call it again after a
// later Reserve or AddMapping, since the items hold copies and do not follow the database.
void ReplJob::LoadDocuments() {
    const std::string relationships = mmdb::ReplicaGroupListJson(kCopyId);
    const std::string mappings = mmdb::SvmMappingJson(kCopyId);
    for (auto &item : m_items)
        item->Update([&](hostsim::ItemData &data) {
            data.valuesJson[KDSO::GET_ARRAY_REPL_GROUP_INFO_JSN] = relationships;
            data.valuesJson[KDSO::GET_ARRAY_REPL_PAIR_INFO_JSN] = mappings;
        });
}

// The returned array belongs to the job and is rebuilt on each call, so a pointer from an earlier
// call must not be used again. Its length is Count().
KDSO::SnapInfo **ReplJob::Items() {
    m_pointers.clear();
    for (auto &item : m_items)
        m_pointers.push_back(item.get());
    return m_pointers.data();
}

} // namespace repltest

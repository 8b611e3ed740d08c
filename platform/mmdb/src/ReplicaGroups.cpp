// KDMMSnapAPI::updateReplicaGroups over the world's replica database.
#include "mmdb/KDMMSnapAPI.h"

#include "sim/World.h"

#include <algorithm>

namespace {

constexpr std::uint64_t kExternallyDeleted = 0x2;

sim::ReplicaEntity EntityOf(const SMArrayReplicaInfo &request, int number) {
    sim::ReplicaEntity entity;
    // Entity numbers start at 1. With two entities, number 2 reads index 1, while 0 or 3 gives a
    // default entity.
    if (number < 1 || number > static_cast<int>(request.Entities().size()))
        return entity;
    const SMReplicaEntityInfo &sent = request.Entities()[number - 1];
    entity.arrayNum = sent.getArrayNum();
    entity.entityId = sent.getEntityId();
    entity.entityName = sent.getEntityName();
    entity.entityType = sent.getEntityType();
    return entity;
}

// Replaces the request's entity numbers by full copies of the entities, so the stored group stands
// on its own once the request is gone.
sim::ReplicaGroup GroupOf(SMArrayReplicaInfo &request, const SMReplicaGroupInfo &sent, int copyId,
                          int appId) {
    sim::ReplicaGroup group;
    group.replicaGroupId = sent.getReplicaGroupId();
    group.groupId = sent.getGroupId();
    group.groupType = sent.getGroupType();
    group.flags = sent.getFlags();
    group.copyId = copyId;
    group.appId = appId;
    group.source = EntityOf(request, sent.getSrcEntityId());
    group.target = EntityOf(request, sent.getTgtEntityId());
    return group;
}

// With sameCopy true this finds the copy's own group for the relationship, with false a group held
// by another copy. The pointer leads into db.groups, so it must not be used after that list grows
// or shrinks.
sim::ReplicaGroup *HeldBy(sim::ReplicaDatabase &db, const std::string &groupId, bool sameCopy,
                          int copyId) {
    for (sim::ReplicaGroup &group : db.groups)
        if (group.groupId == groupId && (group.copyId == copyId) == sameCopy)
            return &group;
    return nullptr;
}

// Answers every group of the request; false when one is refused.
bool Answer(sim::ReplicaDatabase &db, SMArrayReplicaInfo &request, int copyId) {
    bool accepted = true;
    // Ids are drawn from a local counter, so a refused request uses none up. If the next id is 7,
    // two new groups are answered 7 and 8, and the database's counter moves to 9 only when Store
    // runs.
    int next = db.nextReplicaGroupId;
    for (SMReplicaGroupInfo &group : request.Groups()) {
        // A deletion reserves nothing, so it cannot be refused and keeps the replica group id it
        // was sent with.
        if (group.getFlags() & kExternallyDeleted)
            continue;
        if (sim::ReplicaGroup *other = HeldBy(db, group.getGroupId(), false, copyId)) {
            group.setError(1, "Relationship [" + group.getGroupId() +
                                  "] is already reserved for copy [" +
                                  std::to_string(other->copyId) + "].");
            accepted = false;
            // The loop goes on after a refusal, so the caller gets an answer for every conflicting
            // group and not just the first.
            continue;
        }
        const sim::ReplicaGroup *own = HeldBy(db, group.getGroupId(), true, copyId);
        group.setReplicaGroupId(own ? own->replicaGroupId : next++);
    }
    return accepted;
}

// Runs only after Answer has accepted the whole request, since it relies on the replica group ids
// that Answer wrote into the groups.
void Store(sim::ReplicaDatabase &db, SMArrayReplicaInfo &request, int copyId, int appId) {
    for (const SMReplicaGroupInfo &sent : request.Groups()) {
        if (sent.getFlags() & kExternallyDeleted) {
            auto &groups = db.groups;
            groups.erase(std::remove_if(groups.begin(), groups.end(),
                                        [&](const sim::ReplicaGroup &group) {
                                            // Both the copy and the id must match, so a request
                                            // cannot delete another copy's group. An id that is
                                            // not found removes nothing.
                                            return group.copyId == copyId &&
                                                   group.replicaGroupId == sent.getReplicaGroupId();
                                        }),
                         groups.end());
            continue;
        }
        sim::ReplicaGroup group = GroupOf(request, sent, copyId, appId);
        if (sim::ReplicaGroup *own = HeldBy(db, sent.getGroupId(), true, copyId))
            *own = group;
        else
            db.groups.push_back(group);
        // Only ever raises the counter: updating group 3 while the next id is 9 leaves it at 9.
        db.nextReplicaGroupId = std::max(db.nextReplicaGroupId, group.replicaGroupId + 1);
    }
}

} // namespace

int KDMMSnapAPI::updateReplicaGroups(std::uint64_t jobId, int copyId, int appId,
                                     SMArrayReplicaInfo &request) {
    // Held from the conflict check to the store, so no other caller can reserve the same
    // relationship in between.
    sim::Lock lock(sim::WorldMutex());
    sim::World &world = sim::TheWorld();
    std::vector<std::string> targets;
    for (const SMReplicaGroupInfo &group : request.Groups())
        targets.push_back(group.getGroupId());
    // Checked before Answer, so a failed call leaves the request as the caller sent it. For an
    // unknown database the fault rules are not consulted.
    if (!m_known || sim::TakeFault(world, "updateReplicaGroups", targets))
        return 0;
    sim::ReplicaDatabase &db = world.product.replicas;
    const bool accepted = Answer(db, request, copyId);
    if (accepted)
        Store(db, request, copyId, appId);
    sim::ReplicaUpdate update;
    update.jobId = jobId;
    update.copyId = copyId;
    update.appId = appId;
    update.accepted = accepted;
    // Built after Answer, so the record shows the assigned ids; refused requests are kept too,
    // with accepted false.
    for (const SMReplicaGroupInfo &group : request.Groups())
        update.groups.push_back(GroupOf(request, group, copyId, appId));
    db.updates.push_back(update);
    return accepted ? 1 : 0;
}

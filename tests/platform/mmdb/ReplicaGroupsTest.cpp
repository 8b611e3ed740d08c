// The database client's replica groups: reservations per copy, refusals, deletions, faults,
// and the documents the host hands over.
#include "mmdb/KDMMSnapAPI.h"
#include "mmdb/ReplicaDocuments.h"
#include "sim/World.h"
#include "json/kdjson.h"

#include <gtest/gtest.h>

namespace {

// Builds a request with one group between a source and a target entity. The ids returned by
// addReplEntity tie the group to its two ends, so both entities must be added before the group is
// filled in. The target starts as a copy of the source and keeps its entity id and type; only the
// array number and the name differ.
SMArrayReplicaInfo Request(const std::string &groupId, std::uint64_t flags = 0x10,
                           int replicaGroupId = 0) {
    SMArrayReplicaInfo request;
    SMReplicaEntityInfo source;
    source.setArrayNum(31);
    source.setEntityId("u-src");
    source.setEntityName("svmA:vol1");
    source.setEntityType(1);
    SMReplicaEntityInfo target = source;
    target.setArrayNum(32);
    target.setEntityName("svmB:vol1_dst");
    SMReplicaGroupInfo group;
    group.setGroupId(groupId);
    group.setGroupType(1);
    group.setSrcEntityId(request.addReplEntity(source, true));
    group.setTgtEntityId(request.addReplEntity(target, true));
    group.setFlags(flags);
    group.setReplicaGroupId(replicaGroupId);
    request.addReplGroup(group, true);
    return request;
}

// Returns a copy taken under the world's lock, so callers can compare the groups without holding
// it.
std::vector<sim::ReplicaGroup> Held() {
    sim::Lock lock(sim::WorldMutex());
    return sim::TheWorld().product.replicas.groups;
}

TEST(ReplicaGroups, ReservesOncePerCopyAndRefusesOtherCopies) {
    KDMMSnapAPI db(2);
    SMArrayReplicaInfo first = Request("rel-1");
    // The second argument, 3, is the copy that makes the reservation. The call writes the reserved
    // id back into the request, where the next line reads it.
    ASSERT_EQ(1, db.updateReplicaGroups(9, 3, 7, first));
    const int id = first.ReplicaGroupListBegin()->getReplicaGroupId();
    EXPECT_GT(id, 0);
    ASSERT_EQ(1u, Held().size());
    EXPECT_EQ("svmB:vol1_dst", Held()[0].target.entityName);
    EXPECT_EQ(32, Held()[0].target.arrayNum);

    // The same copy again keeps its id.
    SMArrayReplicaInfo again = Request("rel-1");
    // This request carries replica group id 0, as the first one did, so the match has to come from
    // the group id and the copy.
    ASSERT_EQ(1, db.updateReplicaGroups(9, 3, 7, again));
    EXPECT_EQ(id, again.ReplicaGroupListBegin()->getReplicaGroupId());
    EXPECT_EQ(1u, Held().size());

    // Another copy is refused, with the error on the group, and nothing is stored.
    SMArrayReplicaInfo other = Request("rel-1");
    EXPECT_EQ(0, db.updateReplicaGroups(9, 4, 7, other));
    EXPECT_GT(other.ReplicaGroupListBegin()->getErrorCode(), 0);
    // The text names copy 3, which holds the reservation, and not copy 4, which asked for it.
    EXPECT_NE(std::string::npos, other.ReplicaGroupListBegin()->getErrorString().find("copy [3]"));
    EXPECT_EQ(1u, Held().size());
}

TEST(ReplicaGroups, ExternallyDeletedGroupsAreDropped) {
    KDMMSnapAPI db(2);
    SMArrayReplicaInfo first = Request("rel-1");
    ASSERT_EQ(1, db.updateReplicaGroups(9, 3, 7, first));
    const int id = first.ReplicaGroupListBegin()->getReplicaGroupId();
    SMArrayReplicaInfo next = Request("rel-2");
    SMReplicaGroupInfo stale;
    stale.setGroupId("rel-1");
    stale.setReplicaGroupId(id);
    // The 0x2 bit marks the group as deleted outside, giving flags 0x12. Such an entry needs only
    // its ids and flags, with no source or target entity.
    stale.setFlags(0x10 | 0x2);
    next.addReplGroup(stale, true);
    ASSERT_EQ(1, db.updateReplicaGroups(9, 3, 7, next));
    // One request both reserves "rel-2" and drops "rel-1", so a single group is left.
    ASSERT_EQ(1u, Held().size());
    EXPECT_EQ("rel-2", Held()[0].groupId);
    // The new group must get a fresh id and not take over that of the group dropped in the same
    // call.
    EXPECT_NE(id, Held()[0].replicaGroupId);
}

TEST(ReplicaGroups, FaultsAndOtherDatabasesStoreNothing) {
    // The fault is spent on one call: the first update below fails, and the last one, on the same
    // object with the same request, succeeds.
    sim::FailNext("updateReplicaGroups", 1, "database down");
    KDMMSnapAPI db(2);
    SMArrayReplicaInfo request = Request("rel-1");
    EXPECT_EQ(0, db.updateReplicaGroups(9, 3, 7, request));
    // The fault is already used up here, so this refusal comes from the 1 passed to the
    // constructor in place of 2.
    KDMMSnapAPI other(1);
    EXPECT_EQ(0, other.updateReplicaGroups(9, 3, 7, request));
    EXPECT_TRUE(Held().empty());
    EXPECT_EQ(1, db.updateReplicaGroups(9, 3, 7, request));
}

TEST(ReplicaDocuments, ListsTheCopysGroupsAndMappings) {
    // With nothing stored, the group list is an empty string while the mapping list is an empty
    // JSON array. Code that parses the group list must allow for text that is not JSON.
    EXPECT_EQ("", mmdb::ReplicaGroupListJson(3));
    EXPECT_EQ("[]", mmdb::SvmMappingJson(3));
    KDMMSnapAPI db(2);
    SMArrayReplicaInfo request = Request("rel-1", 0x10 | 0x40);
    ASSERT_EQ(1, db.updateReplicaGroups(9, 3, 7, request));
    {
        sim::Lock lock(sim::WorldMutex());
        sim::SvmMapping mapping;
        mapping.copyId = 3;
        mapping.srcArrayName = "svmA";
        mapping.tgtArrayName = "svmB";
        mapping.srcArrayNum = 31;
        sim::TheWorld().product.replicas.mappings.push_back(mapping);
    }
    // The stored group belongs to copy 3, so the list for copy 4 stays empty.
    EXPECT_EQ("", mmdb::ReplicaGroupListJson(4));

    kdjson::Array groups;
    ASSERT_TRUE(groups.parse(mmdb::ReplicaGroupListJson(3)));
    ASSERT_EQ(1u, groups.size());
    const kdjson::Object &group = groups.get<kdjson::Object>(0);
    EXPECT_EQ("rel-1", group.get<kdjson::String>("GroupId"));
    // The flags come through unchanged: 0x10 | 0x40 is 0x50.
    EXPECT_EQ(0x50, static_cast<int>(group.get<kdjson::Number>("Flags")));
    // The key has to match the document's own spelling letter for letter.
    ASSERT_TRUE(group.has<kdjson::Object>("SrcEnitty"));
    EXPECT_EQ("svmA:vol1",
              group.get<kdjson::Object>("SrcEnitty").get<kdjson::String>("EntityName"));

    kdjson::Array mappings;
    ASSERT_TRUE(mappings.parse(mmdb::SvmMappingJson(3)));
    ASSERT_EQ(1u, mappings.size());
    const kdjson::Object &mapping = mappings.get<kdjson::Object>(0);
    EXPECT_EQ("svmB", mapping.get<kdjson::String>("TgtArrayName"));
    EXPECT_EQ(31, static_cast<int>(mapping.get<kdjson::Number>("SrcArrayNum")));
    // The mapping's source UUID was never set, and an unset text is left out of the document
    // instead of being written empty.
    EXPECT_FALSE(mapping.has<kdjson::String>("SrcArrayUUID"));
}

// Uses values that a floating-point or shortened text form would damage. They go straight into the
// world because the test is about writing the documents, not about reserving groups.
TEST(ReplicaDocuments, NumbersAreWrittenInFull) {
    {
        sim::Lock lock(sim::WorldMutex());
        sim::ReplicaGroup group;
        group.copyId = 3;
        // Seven digits are one more than a C++ stream prints for a floating-point value by
        // default; it would give 1.23457e+06.
        group.replicaGroupId = 1234567;
        // This is 2^63 + 16. Doubles of that size are 2048 apart, so passing through one would
        // lose the low bit.
        group.flags = 0x8000000000000010ULL;
        group.source.arrayNum = 2147483647;
        sim::TheWorld().product.replicas.groups.push_back(group);
        sim::SvmMapping mapping;
        mapping.copyId = 3;
        // The smallest int is written as a subtraction because 2147483648 does not fit an int
        // before the minus sign is applied.
        mapping.srcArrayNum = -2147483647 - 1;
        // This is 2^24 + 1, the first whole number that a 32-bit float cannot hold.
        mapping.replicaPairId = 16777217;
        sim::TheWorld().product.replicas.mappings.push_back(mapping);
    }
    kdjson::Array groups;
    ASSERT_TRUE(groups.parse(mmdb::ReplicaGroupListJson(3)));
    ASSERT_EQ(1u, groups.size());
    const kdjson::Object &group = groups.get<kdjson::Object>(0);
    EXPECT_EQ(1234567, static_cast<long long>(group.get<kdjson::Number>("ReplicaGroupId")));
    EXPECT_EQ(0x8000000000000010ULL,
              static_cast<unsigned long long>(group.get<kdjson::Number>("Flags")));
    EXPECT_EQ(2147483647,
              static_cast<long long>(
                  group.get<kdjson::Object>("SrcEnitty").get<kdjson::Number>("ArrayNum")));
    kdjson::Array mappings;
    ASSERT_TRUE(mappings.parse(mmdb::SvmMappingJson(3)));
    ASSERT_EQ(1u, mappings.size());
    const kdjson::Object &mapping = mappings.get<kdjson::Object>(0);
    EXPECT_EQ(-2147483648LL, static_cast<long long>(mapping.get<kdjson::Number>("SrcArrayNum")));
    EXPECT_EQ(16777217, static_cast<long long>(mapping.get<kdjson::Number>("ReplicaPairId")));
}

} // namespace

// Fuzz target for the relationship documents the host hands over from its database: the
// reservations (replica groups) and the SVM mappings of a replication request. The input is
// the reservations' text, a NUL, then the mappings' text.
//  - Reading any documents is safe, and reading is a function of the texts alone.
//  - A document refused leaves no record; one read gives no more records than it has
//    objects; each end's "<svm>:<volume>" is split at its first ':' (both empty without).
//  - A mirror copy is refused exactly when its mappings are missing or "[]", and otherwise
//    reads what a vault copy reads.
//  - What is written back parses to the same: the records, put into the database and written
//    again by its document writer, read back unchanged (reservations whose flags the
//    database's unsigned flags can hold).
#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "FuzzRequire.h"
#include "host/HostVocabulary.h"
#include "hostsim/OSUtil.h"
#include "hostsim/SnapItem.h"
#include "kd/EvDebug.h"
#include "mmdb/ReplicaDocuments.h"
#include "replication/RelationshipMgmt.h"
#include "sim/World.h"

namespace {

constexpr std::size_t kMaxInput = 16 * 1024;
constexpr KDUint64 kJob = 1;
constexpr int kCopyId = 3;
constexpr int kVault = KDSO::SNAP_COPY_TYPE_VAULT;
constexpr int kMirror = KDSO::SNAP_COPY_TYPE_MIRROR;

struct Read {
    bool reservationsRead = false, mappingsRead = false;
    std::vector<_DBRelationshipInfo> reservations;
    std::vector<_DBSVMMapping> mappings;
};

bool Same(const _DBRelationEntity &a, const _DBRelationEntity &b) {
    return a.ArrayNum == b.ArrayNum && a.sSVMName == b.sSVMName && a.EntityName == b.EntityName &&
           a.sVolumeName == b.sVolumeName && a.EntityId == b.EntityId && a.Flags == b.Flags;
}

bool Same(const _DBRelationshipInfo &a, const _DBRelationshipInfo &b) {
    return a.ReplicaGroupId == b.ReplicaGroupId && a.GroupId == b.GroupId &&
           a.GroupType == b.GroupType && a.Flags == b.Flags && Same(a.SrcEnitty, b.SrcEnitty) &&
           Same(a.TgtEntity, b.TgtEntity) && a.eStatus == b.eStatus;
}

bool Same(const _DBSVMMapping &a, const _DBSVMMapping &b) {
    return a.SrcArrayName == b.SrcArrayName && a.SrcArrayNum == b.SrcArrayNum &&
           a.SrcArrayUUID == b.SrcArrayUUID && a.TgtArrayName == b.TgtArrayName &&
           a.TgtArrayNum == b.TgtArrayNum && a.TgtArrayUUID == b.TgtArrayUUID &&
           a.Flags == b.Flags && a.ArchGroupCopyId == b.ArchGroupCopyId &&
           a.ReplicaPairId == b.ReplicaPairId;
}

template <typename T> bool SameList(const std::vector<T> &a, const std::vector<T> &b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(),
                                              [](const T &x, const T &y) { return Same(x, y); });
}

bool Same(const Read &a, const Read &b) {
    return a.reservationsRead == b.reservationsRead && a.mappingsRead == b.mappingsRead &&
           SameList(a.reservations, b.reservations) && SameList(a.mappings, b.mappings);
}

Read ReadDocuments(const std::string &reservations, const std::string &mappings, int copyType) {
    hostsim::OSUtil util(kJob);
    NAConnectionObjectCache cache(kJob, &util, nullptr);
    NARelationshipMgmt manager(&cache, kJob);
    hostsim::ItemData data;
    data.valuesJson[KDSO::GET_ARRAY_REPL_GROUP_INFO_JSN] = reservations;
    data.valuesJson[KDSO::GET_ARRAY_REPL_PAIR_INFO_JSN] = mappings;
    data.values[KDSO::GET_SNAP_COPY_TYPE] = copyType;
    hostsim::SnapItem item(data);
    Read read;
    read.reservationsRead = manager.GetRelationshipInfoFromDB(&item);
    read.mappingsRead = manager.GetSVMMappingFromDB(&item);
    read.reservations = manager.vDBRelationships;
    read.mappings = manager.vSVMMappings;
    return read;
}

void CheckEnd(const _DBRelationEntity &end) {
    const std::string::size_type colon = end.EntityName.find(':');
    if (colon == std::string::npos) {
        REQUIRE(end.sSVMName.empty() && end.sVolumeName.empty());
        return;
    }
    REQUIRE(end.sSVMName == end.EntityName.substr(0, colon));
    REQUIRE(end.sVolumeName == end.EntityName.substr(colon + 1));
}

sim::ReplicaEntity Entity(const _DBRelationEntity &end) {
    sim::ReplicaEntity entity;
    entity.arrayNum = end.ArrayNum;
    entity.entityId = end.EntityId;
    entity.entityName = end.EntityName;
    entity.flags = end.Flags;
    return entity;
}

// The records put into the database and written again by its writer.
void WriteBack(const Read &read, std::string &reservations, std::string &mappings,
               std::vector<_DBRelationshipInfo> &kept) {
    sim::Lock lock(sim::WorldMutex());
    sim::ReplicaDatabase &database = sim::TheWorld().product.replicas;
    database = sim::ReplicaDatabase();
    for (const _DBRelationshipInfo &record : read.reservations) {
        if (record.Flags < 0)
            continue;
        kept.push_back(record);
        sim::ReplicaGroup group;
        group.replicaGroupId = record.ReplicaGroupId;
        group.groupId = record.GroupId;
        group.groupType = record.GroupType;
        group.flags = static_cast<std::uint64_t>(record.Flags);
        group.copyId = kCopyId;
        group.source = Entity(record.SrcEnitty);
        group.target = Entity(record.TgtEntity);
        database.groups.push_back(group);
    }
    for (const _DBSVMMapping &record : read.mappings) {
        sim::SvmMapping mapping;
        mapping.copyId = kCopyId;
        mapping.srcArrayNum = record.SrcArrayNum;
        mapping.srcArrayName = record.SrcArrayName;
        mapping.srcArrayUUID = record.SrcArrayUUID;
        mapping.tgtArrayNum = record.TgtArrayNum;
        mapping.tgtArrayName = record.TgtArrayName;
        mapping.tgtArrayUUID = record.TgtArrayUUID;
        mapping.flags = record.Flags;
        mapping.archGroupCopyId = record.ArchGroupCopyId;
        mapping.replicaPairId = record.ReplicaPairId;
        database.mappings.push_back(mapping);
    }
    reservations = mmdb::ReplicaGroupListJson(kCopyId);
    mappings = mmdb::SvmMappingJson(kCopyId);
    database = sim::ReplicaDatabase();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    if (size > kMaxInput)
        return 0;
    const std::string input(reinterpret_cast<const char *>(data), size);
    const std::string reservations = input.c_str();
    const std::string mappings =
        reservations.size() < input.size() ? input.c_str() + reservations.size() + 1 : "";

    const Read read = ReadDocuments(reservations, mappings, kVault);
    REQUIRE(Same(read, ReadDocuments(reservations, mappings, kVault)));
    if (!read.reservationsRead)
        REQUIRE(read.reservations.empty());
    if (!read.mappingsRead)
        REQUIRE(read.mappings.empty());
    REQUIRE(read.reservations.size() <=
            static_cast<std::size_t>(std::count(reservations.begin(), reservations.end(), '{')));
    REQUIRE(read.mappings.size() <=
            static_cast<std::size_t>(std::count(mappings.begin(), mappings.end(), '{')));
    for (const _DBRelationshipInfo &record : read.reservations) {
        CheckEnd(record.SrcEnitty);
        CheckEnd(record.TgtEntity);
    }

    const Read mirror = ReadDocuments(reservations, mappings, kMirror);
    const bool noMapping = mappings.empty() || mappings == "[]";
    REQUIRE(mirror.mappingsRead == (read.mappingsRead && !noMapping));
    REQUIRE(SameList(mirror.reservations, read.reservations));
    if (mirror.mappingsRead)
        REQUIRE(SameList(mirror.mappings, read.mappings));

    std::string reservationsWritten, mappingsWritten;
    std::vector<_DBRelationshipInfo> kept;
    WriteBack(read, reservationsWritten, mappingsWritten, kept);
    const Read again = ReadDocuments(reservationsWritten, mappingsWritten, kVault);
    if (read.reservationsRead) {
        REQUIRE(again.reservationsRead);
        REQUIRE(SameList(again.reservations, kept));
    }
    if (read.mappingsRead) {
        REQUIRE(again.mappingsRead);
        REQUIRE(SameList(again.mappings, read.mappings));
    }
    kdlog::ClearCapture();
    return 0;
}

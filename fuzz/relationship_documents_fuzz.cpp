// Fuzz target for the relationship documents the host hands over from its database: the
// reservations (replica groups) and the SVM mappings of a replication request. The input is
// the reservations' text, a NUL, then the mappings' text.
//  - Reading any documents is safe, and reading is a function of the texts alone.
//  - A document refused leaves no record; one read gives no more records than it has
//    objects; each end's "<svm>:<volume>" is split at its first ':' (both empty without).
//  - The reader says what it found in its log lines: a vault copy without mapping logs so,
//    a document it cannot read is logged with its text. A mirror copy is refused, with its
//    message on the item and code 62008, exactly where a vault copy is told it has no
//    mapping, and otherwise reads what a vault copy reads; the database's own document of
//    an empty mapping list is one a mirror copy is refused for.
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

// What the reader said of the mapping document, in its log lines and on the item.
enum class Mappings {
    Read,          // the mappings were read
    NoneForVault,  // "No SVM Mapping found. ..." logged: a vault copy without mapping
    MirrorRefused, // the mirror message logged on the item and set with 62008
    Malformed,     // "Failed to parse SVM mapping from JSON input: <text>" logged
};

struct Read {
    bool reservationsRead = false, mappingsRead = false;
    std::vector<_DBRelationshipInfo> reservations;
    std::vector<_DBSVMMapping> mappings;
    Mappings said = Mappings::Read;
};

const char *const kNoneForVault =
    "No SVM Mapping found. This is applicable only for primary replica copy.";
const char *const kMirrorRefused =
    "KDSnapNetApp::GetSVMMappingFromDB - No SVM Mapping found in the DB for the mirror copy. "
    "Mirror copy should be associated with at least one SVM mapping.";

bool Logged(const std::vector<kdlog::Line> &lines, const std::string &text) {
    return std::any_of(lines.begin(), lines.end(),
                       [&](const kdlog::Line &line) { return line.text == text; });
}

// Exactly one of the reader's answers, each consistent with its result.
Mappings Said(const Read &read, const std::string &mappings, const hostsim::SnapItem &item) {
    const std::vector<kdlog::Line> lines = kdlog::Captured();
    const bool none = Logged(lines, kNoneForVault);
    const bool malformed =
        Logged(lines, "Failed to parse SVM mapping from JSON input: " + mappings);
    const std::vector<hostsim::LogLine> itemLogs = item.Logs();
    const bool refused =
        item.ErrorCode() == HOST_ERR_STORAGE_LAYOUT && item.ErrorText() == kMirrorRefused &&
        std::any_of(itemLogs.begin(), itemLogs.end(), [](const hostsim::LogLine &line) {
            return line.level == 2 && line.text == kMirrorRefused;
        });
    REQUIRE(int(none) + int(malformed) + int(refused) <= 1);
    if (none) {
        REQUIRE(read.mappingsRead && read.mappings.empty());
        return Mappings::NoneForVault;
    }
    if (malformed || refused) {
        REQUIRE(!read.mappingsRead);
        return malformed ? Mappings::Malformed : Mappings::MirrorRefused;
    }
    REQUIRE(read.mappingsRead);
    return Mappings::Read;
}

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
           SameList(a.reservations, b.reservations) && SameList(a.mappings, b.mappings) &&
           a.said == b.said;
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
    kdlog::ClearCapture();
    read.mappingsRead = manager.GetSVMMappingFromDB(&item);
    read.reservations = manager.vDBRelationships;
    read.mappings = manager.vSVMMappings;
    read.said = Said(read, mappings, item);
    kdlog::ClearCapture();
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

    // A mirror copy is refused where a vault copy is told it has no mapping, and otherwise
    // reads what a vault copy reads.
    const Read mirror = ReadDocuments(reservations, mappings, kMirror);
    REQUIRE(read.said != Mappings::MirrorRefused && mirror.said != Mappings::NoneForVault);
    REQUIRE((mirror.said == Mappings::MirrorRefused) == (read.said == Mappings::NoneForVault));
    REQUIRE((mirror.said == Mappings::Malformed) == (read.said == Mappings::Malformed));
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
    // The database's document of no mapping is what a mirror copy is refused for.
    const Read mirrorAgain = ReadDocuments(reservationsWritten, mappingsWritten, kMirror);
    REQUIRE((mirrorAgain.said == Mappings::MirrorRefused) == read.mappings.empty());
    if (!read.mappings.empty())
        REQUIRE(mirrorAgain.said == Mappings::Read &&
                SameList(mirrorAgain.mappings, read.mappings));
    kdlog::ClearCapture();
    // The calls the readers made are counted in the world; nothing of it outlives the input.
    sim::ResetWorld();
    return 0;
}

// Fuzz target for the replication metadata of a prepared item
// ("server|dstPath|srcPath|guid|constituent|") and the "<svm>:<volume>" relationship paths.
//  - Parsing any text is safe, and parsing is a function of the text alone.
//  - A metadata text read in full starts with its first four fields joined by '|'; the
//    fields hold no '|'; a longer text does not change what its complete prefix gave. A text
//    that leaves the server, a path or the version id empty says so in the log.
//  - What the preparation writes is what the run reads: a text whose fields a replication
//    could have (a mirror from <svm>:<volume> to <server>:<volume> on another vserver, a
//    version id, "true" or "false") is written by kdso_prepareRemoteSnaps itself, over a
//    world of those names, exactly as the text's complete prefix stands; the constituent
//    flag and SVM-DR target path are read from it.
//  - A relationship path read is its SVM (without ':') and volume joined by ':'; a path
//    without ':' clears both; an empty path leaves both as they were.
#include <algorithm>
#include <cctype>
#include <cstdint>
#include <string>

#include "FuzzHostText.h"
#include "FuzzRequire.h"
#include "host/HostVocabulary.h"
#include "hostsim/OSUtil.h"
#include "hostsim/SnapItem.h"
#include "kd/EvDebug.h"
#include "mmdb/ReplicaDocuments.h"
#include "replication/PrepareRemoteSnaps.h"
#include "replication/RelationshipRecords.h"
#include "replication/ReplicationMetadata.h"
#include "sim/Builder.h"
#include "sim/Find.h"
#include "sim/World.h"

namespace {

constexpr std::size_t kMaxInput = 16 * 1024;
constexpr int kCopyId = 3;
constexpr int kSourceId = 31;
constexpr int kTargetId = 32;
const char *const kSnapshot = "SP_1_100";

struct Metadata {
    bool complete = false;
    std::string server, dst, src, guid, svmDrTarget;
    bool constituent = false;
    bool operator==(const Metadata &o) const {
        return complete == o.complete && server == o.server && dst == o.dst && src == o.src &&
               guid == o.guid && svmDrTarget == o.svmDrTarget && constituent == o.constituent;
    }
};

Metadata Read(const std::string &text) {
    Metadata m;
    _NAReplicationInfo transfer;
    m.complete = ParseReplicationMetaData(text, transfer, m.server, 1);
    m.dst = transfer.sDstPath;
    m.src = transfer.sSrcPath;
    m.guid = transfer.sVersionGUID;
    m.constituent = transfer.bIsSVMDRConstituent;
    m.svmDrTarget = transfer.sSVMDRTargetPath;
    return m;
}

// ---- the preparation as the writer

// The names of a replication the world can be built of: the source and destination
// vservers (distinct) and volumes, the version id and the constituent flag as written.
struct Replication {
    std::string sourceSvm, sourceVolume, targetSvm, targetVolume, guid;
    bool constituent = false;
};

bool IsName(const std::string &name, std::size_t longest, bool leadingUnderscore) {
    if (name.empty() || name.size() > longest)
        return false;
    const unsigned char first = static_cast<unsigned char>(name[0]);
    if (!std::isalpha(first) && !(leadingUnderscore && first == '_'))
        return false;
    return std::all_of(name.begin(), name.end(), [](char c) {
        return std::isalnum(static_cast<unsigned char>(c)) || c == '_';
    });
}

bool SplitPath(const std::string &path, std::string &svm, std::string &volume) {
    const std::string::size_type colon = path.find(':');
    if (colon == std::string::npos)
        return false;
    svm = path.substr(0, colon);
    volume = path.substr(colon + 1);
    return true;
}

// The fields of text as a replication could have them (its fifth field "true" or "false").
bool AsReplication(const std::string &prefix, const Metadata &m, Replication &r) {
    if (!m.complete || m.guid.empty() || !SplitPath(m.src, r.sourceSvm, r.sourceVolume) ||
        !SplitPath(m.dst, r.targetSvm, r.targetVolume) || r.targetSvm != m.server)
        return false;
    const std::string flag = prefix.substr(prefix.rfind('|', prefix.size() - 2) + 1);
    if (flag != "true|" && flag != "false|")
        return false;
    r.guid = m.guid;
    r.constituent = m.constituent;
    // Vserver names apart from each other and from the clusters' and interfaces' names.
    return IsName(r.sourceSvm, 40, false) && IsName(r.targetSvm, 40, false) &&
           IsName(r.sourceVolume, 203, true) && IsName(r.targetVolume, 203, true) &&
           !sim::SameName(r.sourceSvm, r.targetSvm) &&
           !sim::SameName(r.sourceSvm.substr(0, 4), "fzcl") &&
           !sim::SameName(r.targetSvm.substr(0, 4), "fzcl");
}

void BuildWorld(const Replication &r) {
    sim::ResetWorld();
    sim::Builder builder;
    builder.Cluster("fzclA")
        .Address("10.90.0.1")
        .Login("admin", "FzclA-Admin-Pass")
        .Vserver(r.sourceSvm)
        .Login("vsadmin", "FzSource-Vs-Pass")
        .Lif(r.sourceSvm + "-mgmt", "10.90.1.1", sim::Role::Management)
        .Register(kSourceId)
        .Volume(r.sourceVolume)
        .Lun("lun1")
        .Snapshot(kSnapshot);
    builder.Cluster("fzclB")
        .Address("10.91.0.1")
        .Login("admin", "FzclB-Admin-Pass")
        .Vserver(r.targetSvm)
        .Login("vsadmin", "FzTarget-Vs-Pass")
        .Lif(r.targetSvm + "-mgmt", "10.91.1.1", sim::Role::Management)
        .Register(kTargetId)
        .Volume(r.targetVolume);
    sim::Lock lock(sim::WorldMutex());
    builder.Relationship(3, {r.sourceSvm, r.sourceVolume, ""}, {r.targetSvm, r.targetVolume, ""});
    sim::World &world = sim::TheWorld();
    world.relationships.back().constituent = r.constituent;
    sim::Volume *volume = sim::FindVolume(*sim::FindSystem(world, r.sourceSvm), r.sourceVolume);
    volume->snapshots.back().versionGuid = r.guid;
    sim::SvmMapping mapping;
    mapping.copyId = kCopyId;
    mapping.srcArrayName = r.sourceSvm;
    mapping.srcArrayNum = kSourceId;
    mapping.tgtArrayName = r.targetSvm;
    mapping.tgtArrayNum = kTargetId;
    world.product.replicas.mappings.push_back(mapping);
}

// The metadata kdso_prepareRemoteSnaps stores for the replication's one source snapshot of
// a mirror copy; empty when it stores none.
std::string WrittenByThePreparation(const Replication &r) {
    BuildWorld(r);
    hostsim::OSUtil util(77);
    hostsim::ItemData data;
    const std::string path = "/vol/" + r.sourceVolume + "/lun1";
    data.sourceDevice = path;
    data.arrayName = r.sourceSvm;
    data.metadata[SM_MDT_SOURCE_SNAP_UUID] = {r.sourceSvm + "|" + r.sourceVolume + "|" + kSnapshot +
                                              "|" + path};
    data.values[KDSO::GET_SNAP_COPY_TYPE] = KDSO::SNAP_COPY_TYPE_MIRROR;
    data.values[KDSO::GET_VALUE_SUBCLINET_ID] = 7;
    data.values[KDSO::GET_VALUE_COPY_ID] = kCopyId;
    data.values[KDSO::GET_IS_SOURCE_COPY_PRIMARY_SNAP] = 1;
    data.valuesJson[KDSO::GET_ARRAY_REPL_GROUP_INFO_JSN] = mmdb::ReplicaGroupListJson(kCopyId);
    data.valuesJson[KDSO::GET_ARRAY_REPL_PAIR_INFO_JSN] = mmdb::SvmMappingJson(kCopyId);
    hostsim::SnapItem item(data);
    item.AttachOSUtil(&util);
    KDSO::SnapInfo *items[] = {&item};
    kdso_prepareRemoteSnaps(items, 1, &util);
    const std::string written = item.Metadata(SM_MDT_REPLICATION_METADATA).value_or("");
    sim::ResetWorld();
    return written;
}

// ---- checks

bool LoggedAsIncomplete(const std::string &text) {
    const std::vector<kdlog::Line> lines = kdlog::Captured();
    return std::any_of(lines.begin(), lines.end(), [&](const kdlog::Line &line) {
        return line.text == "Failed to parse metadata [" + text + "]";
    });
}

void CheckMetadata(const std::string &text) {
    kdlog::ClearCapture();
    const Metadata m = Read(text);
    const bool fieldMissing = m.server.empty() || m.dst.empty() || m.src.empty() || m.guid.empty();
    REQUIRE(LoggedAsIncomplete(text) == (!text.empty() && fieldMissing));
    kdlog::ClearCapture();
    REQUIRE(Read(text) == m);
    const std::size_t bars = std::count(text.begin(), text.end(), '|');
    REQUIRE(m.complete == (bars >= 5));
    if (!m.complete) {
        REQUIRE(!m.constituent && m.svmDrTarget.empty());
        return;
    }
    const std::string joined = m.server + "|" + m.dst + "|" + m.src + "|" + m.guid + "|";
    REQUIRE(text.compare(0, joined.size(), joined) == 0);
    for (const std::string *field : {&m.server, &m.dst, &m.src, &m.guid})
        REQUIRE(field->find('|') == std::string::npos);
    if (m.constituent) {
        const std::string::size_type colon = m.dst.find(':');
        REQUIRE(m.svmDrTarget == (colon == std::string::npos ? "" : m.dst.substr(0, colon + 1)));
    } else {
        REQUIRE(m.svmDrTarget.empty());
    }
    // What follows the fifth '|' is not read.
    std::string::size_type end = 0;
    for (int i = 0; i < 5; ++i)
        end = text.find('|', end) + 1;
    const std::string prefix = text.substr(0, end);
    REQUIRE(Read(prefix) == m);
    Replication replication;
    if (AsReplication(prefix, m, replication))
        REQUIRE(WrittenByThePreparation(replication) == prefix);
}

void CheckPath(const std::string &text) {
    std::string svm = "stale-svm", volume = "stale-volume";
    const bool parsed = ParseRelationshipPath(text, svm, volume);
    if (text.empty()) {
        REQUIRE(!parsed && svm == "stale-svm" && volume == "stale-volume");
        return;
    }
    REQUIRE(parsed == (text.find(':') != std::string::npos));
    if (!parsed) {
        REQUIRE(svm.empty() && volume.empty());
        return;
    }
    REQUIRE(svm.find(':') == std::string::npos && svm + ":" + volume == text);
    std::string svmAgain, volumeAgain;
    REQUIRE(ParseRelationshipPath(svm + ":" + volume, svmAgain, volumeAgain));
    REQUIRE(svmAgain == svm && volumeAgain == volume);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    if (size > kMaxInput)
        return 0;
    const std::string text = HostText(data, size);
    CheckMetadata(text);
    CheckPath(text);
    kdlog::ClearCapture();
    return 0;
}

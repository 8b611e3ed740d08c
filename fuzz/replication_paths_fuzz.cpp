// Fuzz target for the replication metadata of a prepared item
// ("server|dstPath|srcPath|guid|constituent|") and the "<svm>:<volume>" relationship paths.
//  - Parsing any text is safe, and parsing is a function of the text alone.
//  - A metadata text read in full starts with its first four fields joined by '|'; the
//    fields hold no '|'; written again in the preparation's form they read back the same,
//    the constituent flag and SVM-DR target path included. A text that is not read in full
//    says so, and a longer text does not change what its complete prefix gave.
//  - A relationship path read is its SVM (without ':') and volume joined by ':'; a path
//    without ':' clears both; an empty path leaves both as they were.
#include <algorithm>
#include <cstdint>
#include <string>

#include "FuzzHostText.h"
#include "FuzzRequire.h"
#include "kd/EvDebug.h"
#include "replication/RelationshipRecords.h"
#include "replication/ReplicationMetadata.h"

namespace {

constexpr std::size_t kMaxInput = 16 * 1024;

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

// The preparation's form of the metadata.
std::string Written(const Metadata &m) {
    return m.server + "|" + m.dst + "|" + m.src + "|" + m.guid + "|" +
           (m.constituent ? "true" : "false") + "|";
}

void CheckMetadata(const std::string &text) {
    const Metadata m = Read(text);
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
    const std::string written = Written(m);
    REQUIRE(Read(written) == m);
    // What follows the fifth '|' is not read.
    std::string::size_type end = 0;
    for (int i = 0; i < 5; ++i)
        end = text.find('|', end) + 1;
    REQUIRE(Read(text.substr(0, end)) == m);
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

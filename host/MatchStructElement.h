// A search predicate over the array client library's lists, built from a name and a path.
// Every comparison is exact and case-sensitive; a linear search takes the first match.
#pragma once
#include "host/OntapRecords.h"

#include <string>

// The text before the second '/' searched from the second character, or the whole path
// ("/vol/vol1/qt1" -> "/vol/vol1"): what a relationship's destination path is compared by.
std::string CutAfterVolume(const std::string &path);

struct MatchStructElement {
    MatchStructElement(const std::string &name, const std::string &path)
        : sName(name), sPath(path) {}

    // The volume's name and its junction path (where reporting keeps the volume path).
    bool operator()(const VolumeInfo_t &volume) const;
    // The LUN's path; the name is not used.
    bool operator()(const LunInfo_t &lun) const;
    // The destination path cut after its volume ("/vol/vol1/qt1" -> "/vol/vol1").
    bool operator()(const SVSMRelationshipInfo &relationship) const;

    std::string sName;
    std::string sPath;
};

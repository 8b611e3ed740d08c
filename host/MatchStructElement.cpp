/*
 * Tests list records of three kinds against one stored name and path by plain string equality.
 */
#include "host/MatchStructElement.h"

std::string CutAfterVolume(const std::string &path) {
    // Starting at index 1 skips a leading '/': "/vol/vol1/qt1" has its next slashes at 4 and 9,
    // leaving nine characters.
    const std::string::size_type first = path.find('/', 1);
    if (first == std::string::npos)
        return path;
    const std::string::size_type second = path.find('/', first + 1);
    return second == std::string::npos ? path : path.substr(0, second);
}

bool MatchStructElement::operator()(const VolumeInfo_t &volume) const {
    return volume.sName == sName && volume.sJunctionPath == sPath;
}

bool MatchStructElement::operator()(const LunInfo_t &lun) const {
    return lun.sPath == sPath;
}

bool MatchStructElement::operator()(const SVSMRelationshipInfo &relationship) const {
    return CutAfterVolume(relationship.sDstPath) == sPath;
}

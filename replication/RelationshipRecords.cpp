/*
 * Turns raw document values into the forms the records hold, splitting a path into SVM and volume
 * name and narrowing a number to 32 bits, with no state shared between the two.
 */
#include "replication/RelationshipRecords.h"

#include "kd/EvDebug.h"

#include <cmath>
#include <limits>

bool ParseRelationshipPath(const std::string &path, std::string &svmName, std::string &volumeName) {
    const char *tag = "ParseRelationshipPath";
    if (path.empty()) {
        EvDebug().DebugLvl(tag, -1, "%s", "Relationship path is empty.");
        return false;
    }
    svmName.clear();
    volumeName.clear();
    EvDebug().DebugLvl(tag, 3, " Dataset member[%s]", path.c_str());
    const std::string::size_type colon = path.find(':');
    // Both outputs are already cleared, so a path without a colon leaves them empty.
    if (colon == std::string::npos)
        return false;
    svmName = path.substr(0, colon);
    volumeName = path.substr(colon + 1);
    EvDebug().DebugLvl(tag, 3, "Relationship path[%s], SVM name[%s], volume name[%s]", path.c_str(),
                       svmName.c_str(), volumeName.c_str());
    return true;
}

std::int32_t DocumentInt32(long double number) {
    if (std::isnan(number))
        return 0;
    const long double truncated = std::trunc(number);
    // Converting an out-of-range value to an integer is undefined, so the bounds come first:
    // 3000000000 gives 2147483647, while -2.9 gives -2.
    if (truncated >= static_cast<long double>(std::numeric_limits<std::int32_t>::max()))
        return std::numeric_limits<std::int32_t>::max();
    if (truncated <= static_cast<long double>(std::numeric_limits<std::int32_t>::min()))
        return std::numeric_limits<std::int32_t>::min();
    return static_cast<std::int32_t>(truncated);
}

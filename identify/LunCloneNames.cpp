/*
 * Builds the name and path of a LUN clone from text alone, without asking the array. The same
 * inputs therefore give the same result each time, which lets a clone be found again by its
 * computed name.
 */
#include "identify/LunCloneNames.h"

#include "kd/EvDebug.h"

#include <cstring>

namespace {

const char *const kSnapshotSeparators = ":\\/ +";
const char *const kPathSeparators = ":\\/ ";

std::string ReplaceEach(std::string text, const char *characters) {
    // The NUL test is needed because strchr also matches the terminator of its list.
    for (char &c : text)
        if (c != '\0' && std::strchr(characters, c))
            c = '_';
    return text;
}

} // namespace

bool GetLunCloneName(const std::string &snapName, const std::string &lunPath, int cloneId,
                     std::string &cloneName) {
    std::string path = lunPath;
    if (!path.empty() && path.back() == '/')
        path.pop_back();
    // Snapshot "s:1+a", path "/vol/v1/lun 0/" and id 7 give "s_1_a__vol_v1_lun_0_7"; the double
    // underscore is the joining one plus the path's leading slash.
    cloneName = ReplaceEach(snapName, kSnapshotSeparators) + "_" +
                ReplaceEach(path, kPathSeparators) + "_" + std::to_string(cloneId);
    return true;
}

void GetClonePath(KDUint64 jobId, const std::string &basePath, const std::string &cloneName,
                  std::string &clonePath, bool inSubDirectory) {
    const std::string::size_type slash = basePath.rfind('/');
    if (slash == std::string::npos) {
        EvDebug log;
        log.DebugLvl("GetClonePath", -1, jobId, "Error:Unable to determine base path.");
        clonePath.clear();
        return;
    }
    if (inSubDirectory)
        clonePath = basePath.substr(0, slash) + "_KDclone/" + cloneName;
    else
        clonePath = basePath.substr(0, slash + 1) + cloneName;
}

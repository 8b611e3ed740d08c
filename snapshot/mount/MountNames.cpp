/*
 * Builds the names by plain string work and asks the array only whether a clone of a given name
 * exists. A volume clone name starts as raw text chosen by item options and clone id, then is
 * cleaned, cut to its limit and given a letter in front. The unmount lookup runs the same steps
 * and tries the 20-character snapshot form when the array does not list the current name. Nothing
 * is kept between calls: the results follow from the arguments, the item's options and flags and
 * one registry setting, so making a clone and finding it again need equal inputs.
 */
#include "snapshot/mount/MountNames.h"

#include "host/HostVocabulary.h"
#include "host/ItemFlags.h"
#include "host/SettingsReaders.h"
#include "kd/EvDebug.h"

#include <cctype>
#include <vector>

namespace {

const char *const kCloneNameTag = "GetVolCloneName2";
const char *const kCloneLookupTag = "KDSnapNetApp::GetVolCloneName3";
const char *const kCloneEnding = "_KDclone";
// Both clone limits count the finished name, ending included.
constexpr std::size_t kClusterCloneNameLimit = 202;
constexpr std::size_t kSevenModeCloneNameLimit = 249;
constexpr std::size_t kOldSnapNameLength = 20;
constexpr std::size_t kPolicyNameLimit = 256;
constexpr std::size_t kOldCloneNameLimit = 250;

// Spelled out as ASCII ranges so that the answer does not depend on the locale; a byte of a
// multi-byte character is simply not a letter.
bool IsAsciiLetter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool IsAsciiAlnum(char c) {
    return IsAsciiLetter(c) || (c >= '0' && c <= '9');
}

// Works on its own copy and swaps one character for one, so the caller's text stays and lengths
// never change.
std::string ReplaceEach(std::string text, const char *characters) {
    for (char &c : text)
        for (const char *p = characters; *p; ++p)
            if (c == *p)
                c = '_';
    return text;
}

// The parent directory of the last path element, or "DUMMY" with fewer than two '/'.
std::string QtreePart(const std::string &sourcePath) {
    const std::size_t last = sourcePath.rfind('/');
    // A '/' at position 0 must stop here: last - 1 would wrap round and the second search would
    // cover the whole path. "/vol/vol1/qt/lun0" gives "qt", "/lun0" gives "DUMMY".
    if (last == std::string::npos || last == 0)
        return "DUMMY";
    const std::size_t before = sourcePath.rfind('/', last - 1);
    if (before == std::string::npos)
        return "DUMMY";
    const std::string qtree = sourcePath.substr(before + 1, last - before - 1);
    EvDebug().DebugLvl(kCloneNameTag, 3, "QTree:[%s]", qtree.c_str());
    return qtree;
}

// "_<id>" of the archive file of a multi-VM test clone, or "".
std::string ArchiveFilePart(KDSO::SnapInfo *item) {
    // The snapshot action and the volume must both carry the flag; one alone adds nothing.
    if (!IsSnapActionFlagSet(item, SNAP_ACTION_ARCHFILE_ID_IN_CLONE_NAME) ||
        !IsVolumeFlagSet(item, VOLUME_FLAG_ARCHFILE_ID_IN_CLONE_NAME))
        return std::string();
    int allowed = 0;
    GetRegInt(nullptr, "iAllowMultiVMTestCloneJob", &allowed);
    int archiveId = 0;
    // GetValue reports success with 0. The setting is tested first, so the id is not even read
    // while it is off.
    if (allowed == 0 || item->GetValue(KDSO::GET_VALUE_VOL_ARCHFILE_ID, &archiveId) != 0 ||
        archiveId <= 0)
        return std::string();
    EvDebug().DebugLvl(kCloneNameTag, 3, "Vol Archfile [%d]", archiveId);
    return "_" + std::to_string(archiveId);
}

std::string RawCloneName(KDSO::SnapInfo *item, const std::string &sourcePath,
                         const std::string &volume, const std::string &snapName,
                         const std::string &suffix, bool isSnapVault, std::int32_t cloneId) {
    const bool lrep = item->IsOptionSet(SNAP_OPT_LREP_DESTINATION);
    const bool fromFile = item->IsOptionSet(SNAP_OPT_LREP_INQ_NAME_FROM_METADATA);
    // Stays "DUMMY" for an item that has only the metadata option, so its name holds that word as
    // a fixed part: vol1, id 7 and snapshot SP_2 give "vol1_7_DUMMY_SP_2_KDclone".
    std::string qtree = "DUMMY";
    if (lrep)
        qtree = QtreePart(sourcePath);
    const std::string idText = std::to_string(cloneId);
    EvDebug().DebugLvl(kCloneNameTag, 3, "Mount host id:[%d]", cloneId);
    const std::string idPart = cloneId > 0 ? idText + "_" : std::string();
    // The combined case has to come before the two single ones. It leaves the suffix out; only the
    // plain SnapVault name below uses it.
    if (isSnapVault && lrep)
        return volume + "_" + idPart + qtree + "_" + snapName + kCloneEnding;
    if (isSnapVault)
        return volume + "_" + idPart + snapName + suffix + kCloneEnding;
    if (lrep || fromFile)
        return volume + "_" + idPart + qtree + "_" + snapName + kCloneEnding;
    // Without a positive id the archive file part is left out too, whatever the flags say.
    if (cloneId <= 0)
        return volume + "_" + snapName + kCloneEnding;
    return volume + "_" + idPart + snapName + ArchiveFilePart(item) + kCloneEnding;
}

// Cluster mode "/<vserver>/<name>", 7-mode the bare name; false for a cluster path without
// a vserver component.
bool CloneVolumePath(const std::string &sourcePath, const std::string &name, bool isCluster,
                     std::string &path) {
    if (!isCluster) {
        path = name;
        return true;
    }
    // The search starts behind the leading '/', so "/vs1/vol1/qt" with the name c1 becomes
    // "/vs1/c1", while "/vs1" has no end for its first component and fails with path untouched.
    const std::size_t end = sourcePath.find('/', 1);
    if (sourcePath.size() < 2 || end == std::string::npos)
        return false;
    path = "/" + sourcePath.substr(1, end - 1) + "/" + name;
    return true;
}

bool CloneExists(ManageONTAP &ontap, const std::string &path) {
    std::vector<VolumeInfo_t> volumes;
    // A query that fails counts the same as a clone that is not there.
    return ontap.GetVolumeList(volumes, path, std::vector<std::string>()) == 1 && !volumes.empty();
}

// Keeps the last limit characters of a longer share or snapshot part.
std::string KeepTail(const std::string &text, std::size_t limit) {
    return text.size() > limit ? text.substr(text.size() - limit) : text;
}

} // namespace

std::string GetNormalizedSnapName(const std::string &snapName) {
    return ReplaceEach(snapName, ":\\/ -+");
}

std::string GetNormalizedSnapNameOld(const std::string &snapName) {
    return GetNormalizedSnapName(snapName.substr(0, kOldSnapNameLength));
}

void GetVolCloneName2(KDSO::SnapInfo *item, const std::string &sourcePath,
                      const std::string &volume, const std::string &snapName, std::string &name,
                      const std::string &suffix, bool isSnapVault, std::int32_t cloneId,
                      bool isCluster) {
    // The caller's name is overwritten, not extended.
    name = RawCloneName(item, sourcePath, volume, snapName, suffix, isSnapVault, cloneId);
    for (char &c : name)
        if (c != '_' && !IsAsciiAlnum(c)) {
            c = '_';
            EvDebug().DebugLvl(kCloneNameTag, 1, "%s",
                               "Replacing non-alphanumberic character with '_'");
        }
    const std::size_t limit = isCluster ? kClusterCloneNameLimit : kSevenModeCloneNameLimit;
    if (name.size() > limit) {
        // The front is dropped because the snapshot and the ending, which tell clones apart, stand
        // at the back. A cluster name of 210 characters loses its first 8.
        name = name.substr(name.size() - limit);
        EvDebug().DebugLvl(kCloneNameTag, 1, "Truncating vol clone name to %zu characters", limit);
    }
    // Comes after the cut, which can bring a digit or '_' to the front. Replacing instead of
    // inserting keeps the length within the limit, and the ending guarantees that name[0] exists.
    if (!IsAsciiLetter(name[0])) {
        name[0] = 'S';
        EvDebug().DebugLvl(kCloneNameTag, 1, "%s", "Replacing non-alphabet character with 'S'");
    }
}

bool GetVolCloneName3(KDSO::SnapInfo *item, const std::string &sourcePath,
                      const std::string &volume, const std::string &snapName, std::string &name,
                      const std::string &suffix, bool isSnapVault, std::int32_t cloneId,
                      bool isCluster, ManageONTAP *ontap) {
    // Takes the raw snapshot name and normalises it here; a name normalised and shortened
    // beforehand would spoil the comparison of the two conventions.
    GetVolCloneName2(item, sourcePath, volume, GetNormalizedSnapName(snapName), name, suffix,
                     isSnapVault, cloneId, isCluster);
    // With no array object or no connection the current name is returned unchecked, still with
    // true.
    if (ontap && ontap->OpenConnection() == 1) {
        std::string path;
        if (!CloneVolumePath(sourcePath, name, isCluster, path)) {
            item->LogMessage(2, kCloneLookupTag, "Error:Invalid path [%s]", sourcePath.c_str());
            return false;
        }
        if (!CloneExists(*ontap, path)) {
            std::string oldName;
            GetVolCloneName2(item, sourcePath, volume, GetNormalizedSnapNameOld(snapName), oldName,
                             suffix, isSnapVault, cloneId, isCluster);
            // The result needs no test: the same source path has just passed it with the other
            // name.
            CloneVolumePath(sourcePath, oldName, isCluster, path);
            // The older name is taken only when the array lists it; if neither is found, the
            // current one stays. For snapshot names of up to 20 characters both are equal.
            if (CloneExists(*ontap, path)) {
                name = oldName;
                item->LogMessage(1, kCloneLookupTag,
                                 "Mount operation was done with old naming convention. Using "
                                 "volume clone name[%s] for unmount.",
                                 name.c_str());
            }
        }
    }
    item->LogMessage(0, kCloneLookupTag, "Using volume clone name[%s] for unmount.", name.c_str());
    return true;
}

bool VolumeCloneExists(ManageONTAP &ontap, const std::string &sourcePath, const std::string &name,
                       bool isCluster) {
    std::string path;
    return CloneVolumePath(sourcePath, name, isCluster, path) && CloneExists(ontap, path);
}

bool GetSnapShareName(const std::string &snapName, const std::string &sharePath,
                      std::int32_t number, std::string &shareName) {
    // '-' is missing here, unlike in GetNormalizedSnapName, so it survives in share names.
    const char *const replaced = ":\\/ +";
    // Skips the 7 characters of "UNC-NT_"; a shorter path leaves nothing and fails at the next
    // test.
    const std::string rest = sharePath.size() > 7 ? sharePath.substr(7) : std::string();
    const std::size_t hostEnd = rest.find('\\');
    if (hostEnd == std::string::npos)
        return false;
    const std::string shareAndSub = rest.substr(hostEnd + 1);
    const std::size_t subStart = shareAndSub.find('\\');
    std::string share = shareAndSub.substr(0, subStart);
    std::string sub =
        subStart == std::string::npos ? std::string() : shareAndSub.substr(subStart + 1);
    std::string snap = ReplaceEach(snapName, replaced);
    share = ReplaceEach(share, replaced);
    sub = ReplaceEach(sub, replaced);
    // The sum leaves out the separators, the number and the final '$'. A snapshot of 60 with a
    // share of 30 is cut to 30 + 30; a share of 50 with a sub-directory of 10 becomes 20 + 10,
    // since KeepTail leaves shorter parts alone.
    if (snap.size() + share.size() + sub.size() > 70) {
        snap = KeepTail(snap, 30);
        if (share.size() + sub.size() > 40) {
            if (sub.empty()) {
                share = KeepTail(share, 40);
            } else {
                share = KeepTail(share, 20);
                sub = KeepTail(sub, 20);
            }
        }
    }
    shareName = snap + "_" + share + "_" + (sub.empty() ? std::string() : sub + "_") +
                std::to_string(number);
    // '$' is not among the replaced characters and KeepTail keeps the end, so the mark of a hidden
    // share is still there to test: "data$" with SP_1 and 7 gives "SP_1_data$_7$".
    if (!share.empty() && share.back() == '$')
        shareName += '$';
    return true;
}

void GetCloneName(const std::string &cloneIdText, const std::string &snapName,
                  const std::string &lunPath, std::string &name) {
    std::string path = lunPath;
    if (!path.empty() && path.back() == '/')
        path.pop_back();
    name = ReplaceEach(snapName, ":\\/ ") + "_" + ReplaceEach(path, ":\\/ ") + "_" + cloneIdText;
    for (char &c : name)
        if (c != '_' && !IsAsciiAlnum(c))
            c = '_';
    // Inserts where GetVolCloneName2 replaces, so it must run before the cut for the limit to
    // hold: "1snap" becomes "S1snap".
    if (name.empty() || !IsAsciiLetter(name[0]))
        name.insert(0, "S");
    if (name.size() > kOldCloneNameLimit)
        name.resize(kOldCloneNameLimit);
}

void GetVolCloneName(const std::string &volume, const std::string &snapName,
                     const std::string &qtreePath, std::string &name) {
    std::string qtree = qtreePath;
    for (char &c : qtree)
        if (c == '/')
            c = '_';
    name = volume + "_" + (qtree.empty() ? std::string() : qtree + "_") + snapName + kCloneEnding;
}

std::string ReplaceVolumeNameInFSPath(const std::string &lunPath, const std::string &volume) {
    std::size_t third = std::string::npos;
    std::size_t found = 0;
    // The counter moves only on a '/', as && stops before it otherwise. "/vol/vol1/qt/lun0" has
    // its third at position 9, so the volume c1 gives "/vol/c1/qt/lun0".
    for (std::size_t i = 0; i < lunPath.size(); ++i)
        if (lunPath[i] == '/' && ++found == 3) {
            third = i;
            break;
        }
    if (third == std::string::npos)
        return std::string();
    return "/vol/" + volume + lunPath.substr(third);
}

bool GetNormalizedExportPolicyNameCMODE(const std::string &cloneVolume, std::string &policy) {
    policy = "KDExport_" + cloneVolume;
    // The prefix takes 9 characters, leaving 247 for the volume. The name is set even on false
    // because the caller quotes it in its error.
    return policy.size() <= kPolicyNameLimit;
}

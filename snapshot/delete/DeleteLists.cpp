/*
 * Sorts snapshot items into nested delete lists, grouped by file server, or by management server
 * and then file server. Both add functions check their input first, then build a node and append
 * it under the entry for its credentials, creating that entry when needed. A rejected item
 * therefore leaves the list as it was.
 */
#include "snapshot/delete/DeleteLists.h"

#include "kd/EvDebug.h"

namespace {

bool HasLogin(const _NAArrayNameAndCreds &creds) {
    return !creds.sArrayName.empty() && !creds.sUserName.empty() && !creds.sPassword.empty();
}

// Key is a pointer to the member holding the credentials, so one search serves both entry types.
// Only the array name is compared: a second item for the same name with another login joins the
// first entry, and its own credentials are dropped. The reference returned holds only until the
// next append to the same vector.
template <typename Entry, typename Key>
Entry &FindOrAppend(std::vector<Entry> &entries, Key key, const _NAArrayNameAndCreds &creds) {
    for (Entry &entry : entries)
        if ((entry.*key).sArrayName == creds.sArrayName)
            return entry;
    entries.emplace_back();
    entries.back().*key = creds;
    return entries.back();
}

DeleteSnapFilerInfo &FilerEntry(std::vector<DeleteSnapFilerInfo> &list,
                                const _NAArrayNameAndCreds &creds) {
    return FindOrAppend(list, &DeleteSnapFilerInfo::stFilerCreds, creds);
}

} // namespace

bool AddSnapToRegSnapDeleteList(std::vector<DeleteSnapFilerInfo> &list,
                                const _NAArrayNameAndCreds &creds, const std::string &volume,
                                const std::string &path, const std::string &snapName,
                                KDSO::SnapInfo *item) {
    // Tested before the list is touched, so a bad item cannot leave an empty file-server entry
    // behind.
    if (!HasLogin(creds) || volume.empty() || snapName.empty() || path.empty() || !item) {
        EvDebug().Debug("AddSnapToRegSnapDeleteList", "%s", "Invalid Parameters.");
        return false;
    }
    DeleteSnapNode node;
    node.sVolumeName = volume;
    node.sSnapName = snapName;
    node.pSnapInfo = item;
    node.sPath = path;
    FilerEntry(list, creds).vSnaps.push_back(node);
    return true;
}

bool AddSnapToDFMSnapDeleteList(std::vector<DeleteSnapDFMServerInfo> &list,
                                const _NAArrayNameAndCreds &serverCreds,
                                const _NAArrayNameAndCreds &filerCreds, const std::string &volume,
                                const std::string &path, const std::string &snapName,
                                const std::vector<std::int32_t> &backupInstanceIds,
                                const std::string &dataSetId, const std::string &storageServiceId,
                                const std::string &storageServiceNodeId, KDSO::SnapInfo *item,
                                KDSO::KDOSUtil *util, const _NAArrayNameAndCreds &primaryCreds,
                                const std::string &primaryVolume, const std::string &primaryPath,
                                const std::string &primarySnapName) {
    // The primary place and the instance ids are not checked here either, so a node may carry them
    // empty.
    if (!HasLogin(serverCreds) || !HasLogin(filerCreds) || volume.empty() || snapName.empty() ||
        !item) {
        EvDebug().Debug("AddSnapToDFMSnapDeleteList", "%s", "Invalid Parameters.");
        return false;
    }
    DeleteSnapNode node;
    node.sVolumeName = volume;
    node.sPath = path;
    node.sSnapName = snapName;
    node.pSnapInfo = item;
    node.bIsDFMSnap = true;
    node.vBackupInstanceIds = backupInstanceIds;
    node.sDataSetId = dataSetId;
    node.sStorageServiceId = storageServiceId;
    node.sStorageServiceNodeId = storageServiceNodeId;
    node.stPrimaryCreds = primaryCreds;
    node.sPrimaryVolumeName = primaryVolume;
    node.sPrimaryPath = primaryPath;
    node.sPrimarySnapName = primarySnapName;
    node.pOSUtil = util;
    // This reference stays valid below, because the next call grows the server's own vFilers and
    // not list.
    DeleteSnapDFMServerInfo &server =
        FindOrAppend(list, &DeleteSnapDFMServerInfo::stDFMServerCreds, serverCreds);
    FilerEntry(server.vFilers, filerCreds).vSnaps.push_back(node);
    return true;
}

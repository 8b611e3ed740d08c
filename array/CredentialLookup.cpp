/*
 * Turns the text the host keeps for an array into a filled record of names, logins and
 * control-host ids. The look-ups by name and by control-host id try the cache, read the host's
 * entry and share CompleteHostEntry, steered by a HostLookup. The item look-up has its own
 * sequence, which also insists on a login and reports credential failures on the item. In both
 * sequences the entry is parsed first, then a tunnelled vserver gets its cluster's login, then
 * MetroCluster data is added, because the later steps use ids stored by the earlier ones. A failed
 * look-up returns before its record reaches the cache.
 */
#include "array/CredentialLookup.h"

#include "array/ArrayConfigNames.h"
#include "array/ArrayInfoString.h"
#include "host/HostGetter.h"
#include "host/HostVocabulary.h"
#include "host/SettingsReaders.h"
#include "kd/EvDebug.h"

namespace {

constexpr const char *kItemTag = "KDSnapEngineNetapp::GetArrayNameAndCredentials";
constexpr const char *kByIdTag = "KDSnapEngineNetapp::GetArrayNameAndCredentialsById";
constexpr const char *kByControlHostTag =
    "KDSnapEngineNetapp::GetArrayNameAndCredentialsByControlHostId";
constexpr const char *kUnableText = "Error:Unable to get the login credentials.";

const char *OnOff(bool on, const char *onText, const char *offText) {
    return on ? onText : offText;
}

// The entry's own fields; hostFlags and hostOption go to the caller's locals.
void ParseEntry(KDUint64 jobId, const std::string &text, _NAArrayNameAndCreds &record,
                int &hostFlags, int *hostOption) {
    // hostOption may be null: the item look-up passes null, as it does not work out a management
    // server's kind.
    ParseArrayInfo1(jobId, text, record.sArrayName, record.sUserName, record.sPassword,
                    record.iControlHostId, &record.sVserverName, &hostFlags, hostOption,
                    &record.sUniqueId);
}

// The cluster behind a tunnelled vserver replaces the entry's login: its name, login,
// password and control-host id. False, with the login emptied, when the host has no cluster
// entry for it.
bool ReadClusterEntry(KDUint64 jobId, KDSO::KDOSUtil *util, _NAArrayNameAndCreds &record) {
    // Emptied before the read, so that a failure cannot leave the vserver's own login looking like
    // the cluster's. The entry's array name stays, and the item look-up's error message still uses
    // it.
    record.sUserName.clear();
    record.sPassword.clear();
    std::string text;
    if (!ReadAssociatedArrayInfo(util, record.iControlHostId, kAssociatedClusterInfoFlags, text))
        return false;
    // The cluster's id goes to a field of its own, so the record then holds both. For a vserver
    // entry with id 12 whose cluster has id 7, iControlHostId stays 12 and iClusterControlHostId
    // becomes 7.
    ParseArrayInfo1(jobId, text, record.sClusterName, record.sUserName, record.sPassword,
                    record.iClusterControlHostId, nullptr, nullptr, nullptr, nullptr);
    return true;
}

// Sets the message on the item with the credentials error, keeping an earlier failure.
void ReportCredentialFailure(KDSO::SnapInfo *item, const std::string &message) {
    // Logged even when the item already carries an error, so this cause can still be found
    // although the earlier code is kept.
    item->LogMessage(2, kItemTag, "%s", message.c_str());
    if (item->GetErrorCode() == 0)
        item->SetErrorCode(HOST_ERR_ARRAY_CREDENTIALS, message.c_str());
}

// A cluster interface is its own cluster; a cluster's MetroCluster partner is added for it
// and for a tunnelled vserver.
void AddMetroClusterInfo(const char *tag, KDUint64 jobId, KDSO::KDOSUtil *util,
                         _NAArrayNameAndCreds &record, bool tunneling, bool clusterInterface) {
    // For a plain entry no step has set a cluster control-host id, so there is nothing to look a
    // partner up by.
    if (!tunneling && !clusterInterface)
        return;
    // Has to precede the partner look-up, which reads iClusterControlHostId. It also replaces an
    // id stored by tunnelling: a cluster interface with id 12 is looked up under 12.
    if (clusterInterface) {
        record.iClusterControlHostId = record.iControlHostId;
        record.bIsClusterInterface = true;
    }
    // A partner setting that cannot be read is logged and nothing more; the look-up still succeeds
    // with the credentials already found.
    if (!GetMCCInfoFromDB(record, util, jobId))
        EvDebug().DebugLvl(tag, 7, jobId,
                           "No MCC information found in db for Cluster control host Id[%d]",
                           record.iClusterControlHostId);
}

// For tunnelling switched on without a readable cluster entry.
std::string TurnOffTunnelingMessage(const std::string &arrayName) {
    return "Failed to get cluster/physical file server credentials for file server:[" + arrayName +
           "]. Please turn off the \"Use Tunneling\" array management option, if the file "
           "server has no cluster/physical file server association.";
}

// The counterpart for tunnelling off and an entry whose user name is empty; an empty password
// alone does not lead here.
std::string TurnOnTunnelingMessage(const std::string &arrayName) {
    return "Failed to get credentials for file server:[" + arrayName +
           "]. Please turn on the \"Use Tunneling\" array management option, if this is a "
           "virtual file server having cluster/physical file server association.";
}

// Tunnelling for an item: its cluster's login replaces the entry's own.
bool ApplyItemTunneling(KDUint64 jobId, KDSO::KDOSUtil *util, KDSO::SnapInfo *item,
                        _NAArrayNameAndCreds &record) {
    item->LogMessage(2, kItemTag, "Getting cluster credentials for vserver[%s]",
                     record.sVserverName.c_str());
    if (!ReadClusterEntry(jobId, util, record)) {
        ReportCredentialFailure(item, TurnOffTunnelingMessage(record.sArrayName));
        return false;
    }
    item->LogMessage(0, kItemTag,
                     "Using Array Management entry VServer:[%s], Cluster:[%s], Array:[%s] "
                     "Login:[%s].",
                     record.sVserverName.c_str(), record.sClusterName.c_str(),
                     record.sArrayName.c_str(), record.sUserName.c_str());
    return true;
}

// How the look-ups by name and by control-host id differ in what they log.
struct HostLookup {
    const char *tag;
    std::string shownName; // the requested name; empty: the entry's own name
    int tunnelingConfigId; // the control-host id whose tunnelling value is read; 0: entry's
    bool logClusterLookup; // log "Getting cluster credentials ..."
};

// The look-up by control-host id has no requested name to show, so this gives a useful name only
// after ParseEntry has filled the record. The pointer refers into one of the two arguments and is
// good only while that string is unchanged.
const char *ShownName(const HostLookup &lookup, const _NAArrayNameAndCreds &record) {
    return lookup.shownName.empty() ? record.sArrayName.c_str() : lookup.shownName.c_str();
}

// Host-side counterpart of ApplyItemTunneling: the same cluster read, but a failure goes to the
// debug log alone, since no item is passed in. The caller then gives up the look-up instead of
// going on with an emptied login.
bool ApplyHostTunneling(const HostLookup &lookup, KDUint64 jobId, KDSO::KDOSUtil *util,
                        _NAArrayNameAndCreds &record) {
    EvDebug log;
    if (lookup.logClusterLookup)
        log.DebugLvl(lookup.tag, 0, jobId, "Getting cluster credentials for vserver[%s]",
                     record.sVserverName.c_str());
    if (!ReadClusterEntry(jobId, util, record)) {
        log.DebugLvl(lookup.tag, -1, jobId, "%s%s", lookup.tag, kUnableText);
        return false;
    }
    log.DebugLvl(lookup.tag, 0, jobId,
                 "vserver name[%s], cluster interface[%s], vserver interface[%s], Login[%s].",
                 record.sVserverName.c_str(), record.sClusterName.c_str(),
                 ShownName(lookup, record), record.sUserName.c_str());
    return true;
}

// Option 1 gives DFM_TYPE_7MODE and 2 gives DFM_TYPE_CMODE; another value, such as 0 or 3, gives
// DFM_TYPE_NONE and is logged as UNKNOWN. An unknown kind is not a failure, and the look-up goes
// on.
void ApplyManagementServerKind(const HostLookup &lookup, _NAArrayNameAndCreds &record,
                               int hostOption) {
    const char *kind = "UNKNOWN";
    record.eDFMType = DFM_TYPE_NONE;
    if (hostOption == 1) {
        record.eDFMType = DFM_TYPE_7MODE;
        kind = "7MODE";
    } else if (hostOption == 2) {
        record.eDFMType = DFM_TYPE_CMODE;
        kind = "CMODE";
    }
    EvDebug().Debug(lookup.tag, "[%s] is [%s] OCUM server", ShownName(lookup, record), kind);
}

// Everything after the host's answer: parse, tunnelling, server kind, MetroCluster.
bool CompleteHostEntry(const HostLookup &lookup, KDUint64 jobId, KDSO::KDOSUtil *util,
                       const std::string &text, _NAArrayNameAndCreds &record) {
    EvDebug log;
    PrintArrayInfo(text);
    int hostFlags = 0;
    int hostOption = 0;
    ParseEntry(jobId, text, record, hostFlags, &hostOption);
    // The look-up by name passes 0 and so reads the setting under the id just parsed from the
    // entry; the other one passes the id it was asked for.
    const int configId =
        lookup.tunnelingConfigId ? lookup.tunnelingConfigId : record.iControlHostId;
    int tunnelingValue = 0;
    bool tunneling = false;
    // A setting that cannot be read counts as tunnelling off, as does a stored value of 0 or less;
    // 1 or more turns it on.
    if (ReadArrayConfig(util, configId, kUseTunnelingConfig, tunnelingValue)) {
        tunneling = tunnelingValue > 0;
        log.DebugLvl(lookup.tag, 0, jobId,
                     "Tunneling option for array:[%s], control host id[%d] is [%s]",
                     ShownName(lookup, record), configId, OnOff(tunneling, "SET", "NOT SET"));
    }
    // With tunnelling off the entry's login is kept even when it is empty, where the item look-up
    // would fail.
    if (!tunneling)
        log.DebugLvl(lookup.tag, 0, jobId, "Array name[%s], login[%s]", record.sArrayName.c_str(),
                     record.sUserName.c_str());
    else if (!ApplyHostTunneling(lookup, jobId, util, record))
        return false;
    // An exact comparison: an entry with further flags set is not taken for a management server.
    // The cluster-interface test below checks its mask and ignores other flags.
    if (hostFlags == kHostFlagsManagementServer)
        ApplyManagementServerKind(lookup, record, hostOption);
    // Runs after tunnelling, because ReadClusterEntry supplies the cluster id under which the
    // partner is found.
    AddMetroClusterInfo(lookup.tag, jobId, util, record, tunneling,
                        (hostFlags & kHostFlagClusterInterface) != 0);
    return true;
}

} // namespace

bool GetArrayNameAndCredentials(KDUint64 jobId, KDSO::KDOSUtil *util, KDSO::SnapInfo *item,
                                _NAArrayNameAndCreds &record, NAArrayInfoCache *cache) {
    // Cleared before the arguments are checked, so the caller's old record is gone even when util
    // or item is null.
    record.Clear();
    if (!util || !item)
        return false;
    std::string text;
    if (!ReadItemText(item, &KDSO::SnapInfo::GetArrayInfo, text)) {
        item->LogMessage(2, kItemTag, "%s%s", kItemTag, kUnableText);
        return false;
    }
    PrintArrayInfo(text);
    int hostFlags = 0;
    // The array name that keys the cache is inside the item's text, so the parse has to come
    // before the cache look-up.
    ParseEntry(jobId, text, record, hostFlags, nullptr);
    EvDebug log;
    _NAArrayNameAndCreds cached;
    // The hit arrives in a separate record, so a miss leaves the parsed fields intact. On a hit
    // the parsed record is replaced whole, and the tunnelling setting is not read again.
    if (cache && cache->GetArrayInfo(record.sArrayName, cached)) {
        log.DebugLvl(kItemTag, 0, jobId, "Found array info for array[%s] in the cache.",
                     record.sArrayName.c_str());
        record = cached;
        return true;
    }
    int tunnelingValue = 0;
    bool tunneling = false;
    if (ReadArrayConfig(item, kUseTunnelingConfig, tunnelingValue)) {
        tunneling = tunnelingValue > 0;
        item->LogMessage(
            0, kItemTag, "Tunneling option for array:[%s], control host id[%d] is [%s]",
            record.sArrayName.c_str(), record.iControlHostId, OnOff(tunneling, "ON", "OFF"));
    }
    // With tunnelling on, the entry's own login is ignored even when it is filled; with it off, an
    // empty user name ends the look-up.
    if (tunneling) {
        if (!ApplyItemTunneling(jobId, util, item, record))
            return false;
    } else if (record.sUserName.empty()) {
        ReportCredentialFailure(item, TurnOnTunnelingMessage(record.sArrayName));
        return false;
    } else {
        item->LogMessage(0, kItemTag, "Using Array Management entry Array:[%s] Login:[%s]",
                         record.sArrayName.c_str(), record.sUserName.c_str());
    }
    AddMetroClusterInfo(kItemTag, jobId, util, record, tunneling,
                        (hostFlags & kHostFlagClusterInterface) != 0);
    // Placed after the cluster and partner steps, so that the cache is given the finished record.
    if (cache) {
        cache->AddArrayInfo(record);
        log.DebugLvl(kItemTag, 0, jobId,
                     "Successfully added array[%s] to the cache. ControlHost[%d]",
                     record.sArrayName.c_str(), record.iControlHostId);
    }
    return true;
}

bool GetArrayNameAndCredentialsById(KDUint64 jobId, KDSO::KDOSUtil *util,
                                    const std::string &arrayName, _NAArrayNameAndCreds &record,
                                    NAArrayInfoCache *cache, KDSO::SnapInfo *item) {
    EvDebug log;
    // Rejected input returns before Clear, so record then keeps what the caller had in it.
    if (arrayName.empty() || !util) {
        log.DebugLvl(kByIdTag, -1, jobId, "Invalid input parameters. array name:[%s]",
                     arrayName.empty() ? "EMPTY" : arrayName.c_str());
        return false;
    }
    record.Clear();
    if (cache && cache->GetArrayInfo(arrayName, record)) {
        log.DebugLvl(kByIdTag, 0, jobId, "Found array info for array[%s] in the cache.",
                     arrayName.c_str());
        return true;
    }
    std::string text;
    // The item only changes where the entry is read from; util is needed either way for the
    // tunnelling and partner settings.
    const bool read = item ? ReadArrayInfoByName(item, arrayName.c_str(), text)
                           : ReadArrayInfoByName(util, arrayName.c_str(), text);
    if (!read) {
        log.DebugLvl(kByIdTag, -1, jobId, "Failed to get array info for Array[%s]",
                     arrayName.c_str());
        return false;
    }
    const HostLookup lookup{kByIdTag, arrayName, 0, true};
    // On failure record holds a partly filled entry with its login emptied, so callers must go by
    // the return value and not by the fields.
    if (!CompleteHostEntry(lookup, jobId, util, text, record))
        return false;
    if (cache) {
        cache->AddArrayInfo(record);
        log.DebugLvl(kByIdTag, 0, jobId,
                     "Successfully added array[%s], Input array host[%s] to the cache. "
                     "ControlHost[%d]",
                     record.sArrayName.c_str(), arrayName.c_str(), record.iControlHostId);
    }
    return true;
}

bool GetArrayNameAndCredentialsByControlHostId(KDUint64 jobId, KDSO::KDOSUtil *util,
                                               int controlHostId, _NAArrayNameAndCreds &record,
                                               NAArrayInfoCache *cache) {
    EvDebug log;
    // 0 means "no control host", the same meaning it has in HostLookup, so it cannot serve as a
    // key.
    if (controlHostId == 0 || !util) {
        log.DebugLvl(kByControlHostTag, -1, jobId, "Invalid input parameters.");
        return false;
    }
    record.Clear();
    if (cache && cache->GetArrayInfoByControlHostId(controlHostId, record)) {
        log.DebugLvl(kByControlHostTag, 0, jobId,
                     "Found array info for control host[%d] in the cache. Array name[%s]",
                     controlHostId, record.sArrayName.c_str());
        return true;
    }
    std::string text;
    if (!ReadArrayInfoByControlHostId(util, controlHostId, text)) {
        log.DebugLvl(kByControlHostTag, -1, jobId, "Failed to get array info for control host[%d]",
                     controlHostId);
        return false;
    }
    // The requested id also selects the tunnelling setting, and the empty shownName makes the log
    // lines use the parsed array name.
    const HostLookup lookup{kByControlHostTag, std::string(), controlHostId, false};
    if (!CompleteHostEntry(lookup, jobId, util, text, record))
        return false;
    if (cache) {
        cache->AddArrayInfo(record);
        log.DebugLvl(kByControlHostTag, 0, jobId,
                     "Successfully added control host[%d] to the cache. Array name[%s]",
                     controlHostId, record.sArrayName.c_str());
    }
    return true;
}

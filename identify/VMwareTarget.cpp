// DetermineFileServerVMWare: a VMware LUN found through its array's target identifier.
#include "identify/VMwareTarget.h"

#include "array/ArrayListText.h"
#include "array/ArrayNaming.h"
#include "array/CredentialLookup.h"
#include "array/SetOntapObject.h"
#include "host/HostGetter.h"
#include "host/HostVocabulary.h"
#include "host/SettingsReaders.h"
#include "identify/DeviceIdentifier.h"
#include "identify/TargetIdCache.h"
#include "kd/EvDebug.h"
#include "kd/KdSleep.h"
#include "ontap/ManageONTAP.h"

#include <vector>

namespace {

const char *const kTag = "DetermineFileServerVMWare";
const char *const kClearCacheSetting = "sClearTargetIdentifierToFilerCache";

// The state of one determination: what the identifier gave, the one connection that is
// aimed at each array in turn, and the array found.
struct VmwareLookup {
    VmwareLookup(KDUint64 job, KDSO::KDOSUtil *u, KDSO::SnapInfo *i, NAArrayInfoCache *c)
        : jobId(job), util(u), item(i), cache(c), ontap(job) {}

    KDUint64 jobId;
    KDSO::KDOSUtil *util;
    KDSO::SnapInfo *item;
    NAArrayInfoCache *cache;
    std::string serial;
    std::string target;
    std::string targetHostName;
    std::string type;
    std::string agentKind;
    ManageONTAP ontap;
    _NAArrayNameAndCreds record;
    std::string arrayName;
    bool searched = false; // the registered arrays were searched in this call
    EvDebug log;
};

enum class SearchOutcome { Found, NotFound, NoArrayList };

// A clearing switch: on when its text starts with 'Y' or 'y'. A buffer that cannot be
// allocated reads as an empty setting.
bool IsClearSwitchOn(const std::string &name) {
    HostBuffer buffer;
    if (!buffer.Allocate())
        return false;
    if (!GetRegStr(nullptr, name.c_str(), buffer.Data(), buffer.Capacity()))
        return false;
    const char first = buffer.Data()[0];
    return first == 'Y' || first == 'y';
}

std::string LastErrorText(const ManageONTAP &ontap) {
    std::string text;
    ontap.GetLastError(text);
    return text;
}

// The volume of a LUN path: from position 5 ("/vol/" skipped) up to the next '/'.
std::string VolumeOfLunPath(const std::string &lunPath) {
    const std::string::size_type start = 5;
    if (lunPath.size() <= start)
        return std::string();
    const std::string::size_type end = lunPath.find('/', start);
    return end == std::string::npos ? std::string() : lunPath.substr(start, end - start);
}

// Under the lock: the array the cache holds for the target, unless that array's own
// clearing switch is on (its entries then go and the look-up misses).
bool LookUpCache(VmwareLookup &lookup) {
    TargetIdentifierMap &map = TargetIdentifierToFilerMap();
    const auto hit = map.find(lookup.target);
    if (hit == map.end())
        return false;
    const std::string arrayName = hit->second;
    if (IsClearSwitchOn(std::string(kClearCacheSetting) + "_" + arrayName)) {
        lookup.log.DebugLvl(kTag, 0, lookup.jobId,
                            "Cleaning target identifier to filer name map cache entries for "
                            "filer[%s].",
                            arrayName.c_str());
        ForgetTargetIdentifiersOf(arrayName);
        return false;
    }
    lookup.log.DebugLvl(kTag, 0, lookup.jobId,
                        "Found array:[%s] corresponding to target identifier:[%s] in the cache",
                        arrayName.c_str(), lookup.target.c_str());
    lookup.arrayName = arrayName;
    return true;
}

// Under the lock: asks the array of the record for its iSCSI node name and caches it.
bool AskIscsiTarget(VmwareLookup &lookup, const std::string &name) {
    std::string nodeName;
    if (lookup.ontap.GetFilerIscsiNodeName(nodeName) != 1) {
        lookup.log.DebugLvl(kTag, -1, lookup.jobId,
                            "Error:Unable to get the Iscsi nodename of file server:[%s] : error "
                            ": [%s]..continuing with the next filer",
                            name.c_str(), LastErrorText(lookup.ontap).c_str());
        return false;
    }
    TargetIdentifierToFilerMap()[nodeName] = name;
    if (nodeName != lookup.target)
        return false;
    lookup.log.DebugLvl(kTag, 0, lookup.jobId, "Found array:[%s] for iscsi target [%s]",
                        name.c_str(), lookup.target.c_str());
    return true;
}

// Under the lock: asks the array of the record for its FC WWPNs and caches all of them.
bool AskFcTargets(VmwareLookup &lookup, const std::string &name) {
    std::vector<std::string> wwpns;
    if (lookup.ontap.GetFilerFCWorldWidePortNames(wwpns) != 1) {
        lookup.log.DebugLvl(kTag, -1, lookup.jobId,
                            "Error:Unable to get the FCP nodename of file server:[%s] : error : "
                            "[%s]..continuing with the next filer",
                            name.c_str(), LastErrorText(lookup.ontap).c_str());
        return false;
    }
    bool found = false;
    for (const std::string &wwpn : wwpns) {
        TargetIdentifierToFilerMap()[wwpn] = name;
        if (!found && wwpn == lookup.target) {
            lookup.log.DebugLvl(kTag, 0, lookup.jobId,
                                "Found array:[%s] corresponding to FC WWPN :[%s]", name.c_str(),
                                wwpn.c_str());
            found = true;
        }
    }
    return found;
}

// Under the lock: whether the registered array of this name owns the target.
bool ArrayOwnsTarget(VmwareLookup &lookup, const std::string &name) {
    lookup.record.Clear();
    if (!GetArrayNameAndCredentialsById(lookup.jobId, lookup.util, name, lookup.record,
                                        lookup.cache, lookup.item)) {
        lookup.log.DebugLvl(kTag, -1, lookup.jobId,
                            "Error:Unable to get login credentials for filer [%s] .. continue "
                            "looking for other filers",
                            name.c_str());
        return false;
    }
    if (lookup.record.bIsClusterInterface || lookup.record.eDFMType == DFM_TYPE_7MODE ||
        lookup.record.eDFMType == DFM_TYPE_CMODE) {
        lookup.log.DebugLvl(kTag, 1, lookup.jobId,
                            "Array management entry[%s] is either cluster management interface "
                            "or OCUM server. Skipping filer identifier check.",
                            name.c_str());
        return false;
    }
    if (!SetONTAPObject(lookup.ontap, lookup.record, lookup.util, MONTAP_CONNECT_HTTP)) {
        lookup.log.DebugLvl(kTag, -1, lookup.jobId, "Failed to set ontap object for array[%s]",
                            name.c_str());
        return false;
    }
    if (lookup.type == "iscsi")
        return AskIscsiTarget(lookup, name);
    if (lookup.type == "fc")
        return AskFcTargets(lookup, name);
    return false;
}

// Under the lock: walks the registered arrays in list order until one owns the target; the
// arrays after it are not asked. Every walk restamps the cache.
SearchOutcome SearchArrays(VmwareLookup &lookup, KDInt64 now) {
    lookup.log.DebugLvl(kTag, 0, lookup.jobId,
                        "Array for target identifier:[%s] not found in cache. Finding that "
                        "array...",
                        lookup.target.c_str());
    HostBuffer buffer;
    if (!buffer.Allocate()) {
        lookup.log.DebugLvl(kTag, -1, lookup.jobId,
                            "Error:Unable to allocate memory to get the array list");
        return SearchOutcome::NoArrayList;
    }
    const bool read =
        lookup.util && ReadHostText(buffer, [&](char *data, std::int16_t &size) {
            return CallArrayList(lookup.util, kArrayListVendor, kArrayListSeparator, data, size);
        });
    const std::string list = read ? buffer.Text() : std::string();
    if (list.empty()) {
        lookup.log.DebugLvl(kTag, -1, lookup.jobId, "%s", kEmptyArrayListText);
        return SearchOutcome::NoArrayList;
    }
    lookup.log.DebugLvl(kTag, 0, lookup.jobId, "FilerList:[%.1024s]", list.c_str());
    lookup.searched = true;
    SearchOutcome outcome = SearchOutcome::NotFound;
    for (const std::string &name : SplitArrayList(list, kArrayListSeparator)) {
        if (ArrayOwnsTarget(lookup, name)) {
            lookup.arrayName = name;
            outcome = SearchOutcome::Found;
            break;
        }
    }
    g_llTargetIdentifierToFilerMapTimeStamp = now;
    return outcome;
}

// Under the lock for the whole look-up: the array that owns the identifier's target.
SearchOutcome FindTargetArray(VmwareLookup &lookup, bool clearWholeCache, KDInt64 now) {
    KdCriticalSectionLock lock(g_oLockTargetIdentifierToFilerMap);
    if (clearWholeCache || IsTargetIdentifierCacheExpired(now)) {
        lookup.log.DebugLvl(kTag, 0, lookup.jobId,
                            "Cleaning target identifier to filer name map cache for all the "
                            "filers.");
        TargetIdentifierToFilerMap().clear();
    }
    if (LookUpCache(lookup))
        return SearchOutcome::Found;
    const SearchOutcome outcome = SearchArrays(lookup, now);
    if (outcome != SearchOutcome::NoArrayList)
        DumpTargetIdentifierCache(lookup.jobId);
    return outcome;
}

// After a cache hit: the array's targets are entered again, each when its query succeeds.
void RegisterTargetsAgain(VmwareLookup &lookup) {
    KdCriticalSectionLock lock(g_oLockTargetIdentifierToFilerMap);
    TargetIdentifierMap &map = TargetIdentifierToFilerMap();
    std::string nodeName;
    if (lookup.ontap.GetFilerIscsiNodeName(nodeName) == 1 && !nodeName.empty())
        map[nodeName] = lookup.arrayName;
    std::vector<std::string> wwpns;
    if (lookup.ontap.GetFilerFCWorldWidePortNames(wwpns) == 1)
        for (const std::string &wwpn : wwpns)
            map[wwpn] = lookup.arrayName;
}

// The credentials of the array by its name; with an item, the host is told of the array
// and asked once more.
bool FetchCredentials(VmwareLookup &lookup) {
    if (GetArrayNameAndCredentialsById(lookup.jobId, lookup.util, lookup.arrayName, lookup.record,
                                       lookup.cache, lookup.item))
        return true;
    return lookup.item && SetArrayInfo(lookup.item, lookup.arrayName, lookup.util, lookup.jobId) &&
           GetArrayNameAndCredentialsById(lookup.jobId, lookup.util, lookup.arrayName,
                                          lookup.record, lookup.cache, lookup.item);
}

// Aims the connection at the array named by the look-up, unless the search left it aimed
// there already. An entry that cannot be aimed at is not asked.
bool AimAtArray(VmwareLookup &lookup) {
    if (!lookup.record.sUserName.empty() && !lookup.record.sPassword.empty())
        return true;
    if (!FetchCredentials(lookup)) {
        lookup.log.DebugLvl(kTag, -1, lookup.jobId,
                            "Failed to get login credentials for filer [%s].",
                            lookup.arrayName.c_str());
        return false;
    }
    if (!SetONTAPObject(lookup.ontap, lookup.record, lookup.util, MONTAP_CONNECT_HTTP)) {
        lookup.log.DebugLvl(kTag, -1, lookup.jobId, "Failed to set ontap object for array[%s]",
                            lookup.arrayName.c_str());
        return false;
    }
    return true;
}

// The LUN path of the serial number on the array found, or on a 7-mode array's HA partner.
bool FindLunPath(VmwareLookup &lookup, const std::string &device, std::string &lunPath) {
    bool partnerRetryLeft = true;
    for (;;) {
        if (!AimAtArray(lookup))
            return false;
        if (lookup.ontap.GetLunPathFromSerialNumber(lookup.serial, lunPath) == 1 &&
            !lunPath.empty())
            return true;
        if (!lookup.ontap.IsCluster() && partnerRetryLeft) {
            partnerRetryLeft = false;
            std::string partner;
            lookup.ontap.GetPartnerHostName(partner, "");
            if (!partner.empty()) {
                lookup.arrayName = partner;
                lookup.record.sUserName.clear();
                lookup.record.sPassword.clear();
                continue;
            }
        }
        lookup.log.DebugLvl(kTag, -1, lookup.jobId,
                            "Unable to find the lun path corresponding to serial number[%s], "
                            "array[%s], srcDevice:[%s]",
                            lookup.serial.c_str(), lookup.arrayName.c_str(), device.c_str());
        return false;
    }
}

bool ResolveLun(VmwareLookup &lookup, const std::string &device, std::string &fileServer,
                std::string &path, std::string &volume) {
    std::string lunPath;
    if (!FindLunPath(lookup, device, lunPath))
        return false;
    if (!lookup.searched)
        RegisterTargetsAgain(lookup);
    MOSystemInfo info;
    const bool named = lookup.ontap.GetSystemInformation(info) == 1 && !info.sSystemName.empty();
    fileServer = named ? info.sSystemName : lookup.arrayName;
    path = lunPath;
    volume = VolumeOfLunPath(lunPath);
    lookup.log.DebugLvl(kTag, 0, lookup.jobId,
                        "Got Filer:[%s] Volume:[%s] LunPath [%s] corresponding to serial number "
                        "[%s]",
                        fileServer.c_str(), volume.c_str(), path.c_str(), lookup.serial.c_str());
    return true;
}

// Splits the identifier; false (with nothing set on the item) when it cannot be used.
bool AcceptIdentifier(VmwareLookup &lookup, const std::string &device) {
    if (!ParseDeviceIdentifier(lookup.jobId, device, lookup.serial, lookup.target,
                               lookup.targetHostName, lookup.type, lookup.agentKind)) {
        lookup.log.DebugLvl(kTag, -1, lookup.jobId,
                            "Error:Unable to determine the file server information for device %s",
                            device.c_str());
        return false;
    }
    const bool lunType = lookup.type == "iscsi" || lookup.type == "fc";
    if (lunType && lookup.target.empty()) {
        lookup.log.DebugLvl(kTag, -1, lookup.jobId,
                            "Error:Device type is either iscsi or fc but filer identifier has not "
                            "been provided, unable to proceed");
        return false;
    }
    if (lookup.type == "iscsi" && lookup.targetHostName.empty()) {
        lookup.log.DebugLvl(kTag, -1, lookup.jobId,
                            "Error:Device type is iscsi but target host name has not been "
                            "provided, unable to proceed");
        return false;
    }
    return true;
}

} // namespace

bool DetermineFileServerVMWare(const std::string &device, KDSO::KDOSUtil *util, bool /*flag*/,
                               std::string &fileServer, std::string &path, std::string &volume,
                               KDSO::SnapInfo *item, NAArrayInfoCache *arrayCache) {
    VmwareLookup lookup(util ? util->getJobId() : 0, util, item, arrayCache);
    const KDInt64 now = static_cast<KDInt64>(kdclock::Now());
    if (device.empty()) {
        lookup.log.DebugLvl(kTag, -1, lookup.jobId, "Invalid device name");
        return false;
    }
    fileServer.clear();
    path.clear();
    volume.clear();
    const bool clearWholeCache = IsClearSwitchOn(kClearCacheSetting);
    if (!AcceptIdentifier(lookup, device))
        return false;

    const SearchOutcome outcome = FindTargetArray(lookup, clearWholeCache, now);
    if (outcome == SearchOutcome::NotFound)
        lookup.log.DebugLvl(kTag, -1, lookup.jobId,
                            "Unable to find the array corresponding to srcDevice:[%s]",
                            device.c_str());
    if (outcome == SearchOutcome::Found)
        ResolveLun(lookup, device, fileServer, path, volume);

    if (fileServer.empty() || path.empty() || volume.empty()) {
        const std::string message =
            "Unable to find the filer corresponding to srcDevice : [" + device + "]";
        if (item)
            item->SetErrorCode(HOST_ERR_ARRAY_CREDENTIALS, message.c_str());
        lookup.log.DebugLvl(kTag, -1, lookup.jobId, "%s", message.c_str());
        return false;
    }
    lookup.log.DebugLvl(kTag, 0, lookup.jobId,
                        "Found FilerServer:[%s], FileServerPath:[%s], FileServerVolume:[%s] "
                        "corresponding to srcDevice:[%s]",
                        fileServer.c_str(), path.c_str(), volume.c_str(), device.c_str());
    return true;
}

// kdso_identifyDevices: the host's devices that are the LUN clones of the given snapshots.
#include "identify/IdentifyDevices.h"

#include "array/ArrayInfoCache.h"
#include "host/HostVocabulary.h"
#include "identify/FileServer.h"
#include "identify/LunCloneNames.h"
#include "identify/SnapLocation.h"
#include "kd/EvDebug.h"

#include <cstring>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace {

const char *const kTag = "KDSO::ResultCode kdso_identifyDevices(KDSO::SnapInfo**, short int, "
                         "KDSO::DeviceMap&, int, short int&, KDSO::KDOSUtil*)";
constexpr std::int32_t kIdentifyMountedClones = 3;
constexpr std::size_t kAliasBufferSize = 4096;

// (array name, LUN path) -> device, ordered by array name and then LUN path.
typedef std::map<std::pair<std::string, std::string>, std::string> InquiryTable;

bool InputUsable(KDSO::SnapInfo **items, std::int16_t count, KDSO::KDOSUtil *util) {
    EvDebug log;
    if (count <= 0) {
        log.DebugLvl(kTag, -1, "Device count[%d] not valid", static_cast<int>(count));
        return false;
    }
    if (!items || !items[0]) {
        log.DebugLvl(kTag, -1, "Device list is null");
        return false;
    }
    if (!util) {
        log.DebugLvl(kTag, -1, "Snap Util object is null");
        return false;
    }
    for (std::int16_t i = 0; i < count; ++i) {
        if (!items[i]) {
            log.DebugLvl(kTag, -1, "Invalid SnapInfo pointer.");
            return false;
        }
    }
    return true;
}

// Every device that answers the array's inquiry, by the array and LUN path it reports; of
// two devices with the same pair (paths of one LUN) the later one stays.
InquiryTable InquireDevices(const std::vector<std::string> &devices, KDSO::KDOSUtil *util,
                            KDSO::SnapInfo *firstItem, NAArrayInfoCache &cache) {
    InquiryTable table;
    for (const std::string &device : devices) {
        std::string fileServer, path, volume, type;
        if (!DetermineFileServer(device, util, true, fileServer, path, volume, type, firstItem,
                                 &cache)) {
            const std::string message =
                "Unable to get NetApp Filer and LUN info from SCSI inquiry for device [" + device +
                "]";
            firstItem->LogMessage(1, kTag, "%s", message.c_str());
            continue;
        }
        const std::string message = "Found array name [" + fileServer + "] and LUN path [" + path +
                                    "] for device [" + device + "]";
        firstItem->LogMessage(0, kTag, "%s", message.c_str());
        table[std::make_pair(fileServer, path)] = device;
    }
    return table;
}

// The name mount gave the clone of the item's snapshot; false when its location is unknown.
bool CloneNameOf(KDUint64 jobId, KDSO::KDOSUtil *util, KDSO::SnapInfo *item,
                 NAArrayInfoCache &cache, const std::string &sourceDevice, std::string &cloneName) {
    _NAArrayNameAndCreds record;
    std::string volume, snapshot, lunPath;
    if (!GetVolumeAndFilerInfoFromSnap(jobId, util, item, record, volume, snapshot, lunPath, &cache,
                                       false)) {
        const std::string message = "Unable to get the filer and volume information from the "
                                    "snap information for source device [" +
                                    sourceDevice + "]";
        item->LogMessage(1, kTag, "%s", message.c_str());
        return false;
    }
    int cloneId = 0;
    if (item->IsOptionSet(SNAP_OPT_DEDICATED_CLONES))
        item->GetValue(KDSO::GET_VALUE_MOUNT_JOB_ID, &cloneId);
    return GetLunCloneName(snapshot, lunPath, cloneId, cloneName);
}

// The array aliases recorded with the snapshot, read in one call into a buffer of its own.
bool ReadArrayAliases(KDSO::SnapInfo *item, std::string &aliases) {
    std::vector<char> buffer(kAliasBufferSize, '\0');
    std::int16_t size = static_cast<std::int16_t>(kAliasBufferSize);
    if (item->GetSnapMetadata(SM_MDT_ARRAY_ALIASES, buffer.data(), &size) != 0)
        return false;
    aliases.assign(buffer.data(), strnlen(buffer.data(), buffer.size()));
    return true;
}

// A LUN is the clone when its last path element is the clone name. (A plain substring test
// would take the clone of mount job 77 for the clone of job 7, whose name is its prefix.)
bool IsCloneNamed(const std::string &lunPath, const std::string &cloneName) {
    const std::string::size_type slash = lunPath.rfind('/');
    const std::string lastElement =
        slash == std::string::npos ? lunPath : lunPath.substr(slash + 1);
    return lastElement == cloneName;
}

// The first device whose array occurs in the aliases and whose LUN is the clone.
const std::string *FindClone(const InquiryTable &table, const std::string &aliases,
                             const std::string &cloneName) {
    for (const auto &entry : table)
        if (aliases.find(entry.first.first) != std::string::npos &&
            IsCloneNamed(entry.first.second, cloneName))
            return &entry.second;
    return nullptr;
}

// The item's clone among the inquired devices, appended to found when there is one.
void FindItemClone(KDUint64 jobId, KDSO::KDOSUtil *util, KDSO::SnapInfo *item,
                   NAArrayInfoCache &cache, const InquiryTable &table,
                   std::vector<std::string> &found) {
    std::string sourceDevice;
    item->GetSourceDeviceName(sourceDevice);
    std::string cloneName;
    if (!CloneNameOf(jobId, util, item, cache, sourceDevice, cloneName))
        return;
    std::string aliases;
    if (!ReadArrayAliases(item, aliases)) {
        const std::string message =
            "Unable to get array aliases from metadata for source device [" + sourceDevice + "]";
        item->LogMessage(1, kTag, "%s", message.c_str());
        return;
    }
    const std::string report =
        "Finding device with array aliases [" + aliases + "] and clone name [" + cloneName + "]";
    item->ReportMessage(0, report.c_str());
    if (const std::string *device = FindClone(table, aliases, cloneName)) {
        item->LogMessage(1, kTag, "Found device [%s]", device->c_str());
        found.push_back(*device);
    }
}

} // namespace

static KDSO::ResultCode IdentifyDevices(KDSO::SnapInfo **items, std::int16_t count,
                                        KDSO::DeviceMap &deviceMap, std::int32_t kind,
                                        KDSO::KDOSUtil *util) {
    if (!InputUsable(items, count, util))
        return 1;
    const KDUint64 jobId = util->getJobId();
    NAArrayInfoCache cache(jobId);
    if (kind != kIdentifyMountedClones)
        return 0;

    const auto netAppLuns = deviceMap.find(kNetAppLunDeviceKey);
    if (netAppLuns == deviceMap.end() || netAppLuns->second.empty()) {
        items[0]->LogMessage(1, kTag,
                             "None of the mounted devices belongs to Vendor [%s] and product [%s]",
                             "NETAPP  ", "LUN             ");
        return 0;
    }
    const InquiryTable table = InquireDevices(netAppLuns->second, util, items[0], cache);
    std::vector<std::string> found;
    for (std::int16_t i = 0; i < count; ++i)
        FindItemClone(jobId, util, items[i], cache, table, found);
    netAppLuns->second = found;
    return 0;
}

extern "C" KDSO::ResultCode kdso_identifyDevices(KDSO::SnapInfo **items, std::int16_t count,
                                                 KDSO::DeviceMap &deviceMap, std::int32_t kind,
                                                 std::int16_t & /*unused*/, KDSO::KDOSUtil *util) {
    try {
        return IdentifyDevices(items, count, deviceMap, kind, util);
    } catch (...) {
        // The cache's lock could not be made, or memory ran out: nothing leaves the plug-in.
        return 1;
    }
}

/*
 * Sorts a job's devices into file servers and volumes. For each device the stored metadata gives
 * volume, snapshot and path, and the array entry gives the name that keys the file server; the
 * index then finds or appends the matching entries, and the device is counted and attached there.
 * The first device to reach an entry fixes its names and ids, while later ones only add to the
 * counts and the device list. The index and the result vector grow together, so the vector must be
 * empty when the index is built and must not be appended to elsewhere meanwhile.
 */
#include "snapshot/backup/VolumeList.h"

#include "array/CredentialLookup.h"
#include "host/HostVocabulary.h"
#include "identify/SnapLocation.h"
#include "kd/EvDebug.h"
#include "snapshot/BufferedReads.h"

#include <unordered_map>

namespace {

const char *const kTag = "KDSnapEngineNetApp::BuildVolumeList";

// Where each file server and each of its volumes sits in the list, so that placing a device
// costs the same however many file servers and volumes the job has.
class VolumeListIndex {
  public:
    explicit VolumeListIndex(std::vector<FsToSnapMap> &fileServers) : m_fileServers(fileServers) {}

    // The file server of this entry; a new one is appended when the entry is new.
    FsToSnapMap &FileServer(const _NAArrayNameAndCreds &entry, const std::string &snapUUID,
                            const std::string &snapName, bool consistent) {
        const auto found = m_fileServerAt.find(entry.sArrayName);
        if (found != m_fileServerAt.end())
            return m_fileServers[found->second];
        // The size before the push is the position the new file server will get: 0 for the first,
        // 1 for the second. Taken after the push it would point one past the entry.
        m_fileServerAt.emplace(entry.sArrayName, m_fileServers.size());
        // Adds an empty volume map at the same position, which keeps m_volumeAt parallel to
        // m_fileServers; Volume indexes both with one number.
        m_volumeAt.emplace_back();
        FsToSnapMap fileServer;
        fileServer.stArrayCreds = entry;
        fileServer.sSnapUUID = snapUUID;
        fileServer.sSnapName = snapName;
        fileServer.bConsistent = consistent;
        m_fileServers.push_back(fileServer);
        // The reference holds until the next file server is appended, since that may move the
        // vector's elements.
        return m_fileServers.back();
    }

    // The volume of fileServer (the one FileServer returned last) with this volume path.
    VolToGroupMap &Volume(FsToSnapMap &fileServer, const std::string &volumePath,
                          const std::string &volumeName, const std::string &path,
                          KDSO::SnapInfo *item) {
        // The file server must already be registered, as at() throws for an unknown name. Each
        // file server has its own map, so equal volume paths on two file servers stay separate
        // volumes.
        std::unordered_map<std::string, std::size_t> &volumes =
            m_volumeAt[m_fileServerAt.at(fileServer.stArrayCreds.sArrayName)];
        const auto found = volumes.find(volumePath);
        if (found != volumes.end())
            return fileServer.vVolumes[found->second];
        volumes.emplace(volumePath, fileServer.vVolumes.size());
        VolToGroupMap volume;
        volume.sVolumeName = volumeName;
        volume.sFSPath = path;
        volume.iGroupId = static_cast<std::uint32_t>(item->GetSnapGroupId());
        fileServer.vVolumes.push_back(volume);
        return fileServer.vVolumes.back();
    }

  private:
    std::vector<FsToSnapMap> &m_fileServers;
    // Positions are stored instead of pointers because a growing vector may move its elements.
    std::unordered_map<std::string, std::size_t> m_fileServerAt;
    std::vector<std::unordered_map<std::string, std::size_t>> m_volumeAt;
};

// The fields parsed from one device's snapshot UUID metadata. arrayName serves only the error text
// here; grouping goes by the name in the array entry.
struct DeviceLocation {
    std::string arrayName;
    std::string volume;
    std::string snapshot;
    std::string path;
};

bool ReadLocation(HostBuffer &buffer, KDSO::SnapInfo *item, KDUint64 jobId,
                  DeviceLocation &location) {
    std::string value;
    if (!ReadMetadataInto(buffer, item, SM_MDT_SNAP_UUID, value)) {
        item->LogMessage(2, kTag, "%s", "Error:Unable to get the snapMetaData.");
        return false;
    }
    if (!ParseUniqueId(jobId, value.c_str(), location.arrayName, location.volume, location.snapshot,
                       location.path)) {
        item->LogMessage(2, kTag, "%s", "Error:Unable to parse the snapMetaData.");
        return false;
    }
    return true;
}

bool ReadArrayEntry(KDSO::KDOSUtil *util, KDSO::SnapInfo *item, KDUint64 jobId,
                    NAArrayInfoCache *arrayCache, const std::string &arrayField,
                    _NAArrayNameAndCreds &entry) {
    if (GetArrayNameAndCredentials(jobId, util, item, entry, arrayCache))
        return true;
    // An error code already on the item is kept; the general credentials error is set only when
    // there is none.
    if (item->GetErrorCode() == 0) {
        const std::string message = std::string(kTag) +
                                    "Unable to get the login credentials for filer [" + arrayField +
                                    "].";
        item->ReportMessage(2, message.c_str());
        item->SetErrorCode(HOST_ERR_ARRAY_CREDENTIALS, message.c_str());
    }
    return false;
}

// Places one device; false when it cannot be placed.
bool PlaceDevice(KDSO::KDOSUtil *util, KDSO::SnapInfo *item, KDUint64 jobId,
                 NAArrayInfoCache *arrayCache, bool consistent, HostBuffer &buffer,
                 VolumeListIndex &index) {
    DeviceLocation location;
    if (!ReadLocation(buffer, item, jobId, location))
        return false;
    _NAArrayNameAndCreds entry;
    if (!ReadArrayEntry(util, item, jobId, arrayCache, location.arrayName, entry))
        return false;
    std::string snapUUID;
    if (!ReadItemTextInto(buffer, item, &KDSO::SnapInfo::GetSnapUUID, snapUUID)) {
        const std::string message = std::string(kTag) + ": Error:Unable to get the SnapUUID.";
        item->ReportMessage(2, message.c_str());
        return false;
    }
    // The metadata, array entry and snapshot UUID are read before this call, so a device that
    // fails on one of them leaves no file server behind in the list.
    FsToSnapMap &fileServer = index.FileServer(entry, snapUUID, location.snapshot, consistent);
    ++fileServer.nDeviceCount;
    item->LogMessage(0, kTag, "Full Path is [%s]", location.path.c_str());
    std::string volumePath;
    if (!getVolumePathFromsFSPath(location.path, volumePath)) {
        item->LogMessage(2, kTag, "Volume path[%s] is Invalid", location.path.c_str());
        return false;
    }
    item->LogMessage(0, kTag, "Volume path is [%s]", volumePath.c_str());
    VolToGroupMap &volume =
        index.Volume(fileServer, volumePath, location.volume, location.path, item);
    ++volume.nDeviceCount;
    volume.vSnapInfos.push_back(item);
    return true;
}

} // namespace

bool BuildVolumeList(KDSO::KDOSUtil *util, KDSO::SnapInfo **items, std::int16_t count,
                     KDUint64 jobId, std::vector<FsToSnapMap> &fileServers,
                     NAArrayInfoCache *arrayCache) {
    fileServers.clear();
    // The first item alone decides for the whole job, even when it is itself left out below. With
    // a count of 0 the test stops before items is read, and the result is true.
    const bool consistent = !(count >= 1 && items[0]->IsOptionSet(SNAP_OPT_NO_CONSISTENT_GROUP));
    // One buffer serves all devices; each read puts its text into a string of its own before the
    // next read reuses the buffer.
    HostBuffer buffer;
    buffer.Allocate();
    VolumeListIndex index(fileServers);
    for (std::int16_t i = 0; i < count; ++i) {
        KDSO::SnapInfo *item = items[i];
        // A device that preparation passed over carries no location of this job (at most a
        // stale one of an earlier job): it is neither grouped nor snapped.
        if (item->GetStatus() == KDSO::SNAP_STATUS_PREPARE_FAILED) {
            item->LogMessage(1, kTag, "%s",
                             "The device was not prepared; it is left out of the volume list.");
            continue;
        }
        if (!PlaceDevice(util, item, jobId, arrayCache, consistent, buffer, index))
            return false;
    }
    return true;
}

// Returns a reference into volume, so it must not be kept longer than that list entry.
const std::string &VolumeForArray(const ManageONTAP &ontap, const VolToGroupMap &volume) {
    return ontap.IsCluster() ? volume.sFSPath : volume.sVolumeName;
}

bool getVolumePathFromsFSPath(const std::string &path, std::string &volumePath) {
    // The search starts at 1 to pass over the leading slash: in /vol/alpha/lun1 it finds position
    // 4.
    const std::string::size_type first = path.empty() ? std::string::npos : path.find('/', 1);
    // A path of one name is a cluster-mode junction path ("/vol_cifs": a share at the root of
    // its volume) and is its volume's own path; the 7-mode prefix "/vol" alone names none.
    if (first == std::string::npos && path.size() > 1 && path[0] == '/' && path != "/vol") {
        volumePath = path;
        return true;
    }
    if (first == std::string::npos) {
        EvDebug log;
        log.Debug("KDSnapEngineNetApp::getVolumePathFromsFSPath", "Volume Path[%s] is Invalid",
                  path.c_str());
        return false;
    }
    // For /vol/alpha/lun1 the search from 5 finds the slash at 10, and the first 10 characters,
    // /vol/alpha, are kept. For /vol/alpha it finds none, and substr then takes the whole path.
    volumePath = path.substr(0, path.find('/', first + 1));
    return true;
}

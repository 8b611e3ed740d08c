/*
 * Turns a native NFS path into the path the mount exports, by cutting the text and, in cluster
 * mode, by asking the array, and gathers the machine's addresses from its network interfaces. The
 * two public functions share no state and hand everything back through their reference parameters.
 * When the array cannot resolve a path, the volume path and the rest have already been written, so
 * a caller must go by the return value.
 */
#include "snapshot/mount/MountExportPaths.h"

#include "kd/EvDebug.h"
#include "kd/KdNet.h"

#include <vector>

namespace {

const char *const kExportPathTag = "KDSnapEngineNetApp::GetNFSExportPath";
const char *const kLocalAddressTag = "KDSnapEngineNetapp::getLocalIPAddrs";
const char *const kSnapshotDirectory = "/.snapshot/";

void SplitClusterPath(const std::string &nativePath, std::string &volumePath, std::string &rest) {
    // The search starts at 1 to step over the leading slash: "/vs/vol/dir/f" gives "/vs/vol" and
    // "/dir/f". With no second slash, rest keeps the caller's value.
    const std::size_t first = nativePath.find('/', 1);
    const std::size_t second =
        first == std::string::npos ? std::string::npos : nativePath.find('/', first + 1);
    if (second == std::string::npos) {
        volumePath = nativePath;
    } else {
        volumePath = nativePath.substr(0, second);
        rest = nativePath.substr(second);
    }
    // A snapshot path is put together again, because the export path is later cut from its
    // "/.snapshot/" part.
    if (nativePath.find(kSnapshotDirectory) != std::string::npos) {
        volumePath += rest;
        rest.clear();
    }
}

} // namespace

bool GetNFSExportPath(KDSO::KDOSUtil *util, ManageONTAP &ontap, const std::string &nativePath,
                      std::string &exportPath, std::string &volumePath, std::string &rest,
                      bool &infinite) {
    const KDUint64 jobId = util ? util->getJobId() : 0;
    const bool cluster = ontap.IsCluster();
    if (cluster)
        SplitClusterPath(nativePath, volumePath, rest);
    else
        volumePath = nativePath;
    EvDebug().DebugJob(3, kExportPathTag, jobId, "NetApp mounting NFS Export path = [%s].",
                       volumePath.c_str());
    if (!cluster) {
        exportPath = volumePath;
        return true;
    }
    std::string vserver;
    std::string volume;
    if (ontap.GetVserverAndVolName(volumePath, vserver, volume) != 1)
        return false;
    const std::size_t snapshotAt = volumePath.find(kSnapshotDirectory);
    std::vector<VolumeInfo_t> infiniteVolumes;
    if (snapshotAt != std::string::npos && ontap.IsInfiniteVolume(volumePath, infiniteVolumes) &&
        !infiniteVolumes.empty()) {
        // Junction path "/inf" and volume path "/vs/vol/.snapshot/s1" give "/inf/.snapshot/s1".
        exportPath = infiniteVolumes.front().sJunctionPath + volumePath.substr(snapshotAt);
        infinite = true;
    } else {
        exportPath = "/" + volume;
    }
    // Only now may the volume path be replaced; the lookups above needed its original form.
    volumePath = exportPath;
    return true;
}

bool getLocalIPAddrs(std::set<std::string> &addresses) {
    addresses.clear();
    std::vector<CUxIPAddr> list;
    // Both address families are asked for, which is why the loop below drops two loopback texts.
    if (CUxIPAddr::GetIFList(list, UXNET_AF_UNSPEC).IsError()) {
        EvDebug().DebugLvl(kLocalAddressTag, 1, "%s", "Failed to get interface list.");
        return false;
    }
    for (const CUxIPAddr &address : list) {
        CUxString text;
        address.GetAddressString(text);
        const std::string value = text.c_str();
        if (value == "127.0.0.1" || value == "::1")
            continue;
        EvDebug().DebugLvl(kLocalAddressTag, 1, "IP Address: [%s]", value.c_str());
        addresses.insert(value);
    }
    return true;
}

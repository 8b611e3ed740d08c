// The native NFS path of a "native_netapp" item: the path on the clone (or, on an Infinite
// Volume, in its snapshot), exported read-write to the mount host unless the GUI asked for
// the path only, and the identifier the host mounts and the unmount reads back.
#include "host/HostVocabulary.h"
#include "host/SettingsReaders.h"
#include "host/TextEscape.h"
#include "kd/EvDebug.h"
#include "kd/KdStrings.h"
#include "snapshot/mount/MountExportPaths.h"
#include "snapshot/mount/MountSteps.h"

#include <set>
#include <vector>

namespace {

struct NativePaths {
    std::string volume; // the clone's volume path
    std::string path;   // the native path on it
};

// The paths on the clone: cluster "/<vserver>/<clone>[/rest]", 7-mode "/vol/<clone>/[rest]".
bool ClonePaths(const MountItem &mount, NativePaths &paths) {
    if (mount.cluster) {
        const std::size_t vserverEnd = mount.path.find('/', 1);
        if (vserverEnd == std::string::npos) {
            mount.item->LogMessage(0, kMapTag, "ERROR. Invalid path.[%s]", mount.path.c_str());
            return false;
        }
        paths.volume = "/" + mount.path.substr(1, vserverEnd - 1) + "/" + mount.cloneVolume;
        const std::size_t rest = mount.path.find('/', vserverEnd + 1);
        paths.path = paths.volume + (rest == std::string::npos ? "" : mount.path.substr(rest));
        return true;
    }
    paths.volume = "/vol/" + mount.cloneVolume;
    const std::string source = "/vol/" + mount.volume + "/";
    paths.path =
        paths.volume + "/" +
        (mount.path.compare(0, source.size(), source) == 0 ? mount.path.substr(source.size())
                                                           : std::string());
    return true;
}

// The paths in the snapshot itself: the volume part of the path + "/.snapshot/<snapshot>".
bool SnapshotPaths(MountCall &call, const MountItem &mount, NativePaths &paths) {
    const std::size_t first = mount.path.find('/', 1);
    if (first == std::string::npos) {
        FailItem(call, mount.item, HOST_ERR_NAS_MOUNT_FAILED,
                 "ERROR. Invalid volume path[" + mount.path + "]");
        return false;
    }
    const std::size_t second = mount.path.find('/', first + 1);
    paths.volume = second == std::string::npos ? mount.path : mount.path.substr(0, second);
    paths.path = paths.volume + "/.snapshot/" + mount.snapName;
    return true;
}

// The one rule of the export: read-write and root for the export addresses (or the hosts of
// sMOIPAddressesForNASNfsMounts). No read-only entry: nobody else gets access to the clone.
NFSSecurityRuleInfo_t ExportRule(MountCall &call, std::set<std::string> &addresses) {
    const bool resolved = ExportAddresses(call, addresses);
    if (!resolved || addresses.empty()) {
        EvDebug().DebugJob(-1, kMapTag, call.jobId,
                           "Failed to get IP address for mount host[%s]. Using mount host for "
                           "export permissions.",
                           call.host.name.c_str());
        addresses.insert(call.host.name);
    }
    std::string listed;
    if (ReadAdditionalSetting(call.util, "sMOIPAddressesForNASNfsMounts", HostBuffer::kWorkSize,
                              listed) &&
        !listed.empty()) {
        EvDebug().DebugJob(0, kMapTag, call.jobId,
                           "Found registry key [sMOIPAddressesForNASNfsMounts] with value [%s]",
                           listed.c_str());
        std::set<std::string> hosts;
        ParseStrings(listed, hosts, ',');
        if (!hosts.empty())
            addresses = hosts;
    }
    NFSSecurityRuleInfo_t rule;
    rule.setRwHosts = addresses;
    rule.setRootHosts = addresses;
    rule.setSecurity = {"sys"};
    return rule;
}

void RecordMounted(MountCall &call, MountItem &mount, const std::string &identifier) {
    mount.item->SetSnapDevice(formatString(identifier).c_str());
    mount.item->SetStatus(KDSO::SNAP_STATUS_MAPPED);
    ++call.successCount;
}

} // namespace

bool MountNativeExport(MountCall &call, MountItem &mount) {
    call.nativeExportMounted = true;
    const bool fromSnapshot = !mount.cloneAllowed || mount.cloneVolume.empty();
    NativePaths paths;
    if (fromSnapshot ? !SnapshotPaths(call, mount, paths) : !ClonePaths(mount, paths))
        return false;
    if (mount.requestSource == KDSO::VOLSNAP_OP_SOURCE_GUI) {
        RecordMounted(call, mount,
                      "{" + IdentifierPrefix(mount) +
                          "type:native_netapp,filer:" + mount.mountFileServer +
                          ",volume:" + paths.volume + ",path:" + paths.path + "}");
        return true;
    }
    // Exporting the volume path of a snapshot that is not on an Infinite Volume would export
    // (and mount) the live volume instead of its snapshot.
    if (fromSnapshot && !mount.infinite) {
        FailItem(call, mount.item, HOST_ERR_VOLUME_CLONE_FAILED,
                 "Error:Unable to export native path [" + paths.path +
                     "]: without a volume clone only a snapshot of an Infinite Volume can be "
                     "exported.");
        return false;
    }

    std::set<std::string> addresses;
    const NFSSecurityRuleInfo_t rule = ExportRule(call, addresses);
    std::string exportPath, volumePath, rest, text;
    bool infinite = false;
    bool exported =
        GetNFSExportPath(call.util, call.ontap, paths.path, exportPath, volumePath, rest, infinite);
    if (exported && !infinite)
        exported = call.ontap.CreateNfsExport(exportPath, {rule}) == 1;
    call.ontap.GetLastError(text);
    const std::string first = addresses.empty() ? std::string() : *addresses.begin();
    if (!exported) {
        EvDebug().DebugJob(-1, kMapTag, call.jobId,
                           "Failed to export path [%s] for mount host [%s].", paths.path.c_str(),
                           first.c_str());
        FailItem(call, mount.item, HOST_ERR_NAS_MOUNT_FAILED, text);
        return false;
    }
    EvDebug().DebugJob(0, kMapTag, call.jobId,
                       "Exported path [%s] for mount host [%s], total hosts [%zu].",
                       volumePath.c_str(), first.c_str(), addresses.size());
    std::string host =
        mount.mountFileServer.empty() ? mount.array.sArrayName : mount.mountFileServer;
    if (host.find(':') != std::string::npos)
        host = "[" + host + "]";
    RecordMounted(call, mount,
                  "{" + IdentifierPrefix(mount) + "type:native_netapp,path:" + paths.path +
                      ",targethostname:" + host + ",exportpath:" + volumePath + rest + "}");
    return true;
}

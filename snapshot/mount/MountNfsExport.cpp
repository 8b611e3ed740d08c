// The mount file-server name of every mounted item, and the NFS export of an "nfs" item: the
// export path on the clone, the rules (those recorded at backup, else the source export's,
// else a rule of our own for the export addresses), the export itself and the identifier the
// host mounts and the unmount reads back.
#include "host/HostVocabulary.h"
#include "host/ItemReaders.h"
#include "host/SettingsReaders.h"
#include "host/TextEscape.h"
#include "identify/MountHost.h"
#include "kd/EvDebug.h"
#include "kd/KdNet.h"
#include "kd/KdStrings.h"
#include "snapshot/ShareMetadata.h"
#include "snapshot/mount/MountExportPaths.h"
#include "snapshot/mount/MountNames.h"
#include "snapshot/mount/MountSteps.h"

#include <set>
#include <vector>

namespace {

// Turns one item into an NFS export and an identifier string, with MountNfsExport driving the
// helpers in a fixed order. It gathers addresses, derives the export path, reads the rules, widens
// them for those addresses, creates the export and only then builds the identifier. Two results
// travel through the MountItem and not through return values: ExportPath sets qtree, which
// CreateExport reads, and CreateExport may set previousPolicy, which PolicyField reads at the end.
// An item without a clone skips the export and gets a path inside the snapshot. A helper that
// answers false ends the item before its status is set or it is counted.
const char *const kAllHosts = "all-hosts";

// The rules in one of two forms. sevenModeForm tells which list counts: MountNfsExport widens that
// list and CreateExport sends it, while the other is ignored.
struct NfsRules {
    bool sevenModeForm = true;
    std::vector<NFSSecurityRuleInfo_t> sevenMode;
    std::vector<NFSExportRuleInfo_t> cluster;
};

// The part of the path after its second '/' from position 1 on ("" when there is none).
std::string SubPath(const std::string &path) {
    // The search starts at 1 to skip the leading '/'. For "/vs1/vol1/q1/dir" the first find gives
    // 4 and the second 9, so the result is "q1/dir"; "/vs1/vol1" has no second '/' and gives "".
    const std::size_t first = path.find('/', 1);
    if (first == std::string::npos)
        return std::string();
    const std::size_t second = path.find('/', first + 1);
    return second == std::string::npos ? std::string() : path.substr(second + 1);
}

// Picks what to export, which can be shorter than what the host mounts. With clone "c1" and
// subPath "q1/dir", 7-mode gives "/vol/c1/q1/dir"; a cluster gives "/c1/q1" when "q1" is a qtree
// of the clone and "/c1" otherwise. IdentifierPath adds the full subPath again for a cluster.
std::string ExportPath(MountCall &call, MountItem &mount, const std::string &subPath) {
    if (!mount.cluster)
        return "/vol/" + mount.cloneVolume + (subPath.empty() ? "" : "/" + subPath);
    if (subPath.empty())
        return "/" + mount.cloneVolume;
    // Only the first component can name the qtree. Without a '/', find gives npos and substr keeps
    // the whole subPath.
    const std::string candidate = subPath.substr(0, subPath.find('/'));
    mount.item->LogMessage(3, kMapTag, "Check if [%s] is a qtree on volume [%s].",
                           candidate.c_str(), mount.cloneVolume.c_str());
    std::vector<QtreeInfo> qtrees;
    call.ontap.GetQTreeListCMODE(qtrees, mount.cloneVolume);
    for (const QtreeInfo &qtree : qtrees)
        if (qtree.sName == candidate) {
            mount.item->LogMessage(0, kMapTag, "[%s] is a qtree on volume [%s].", candidate.c_str(),
                                   mount.cloneVolume.c_str());
            // CreateExport depends on this flag: it goes into the cluster export call and decides
            // whether a 7-mode-form export of a cluster item also needs one for the volume.
            // ExportPath must therefore run first.
            mount.qtree = true;
            return "/" + mount.cloneVolume + "/" + candidate;
        }
    return "/" + mount.cloneVolume;
}

// The rules recorded at backup, else (7-mode) the source export's, else one rule that gives
// the export addresses read-write and root access.
bool ReadRules(MountCall &call, MountItem &mount, const std::set<std::string> &addresses,
               NfsRules &rules) {
    KDSO::SnapInfo *item = mount.item;
    rules.sevenModeForm = !mount.cluster;
    std::string recorded;
    // An empty record counts as none and leads to the fallbacks below. A record that is there but
    // cannot be parsed fails the item instead, so the export never gets rules other than the
    // recorded ones unnoticed.
    if (GetSnapMetadata(item, SM_MDT_FS_INFO, recorded) && !recorded.empty()) {
        bool persistent = false;
        if (!ParseNFSAccessPermissions(call.jobId, recorded.c_str(), persistent, rules.sevenMode,
                                       rules.cluster, rules.sevenModeForm)) {
            item->LogMessage(2, kMapTag, "%s", "Error:Unable to parse NFS permissions.");
            SetReason(call, item, HOST_ERR_NAS_MOUNT_FAILED,
                      "Error:Unable to parse NFS permissions. The export permissions recorded at "
                      "backup cannot be read.");
            return false;
        }
        return true;
    }
    item->LogMessage(2, kMapTag, "%s",
                     "Warning! Unable to get NFS access permissions from the DB. Try to get the "
                     "permissions from the source NFS share");
    // The cluster list may stay empty here, because AddClusterRules later appends a rule for each
    // granted address.
    if (mount.cluster)
        return true;
    if (call.ontap.ListNfsExportRules(mount.identifier, true, rules.sevenMode) == 1)
        return true;
    item->LogMessage(2, kMapTag, "%s",
                     "Warning!Unable to get NFS export rules from the source NFS share.Trying to "
                     "give just this mount host root and read write permissions on the clone NFS "
                     "share");
    NFSSecurityRuleInfo_t own;
    own.setRwHosts = addresses;
    own.setRootHosts = addresses;
    own.setSecurity = {"sys"};
    // assign replaces whatever the listing may have left in the vector, so this is the only rule.
    // The VMkernel addresses are not in it yet; MergeSevenModeRules adds them.
    rules.sevenMode.assign(1, own);
    return true;
}

// A list holding "all-hosts" already admits everyone, so single hosts are not added to it.
void AddUnlessAllHosts(std::set<std::string> &hosts, const std::set<std::string> &added) {
    if (hosts.count(kAllHosts) == 0)
        hosts.insert(added.begin(), added.end());
}

// Widens each rule, not just the first, so the granted hosts get root and read-write access under
// every security flavour that the rules name.
void MergeSevenModeRules(MountItem &mount, const std::set<std::string> &granted, NfsRules &rules) {
    for (NFSSecurityRuleInfo_t &rule : rules.sevenMode) {
        AddUnlessAllHosts(rule.setRootHosts, granted);
        AddUnlessAllHosts(rule.setRwHosts, granted);
        // The default must be set before the loop below, whose log call dereferences
        // setSecurity.begin().
        if (rule.setSecurity.empty())
            rule.setSecurity = {"sys"};
        // Runs over the whole read-write list, recorded hosts included, so no host name stays in
        // both lists. With read-write {a, b} and read-only {b, c}, read-only ends as {c}.
        for (const std::string &host : rule.setRwHosts)
            if (rule.setRoHosts.erase(host))
                mount.item->LogMessage(1, kMapTag,
                                       "Removing [%s] from read-only list since it is a part of "
                                       "read-write list.Security flavour[%s].",
                                       host.c_str(), rule.setSecurity.begin()->c_str());
    }
}

// Keeps the recorded rules and appends one per address, as a cluster rule holds a single client
// match. One recorded rule with bNoSuid is enough to set it on all the added rules, so the new
// entries are no looser than the recorded ones in this respect.
void AddClusterRules(const std::set<std::string> &granted, NfsRules &rules) {
    bool noSuid = false;
    for (const NFSExportRuleInfo_t &rule : rules.cluster)
        noSuid = noSuid || rule.bNoSuid;
    for (const std::string &address : granted) {
        NFSExportRuleInfo_t rule;
        rule.sClientMatch = address;
        rule.setRoRules = rule.setRwRules = rule.setSuperUser = {"any"};
        rule.bNoSuid = noSuid;
        rule.iRuleIndex = 1;
        rules.cluster.push_back(rule);
    }
}

// Whether a 7-mode export entry of the path is there before the mount makes one: true when
// the array lists it, false when it answers that there is none; unanswered, the entry may be
// there (another mount's, which CreateNfsExport overwrites), so the mount never deletes it.
bool ExportMayBeThere(MountCall &call, const std::string &path) {
    std::vector<NFSSecurityRuleInfo_t> rules;
    if (call.ontap.ListNfsExportRules(path, true, rules) == 1)
        return true;
    return call.ontap.GetLastError() != MO_ERR_NOT_FOUND;
}

bool CreateSevenModeExport(MountCall &call, MountItem &mount, const std::string &path,
                           const NfsRules &rules) {
    std::string text;
    // Must be asked before the create call: afterwards the path would be listed in either case,
    // and a failed modify could not tell its own export from that of an earlier mount.
    const bool ours = !ExportMayBeThere(call, path);
    if (call.ontap.CreateNfsExport(path, rules.sevenMode) != 1) {
        call.ontap.GetLastError(text);
        FailItem(call, mount.item, HOST_ERR_VOLUME_CLONE_FAILED,
                 "Error:1Unable to create export:[" + path + "] on file server:[" +
                     mount.array.sArrayName + "].Error[" + text + "]");
        return false;
    }
    // Only 0 counts as a failure here, whereas the create call above fails on anything but 1.
    if (call.ontap.ModifyNfsExport(path, rules.sevenMode) == 0) {
        // The error text is fetched before the delete below, since that is another array call and
        // could replace the last error.
        call.ontap.GetLastError(text);
        FailItem(call, mount.item, HOST_ERR_VOLUME_CLONE_FAILED,
                 "Error:Unable to modify export:[" + path + "] on file server:[" +
                     mount.array.sArrayName + "].Error[" + text + "]");
        // The identifier is not recorded yet: an unmount would never find an export this call
        // made. One that was there before serves an earlier mount and stays.
        if (ours)
            call.ontap.DeleteNfsExport(path);
        else
            mount.item->LogMessage(1, kMapTag,
                                   "The export [%s] was there before this mount (or the array "
                                   "could not say); it stays.",
                                   path.c_str());
        return false;
    }
    return true;
}

// Gives the field with its leading comma, so that an item without a previous policy adds nothing
// to the identifier.
std::string PolicyField(const MountItem &mount) {
    return mount.previousPolicy.empty() ? std::string() : ",exportpolicy:" + mount.previousPolicy;
}

// A Tessel-secondary item mounts the real volume, whose own policy the export replaces: the
// policy it has now is kept for the identifier (no array call lies between the export and the
// identifier, so nothing can fail or stop the mount in between).
bool RecordPreviousPolicy(MountCall &call, MountItem &mount, const std::string &ownPolicy) {
    std::string current;
    if (call.ontap.GetVolumeExportPolicy(mount.cloneVolume, current) != 1) {
        std::string text;
        call.ontap.GetLastError(text);
        FailItem(call, mount.item, HOST_ERR_VOLUME_CLONE_FAILED,
                 "Error:Unable to read the export policy of volume:[" + mount.cloneVolume +
                     "] on file server:[" + mount.array.sArrayName + "].Error[" + text + "]");
        return false;
    }
    // A policy of our own (left by an earlier mount) is not the volume's.
    mount.previousPolicy = current == ownPolicy ? std::string() : current;
    return true;
}

// Chooses the array call by the form of the rules, not by the kind of array: a cluster item whose
// parsed rules are in 7-mode form takes the lower branch.
bool CreateExport(MountCall &call, MountItem &mount, const std::string &path,
                  const NfsRules &rules) {
    if (!rules.sevenModeForm) {
        std::string policy;
        if (!GetNormalizedExportPolicyNameCMODE(mount.cloneVolume, policy)) {
            EvDebug().DebugJob(0, kMapTag, call.jobId, "%s",
                               "Unable to get the normalized export policy name for CMODE Snap");
            FailItem(call, mount.item, HOST_ERR_VOLUME_CLONE_FAILED,
                     "Error:Unable to get the normalized export policy name for CMODE Snap: the "
                     "name [" +
                         policy + "] is longer than 256 characters.");
            return false;
        }
        // Has to come before the export call. Read afterwards, the current policy would be our
        // own, previousPolicy would stay empty and the identifier would lose the volume's policy.
        if (mount.tesselSecondary && !RecordPreviousPolicy(call, mount, policy))
            return false;
        if (call.ontap.CreateNfsExportCMode(path, mount.cloneVolume, policy, mount.qtree,
                                            rules.cluster) != 1) {
            EvDebug().DebugJob(0, kMapTag, call.jobId, "%s",
                               "Unable to create the export policies for CMODE Snap");
            std::string text;
            call.ontap.GetLastError(text);
            FailItem(call, mount.item, HOST_ERR_VOLUME_CLONE_FAILED,
                     "Error:Unable to create the export policy:[" + policy + "] of export:[" +
                         path + "] on file server:[" + mount.array.sArrayName + "].Error[" + text +
                         "]");
            return false;
        }
        return true;
    }
    if (!CreateSevenModeExport(call, mount, path, rules))
        return false;
    // For a cluster qtree the volume is exported as well, with the same rules: after "/c1/q1"
    // comes "/c1". Other items are done after the first export.
    return !(mount.cluster && mount.qtree) ||
           CreateSevenModeExport(call, mount, "/" + mount.cloneVolume, rules);
}

// The path the host mounts.
bool IdentifierPath(MountCall &call, MountItem &mount, const std::string &exportPath,
                    const std::string &subPath, std::string &path) {
    // Without a clone the path leads through the junction path of the live volume into its
    // snapshot: junction "/data", snapshot "s1" and subPath "q1" give "/data/.snapshot/s1/q1".
    if (!mount.cloneAllowed) {
        std::vector<VolumeInfo_t> volumes;
        const bool listed =
            mount.infinite ? call.ontap.GetVolumeListCMODE(volumes, "", "", "infinitevol", {}) != 0
                           : call.ontap.GetVolumeListCMODE(volumes, mount.path, "", "", {}) != 0;
        // Exactly one volume must match. With several there is no telling which one holds the
        // snapshot, and without a junction path there is nothing to mount.
        if (!listed || volumes.size() != 1 || volumes[0].sJunctionPath.empty()) {
            std::string text;
            call.ontap.GetLastError(text);
            FailItem(call, mount.item, HOST_ERR_NAS_MOUNT_FAILED,
                     "Error:Unable to get junction path for infinite/flexgroup/wildcard content "
                     "volume on vserver:[" +
                         mount.array.sArrayName + "].Error[" + text + "]");
            return false;
        }
        path = volumes[0].sJunctionPath + "/.snapshot/" + mount.snapName +
               (subPath.empty() ? "" : "/" + subPath);
        mount.item->LogMessage(1, kMapTag, "Infinite volume NFS export path is[%s]", path.c_str());
        return true;
    }
    // A cluster path keeps the full subPath below the exported qtree or volume, so the host mounts
    // "/c1/q1/dir" although the export is "/c1/q1". In 7-mode both paths are the same.
    path = mount.cluster ? "/" + mount.cloneVolume + (subPath.empty() ? "" : "/" + subPath)
                         : exportPath;
    return true;
}

} // namespace

// The mount host's addresses (host resolved: at least one) and this machine's.
bool ExportAddresses(MountCall &call, std::set<std::string> &addresses) {
    // Adds to the caller's set without clearing it. The result speaks for the mount host alone:
    // this machine's addresses are added even when it is false. MountNfsExport then fails the
    // item, while MountNativeExport goes on with the host name.
    const std::vector<std::string> resolved = _KD_gethostbyname_(call.host.name.c_str());
    for (const std::string &address : resolved) {
        EvDebug().DebugJob(0, kMapTag, call.jobId, "Address: %s", address.c_str());
        addresses.insert(address);
    }
    if (resolved.empty())
        EvDebug().DebugJob(0, kMapTag, call.jobId,
                           "Unable to get IP address list for host:[%s] the host is not "
                           "resolvable from this machine, please check DNS settings and make "
                           "sure that host [%s] is resolvable from this machine",
                           call.host.name.c_str(), call.host.name.c_str());
    std::set<std::string> local;
    if (getLocalIPAddrs(local))
        addresses.insert(local.begin(), local.end());
    return !resolved.empty();
}

// The trailing comma lets callers put the result straight after "{", whether it is empty or not.
std::string IdentifierPrefix(const MountItem &mount) {
    return mount.qmkType.empty() ? std::string() : "qmktype:" + mount.qmkType + ",";
}

bool FindMountFileServer(MountCall &call, MountItem &mount) {
    // A VMware mount is reached from the ESX host, not from here: its interfaces are taken
    // without probing them from this machine.
    bool skipProbe = call.vmware;
    int operation = 1;
    // A local copy is passed, so mount.lrep keeps its value whatever the call does with its
    // argument.
    bool lrep = mount.lrep;
    return GetFilerNameFromScsiInquiry(call.jobId, mount.item, mount.array, mount.cloneVolume,
                                       mount.mountFileServer, mount.nodeType, skipProbe, mount.type,
                                       operation, &call.ontap, mount.moved, lrep);
}

// Expects mountFileServer to be filled already, as it becomes targethostname in the identifier.
bool MountNfsExport(MountCall &call, MountItem &mount) {
    KDSO::SnapInfo *item = mount.item;
    std::set<std::string> addresses;
    // Comes before the setting is read, so an unresolvable host fails the item even when the
    // setting lists addresses.
    if (!ExportAddresses(call, addresses)) {
        SetReason(call, item, HOST_ERR_VOLUME_CLONE_FAILED,
                  ("Unable to get IP address list for host:[" + call.host.name +
                   "]. Please make sure that the host is resolvable and reachable from "
                   "this machine.")
                      .c_str());
        return false;
    }
    std::string listed;
    if (ReadAdditionalSetting(call.util, "sNetappCommaSeperatedIPAddressForNFSMounts",
                              HostBuffer::kWorkSize, listed) &&
        !listed.empty()) {
        // The listed addresses replace the resolved ones and this machine's, they are not added to
        // them.
        addresses.clear();
        ParseStrings(listed, addresses, ',');
        EvDebug().DebugJob(0, kMapTag, call.jobId, "%s",
                           " Reg key:[sNetappCommaSeperatedIPAddressForNFSMounts] is set. Only "
                           "those IP addresses set in the reg key will be added to nfs exports "
                           "list");
    }
    for (const std::string &address : addresses)
        EvDebug().DebugJob(0, kMapTag, call.jobId, "Address :: %s", address.c_str());

    const std::string subPath = SubPath(mount.path);
    const std::string exportPath = ExportPath(call, mount, subPath);
    NfsRules rules;
    if (!ReadRules(call, mount, addresses, rules))
        return false;
    // VMkernel addresses are joined after the setting was applied, so they are granted access even
    // when the setting narrows the list.
    std::set<std::string> granted = addresses;
    granted.insert(call.host.vmkernelAddresses.begin(), call.host.vmkernelAddresses.end());
    // Tested only after ReadRules, which sets the form and hands it to the parser.
    if (rules.sevenModeForm)
        MergeSevenModeRules(mount, granted, rules);
    else
        AddClusterRules(granted, rules);
    if (mount.cloneAllowed && !CreateExport(call, mount, exportPath, rules))
        return false;

    std::string path;
    if (!IdentifierPath(call, mount, exportPath, subPath, path))
        return false;
    std::string host = mount.mountFileServer;
    // A ':' marks an IPv6 address, whose brackets keep its colons apart from the rest of the host
    // field. VMware items get the bare address.
    if (host.find(':') != std::string::npos && mount.qmkType != "vmware")
        host = "[" + host + "]";
    // Built after CreateExport, because PolicyField needs the previousPolicy recorded there.
    const std::string identifier = "{" + IdentifierPrefix(mount) +
                                   "vendor:netapp,type:nfs,lunuuid:" + path +
                                   ",targethostname:" + host + PolicyField(mount) + "}";
    item->SetSnapDevice(formatString(identifier).c_str());
    // Status and count change only here, after every step that can fail, so a failed item is never
    // counted as mounted.
    item->SetStatus(KDSO::SNAP_STATUS_MAPPED);
    ++call.successCount;
    return true;
}

// The CIFS share of a "unc" item. Shares cannot be made from this platform: the share named
// for the snapshot must already exist at the clone's (or the snapshot's) path; the mount
// checks where it points, applies the property settings and records the identifier.
#include "host/HostGetter.h"
#include "host/HostVocabulary.h"
#include "host/ItemReaders.h"
#include "host/SettingsReaders.h"
#include "host/TextEscape.h"
#include "kd/EvDebug.h"
#include "snapshot/ShareMetadata.h"
#include "snapshot/mount/MountNames.h"
#include "snapshot/mount/MountSteps.h"

#include <vector>

namespace {

// Decides where the share is expected: in the volume clone when one may be used and has a name,
// otherwise inside the source volume's .snapshot directory. The path building and the check in
// MountCifsShare both rest on this answer, so they must keep using the same test.
bool OnClone(const MountItem &mount) {
    return mount.cloneAllowed && !mount.cloneVolume.empty();
}

struct SharePaths {
    std::string base;   // the volume path up to its second '/'
    std::string subDir; // the directory below it
    // Cluster mode, a path recorded in the vserver's namespace ("/<junction>[/dir]"): where
    // the clone (its junction "/<clone>") or the snapshot holds the share in the namespace,
    // which is how the array reports share paths.
    std::string namespaceBase;
};

void Fail(MountCall &call, const MountItem &mount, const std::string &text) {
    FailItem(call, mount.item, HOST_ERR_NAS_MOUNT_FAILED, text);
}

// A cluster path recorded in the namespace: base path "/<vserver>/<clone or volume>" and the
// directory below the source volume's junction.
bool NamespacePaths(MountCall &call, const MountItem &mount, SharePaths &paths) {
    // Example: with path "/j1/dir/a", junction "/j1", vserver vs1 and volume v1, subDir is
    // "dir/a", base is "/vs1/v1" and namespaceBase is "/j1". On a clone named c1, base becomes
    // "/vs1/c1" and namespaceBase "/c1".
    std::vector<VolumeInfo_t> volumes;
    const bool listed = call.ontap.GetVolumeListCMODE(volumes, mount.path, "", "", {}) != 0;
    // Exactly one volume with a junction is needed, since the junction's length decides where the
    // path is split. The texts below tell the failed query, no match, several matches and the
    // missing junction apart.
    if (!listed || volumes.size() != 1 || volumes[0].sJunctionPath.empty()) {
        mount.item->LogMessage(0, kMapTag, "ERROR. Invalid path.[%s]", mount.path.c_str());
        std::string text;
        if (!listed)
            call.ontap.GetLastError(text);
        else if (volumes.empty())
            text = "no volume holds the path";
        else if (volumes.size() > 1)
            text = "more than one volume holds the path";
        else
            text = "the volume has no junction";
        Fail(call, mount,
             "ERROR. Invalid path.[" + mount.path +
                 "]: unable to read the junction of its "
                 "volume on file server:[" +
                 mount.array.sArrayName + "].Error[" + text + "]");
        return false;
    }
    const std::string &junction = volumes[0].sJunctionPath;
    // The extra 1 is for the slash after the junction. A path that is just the junction, with or
    // without a trailing slash, leaves subDir empty.
    if (mount.path.size() > junction.size() + 1)
        paths.subDir = mount.path.substr(junction.size() + 1);
    const std::string vserver =
        mount.array.sVserverName.empty() ? mount.array.sArrayName : mount.array.sVserverName;
    paths.base = "/" + vserver + "/" + (OnClone(mount) ? mount.cloneVolume : mount.volume);
    paths.namespaceBase = OnClone(mount) ? "/" + mount.cloneVolume : junction;
    mount.item->LogMessage(1, kMapTag, "Generated path is: volume[%s] SubDir[%s]",
                           paths.base.c_str(), paths.subDir.c_str());
    return true;
}

bool InNamespace(const MountItem &mount) {
    const std::string &vserver =
        mount.array.sVserverName.empty() ? mount.array.sArrayName : mount.array.sVserverName;
    // The added 2 covers the slashes around the name: for vs1 the first five characters are
    // compared with "/vs1/". So "/vs1/v1/d" is a vserver path, while "/j1/d" is taken as a
    // namespace path.
    return mount.cluster && mount.path.compare(0, vserver.size() + 2, "/" + vserver + "/") != 0;
}

// Splits the recorded path into the volume part and the directory below it, putting the clone's
// name in place of the source volume's when the share lies on a clone. Paths in the cluster
// namespace go to NamespacePaths, as they carry a junction instead of a volume name.
bool PathsOf(MountCall &call, const MountItem &mount, SharePaths &paths) {
    if (InNamespace(mount))
        return NamespacePaths(call, mount, paths);
    std::string volumePath = mount.path;
    if (OnClone(mount) && mount.cluster) {
        const std::size_t vserverEnd = mount.path.find('/', 1);
        if (vserverEnd == std::string::npos) {
            mount.item->LogMessage(0, kMapTag, "ERROR. Invalid path.[%s]", mount.path.c_str());
            Fail(call, mount, "ERROR. Invalid path.[" + mount.path + "]: it names no volume.");
            return false;
        }
        // Example: "/vs1/v1/d/e" with clone c1 gives volumePath "/vs1/c1" and subDir "d/e". A path
        // that ends at the volume leaves subDir empty.
        volumePath = "/" + mount.path.substr(1, vserverEnd - 1) + "/" + mount.cloneVolume;
        const std::size_t volumeEnd = mount.path.find('/', vserverEnd + 1);
        if (volumeEnd != std::string::npos)
            paths.subDir = mount.path.substr(volumeEnd + 1);
    } else if (OnClone(mount)) {
        volumePath = "/vol/" + mount.cloneVolume;
        // The closing slash keeps volume v1 from matching "/vol/v10/d". If the path does not start
        // with the source volume, subDir stays empty and the share is expected at the root of the
        // clone.
        const std::string source = "/vol/" + mount.volume + "/";
        if (mount.path.compare(0, source.size(), source) == 0)
            paths.subDir = mount.path.substr(source.size());
    }
    mount.item->LogMessage(1, kMapTag, "Generated path is: volume[%s] SubDir[%s]",
                           volumePath.c_str(), paths.subDir.c_str());
    const std::size_t first = volumePath.find('/', 1);
    if (first == std::string::npos) {
        mount.item->LogMessage(0, kMapTag, "ERROR. Invalid volume path[%s]", volumePath.c_str());
        Fail(call, mount, "ERROR. Invalid volume path[" + volumePath + "]");
        return false;
    }
    // Cuts after the second component: "/vol/v1/d" gives base "/vol/v1". Without a further slash,
    // second is npos and substr keeps the whole path.
    const std::size_t second = volumePath.find('/', first + 1);
    paths.base = volumePath.substr(0, second);
    // On a clone subDir was already taken from the source path above, and volumePath has no
    // directory left to give.
    if (!OnClone(mount) && second != std::string::npos)
        paths.subDir = volumePath.substr(second + 1);
    return true;
}

bool GuiShareName(MountCall &call, const MountItem &mount, const std::string &context,
                  std::string &share) {
    KDSO::SnapInfo *item = mount.item;
    item->LogMessage(1, kMapTag, "%s", "Mount request source is GUI");
    int flag = 0;
    // A return of 1 from this call is handled as a failure, the opposite of the array calls in
    // this code, where 1 means done. A flag still at 0 is refused as well.
    if (item->GetValue(KDSO::GET_VALUE_VOL_MOUNT_PATH_FLAG, &flag) == 1 || flag == 0) {
        Fail(call, mount, "Error: Failed to determine mount path for GUI mount." + context);
        return false;
    }
    HostBuffer buffer;
    buffer.Allocate();
    if (!ReadHostText(buffer, [&](char *data, std::int16_t &size) {
            return SnapInfoAnswer(
                item->GetValueString(KDSO::GET_VALUE_VOL_MOUNT_PATH, data, &size));
        })) {
        Fail(call, mount, "Error1: Failed to determine mount path for GUI mount." + context);
        return false;
    }
    share = buffer.Text();
    if (share.empty()) {
        Fail(call, mount, "Error2: Failed to determine mount path for GUI mount." + context);
        return false;
    }
    // MountCifsShare joins the name to the server with its own backslash, so two leading ones are
    // dropped here.
    if (share.compare(0, 2, "\\\\") == 0)
        share.erase(0, 2);
    return true;
}

// Finds the name of the share to look for. A GUI request carries it; otherwise it is generated
// from the snapshot name, the device identifier and the clone id, which is 0 unless dedicated
// clones were asked for. The share must already exist under exactly that name, so a change to
// these inputs makes the lookup miss it.
bool ShareName(MountCall &call, const MountItem &mount, const SharePaths &paths,
               std::string &share) {
    const std::string context = " Volume:[" + paths.base + "], Snap:[" + mount.snapName +
                                "] for path [" + mount.identifier + "]";
    if (mount.requestSource == KDSO::VOLSNAP_OP_SOURCE_GUI)
        return GuiShareName(call, mount, context, share);
    if (GetSnapShareName(mount.snapName, mount.identifier, mount.CloneId(), share))
        return true;
    Fail(call, mount, "Error: Failed to generate share name." + context);
    return false;
}

// The array may report the place with more around it than expected, so containment is enough: for
// "/c1/d" both "/c1/d/" and "/vs1/c1/d" are accepted.
bool AtExpectedPlace(const std::string &mountPoint, const std::string &expected) {
    return mountPoint == expected || mountPoint.find(expected) != std::string::npos ||
           (!mountPoint.empty() && mountPoint.back() == '/' &&
            mountPoint.compare(0, mountPoint.size() - 1, expected) == 0);
}

std::string Setting(MountCall &call, const char *key) {
    std::string value;
    ReadAdditionalSetting(call.util, key, HostBuffer::kWorkSize, value);
    return value;
}

// The settings' property changes; a change the array refuses is only logged.
void ModifyShare(MountCall &call, MountItem &mount, const std::string &share,
                 std::vector<std::string> &properties) {
    // Starts as done, so that when there is nothing to change the function returns without asking
    // the array for an error.
    int done = 1;
    if (mount.cluster) {
        const std::string add = Setting(call, "sCModeAddCIFSShareProperties");
        const std::string remove = Setting(call, "sCModeRemoveCIFSShareProperties");
        const std::string profile = Setting(call, "sCModeCIFSShareVscanProfile");
        // Additions and removals go into the same list, with the flag telling them apart. The list
        // already holds the properties parsed from the recorded metadata, so the array may be
        // called even when none of these settings is present.
        if (!add.empty())
            ParseCIFSProperties(add.c_str(), true, properties);
        if (!remove.empty())
            ParseCIFSProperties(remove.c_str(), false, properties);
        if (!profile.empty())
            mount.item->LogMessage(1, kMapTag,
                                   "Additional setting sCModeCIFSShareVscanProfile is set to [%s]",
                                   profile.c_str());
        if (!properties.empty() || !profile.empty())
            done = call.ontap.ModifyShareCMODE(properties, profile, share, "");
    } else {
        const std::string browsable = Setting(call, "sCIFSShareBrowsable");
        // Only the first letter counts, in either case. Outside cluster mode this is the one
        // property applied; the recorded properties are not used.
        if (!browsable.empty() && (browsable[0] == 'N' || browsable[0] == 'n')) {
            mount.item->LogMessage(1, kMapTag, "%s",
                                   "Registry setting sCIFSShareBrowsable is set to N");
            done = call.ontap.ModifyShare(false, share, "");
        }
    }
    if (done == 1)
        return;
    std::string text;
    call.ontap.GetLastError(text);
    mount.item->LogMessage(1, kMapTag, "%s",
                           ("Unable to modify share:[" + share + "] properties on file server:[" +
                            mount.array.sArrayName + "], ignore the error.Error[" + text + "]")
                               .c_str());
}

} // namespace

bool MountCifsShare(MountCall &call, MountItem &mount) {
    // Set before any step can fail. MapSnaps reads it after the walk and then skips the device
    // wait for the whole call.
    call.cifsShareMounted = true;
    KDSO::SnapInfo *item = mount.item;
    std::vector<CIFSShareACL_t> acls;
    std::vector<std::string> properties;
    std::string recorded;
    // Missing metadata is only logged, and the mount goes on without recorded properties. Metadata
    // that is present but cannot be parsed fails the item.
    if (!GetSnapMetadata(item, SM_MDT_FS_INFO, recorded) || recorded.empty()) {
        item->LogMessage(1, kMapTag, "%s",
                         "Unable to get CIFS share access permissions from the DB");
    } else if (!ParseCIFSACLsAndProps(recorded.c_str(), acls, properties)) {
        Fail(call, mount, "Error:Unable to parse CIFS share ACL metadata");
        return false;
    }
    SharePaths paths;
    std::string share;
    if (!PathsOf(call, mount, paths) || !ShareName(call, mount, paths, share))
        return false;
    item->LogMessage(
        1, kMapTag, "Trying to create share[%s] on volume[%s] for path[%s], Snapname[%s]",
        share.c_str(), paths.base.c_str(), paths.subDir.c_str(), mount.snapName.c_str());
    std::string server, volume, name, mountPoint;
    // The lookup doubles as the test for existence: any result other than 1 is taken to mean that
    // the share is absent, which ends the mount because it cannot be created from here.
    if (call.ontap.GetNameAndVolume("\\UNC-NT_" + mount.mountFileServer + "\\" + share, server,
                                    volume, name, mountPoint) != 1) {
        item->LogMessage(1, kMapTag, "Share:[%s] is not already present, try to create one",
                         share.c_str());
        Fail(call, mount,
             "Error: Unable to create share:[" + share + "] on file server:[" +
                 mount.array.sArrayName + "].Error[UNIX platform doesn't support CreateShare()]");
        return false;
    }
    item->LogMessage(1, kMapTag,
                     "Share:[%s] is already present, check if it is on expected mount point",
                     share.c_str());
    // On clone c1 with directory d in the namespace this gives "/c1/d". Without a clone, base
    // "/vol/v1" and snapshot s1 give "/vol/v1/.snapshot/s1/d".
    const std::string expected = (paths.namespaceBase.empty() ? paths.base : paths.namespaceBase) +
                                 (OnClone(mount) ? "" : "/.snapshot/" + mount.snapName) +
                                 (paths.subDir.empty() ? "" : "/" + paths.subDir);
    const std::string where = "Share[" + share + "], Existing mount point [" + mountPoint +
                              "], Expected mount point [" + expected + "]";
    // Checked before ModifyShare, so that a share of the same name that points elsewhere is
    // neither changed nor recorded as this item's device.
    if (!AtExpectedPlace(mountPoint, expected)) {
        Fail(call, mount, "Share is not present on expected mount point. " + where);
        return false;
    }
    item->LogMessage(1, kMapTag, "%s",
                     ("Share is present on expected mount point. " + where).c_str());
    ModifyShare(call, mount, share, properties);
    // Carries the same "UNC-NT_<server>\<share>" name that the lookup above used, without its
    // leading backslash.
    const std::string identifier =
        "{" + IdentifierPrefix(mount) + "vendor:netapp,type:unc,lunuuid:UNC-NT_" +
        mount.mountFileServer + "\\" + share + ",targethostname:" + mount.mountFileServer + "}";
    item->LogMessage(0, kMapTag, "Snap Device is [%s]", identifier.c_str());
    item->SetSnapDevice(formatString(identifier).c_str());
    // A share has no host device to wait for, so the item is finished here. ReportUnmountedItems
    // passes over items in this state, and the count feeds the call's result code.
    item->SetStatus(KDSO::SNAP_STATUS_MAPPED);
    ++call.successCount;
    return true;
}

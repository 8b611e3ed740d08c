/*
 * Builds the list of initiator groups that the LUN clones of one array are mapped to and keeps it
 * in the mount call. A group named by the user or the GUI settles the matter without looking at
 * any initiator. Otherwise this machine's initiators are detected first and, for a VMware mount,
 * those of the ESX host after them. The local group may drop out of a VMware mount, while the ESX
 * group is required.
 */
#include "snapshot/mount/MountInitiatorGroups.h"

#include "host/HostVocabulary.h"
#include "host/ItemFlags.h"
#include "host/SettingsReaders.h"
#include "identify/HostInitiators.h"
#include "kd/EvDebug.h"

namespace {

const char *const kNoInitiatorsText =
    "No iSCSI or FC initiators have been setup on this machine.Please configure either iSCSI or "
    "FC on the host and retry the operation.";

std::string NotLoggedInText(const std::string &host, const std::string &array) {
    return "Initiators on host:[" + host + "] Are not logged into file server:[" + array +
           "]. Please check the SAN or iSCSI connectivity between the file server and the client.";
}

// Owner "web1" with iSCSI gives "kd_web1_iSCSI".
std::string GroupName(const std::string &owner, bool isIscsi) {
    return "kd_" + owner + "_" + (isIscsi ? "iSCSI" : "FC");
}

void FailNoInitiators(MountCall &call, KDSO::SnapInfo *item) {
    item->ReportMessage(2, kNoInitiatorsText);
    SetReason(call, item, HOST_ERR_NO_INITIATORS, kNoInitiatorsText);
}

// A group the user named in the settings or the GUI, or "".
std::string DefinedGroup(MountCall &call, MountItem &mount, const char *&origin) {
    // The host setting, with a key such as "filer1_igroup", goes before the array configuration.
    // The origin only feeds the log line and names the source asked last.
    std::string name;
    ReadAdditionalSetting(call.util, (mount.array.sArrayName + "_igroup").c_str(),
                          HostBuffer::kWorkSize, name);
    origin = "user";
    if (!name.empty())
        return name;
    origin = "GUI";
    if (!ReadArrayConfigString(mount.item, "SMCONFIG_NAME_INITIATOR_GROUP", name))
        name.clear();
    return name;
}

// Outside VMware, missing or logged-out initiators end the mount of the item. For VMware they only
// take the local group out of use, since the ESX host can still reach the LUN.
bool DetectLocalGroup(MountCall &call, MountItem &mount) {
    KDSO::SnapInfo *item = mount.item;
    LunIgroupAssign_t &local = call.localGroup;
    local.sOsType = "linux";
    const bool detected = detectHBA(local.vInitiators, local.bIsIscsi, call.loggedIn, mount.array,
                                    call.util, call.host.localName, call.ontap, false);
    if (!detected || local.vInitiators.empty()) {
        item->LogMessage(2, kMapTag, "%s", "Error:Unable to detect initiator info for local host.");
        if (!call.vmware) {
            if (local.vInitiators.empty())
                FailNoInitiators(call, item);
            return false;
        }
        item->LogMessage(2, kMapTag, "%s", "Continuing mount to only the ESX host.");
        call.localGroupInUse = false;
        call.loggedIn = true;
    } else if (!call.loggedIn) {
        const std::string text = NotLoggedInText(call.host.localName, mount.array.sArrayName);
        if (!call.vmware) {
            FailItem(call, item, HOST_ERR_INITIATORS_NOT_LOGGED_IN, text);
            return false;
        }
        item->LogMessage(2, kMapTag, "%s", "Continuing mount to only the ESX host.");
        call.localGroupInUse = false;
    }
    // The name must be set before the push, because the list holds a copy. The call's own record
    // stays filled as well: the device wait refreshes the bus with its initiators.
    if (call.localGroupInUse) {
        local.sIgroupName = GroupName(call.host.localName, local.bIsIscsi);
        call.igroups.push_back(local);
    }
    return true;
}

// Unlike the local group, each failure here fails the item, because the ESX host has to see the
// LUN.
bool DetectEsxGroup(MountCall &call, MountItem &mount) {
    KDSO::SnapInfo *item = mount.item;
    LunIgroupAssign_t &esx = call.esxGroup;
    // Starts from an empty record, so initiators found for an earlier array cannot remain.
    esx = LunIgroupAssign_t();
    esx.sOsType = "vmware";
    // Kept apart from call.loggedIn, which tells about this machine's initiators.
    bool loggedIn = false;
    const bool detected = detectHBA(esx.vInitiators, esx.bIsIscsi, loggedIn, mount.array, call.util,
                                    call.host.identifier, call.ontap, true);
    if (!detected || esx.vInitiators.empty()) {
        item->LogMessage(2, kMapTag, "%s", "Error:Unable to detect vmware initiator info.");
        if (esx.vInitiators.empty())
            FailNoInitiators(call, item);
        return false;
    }
    if (!loggedIn) {
        FailItem(call, item, HOST_ERR_INITIATORS_NOT_LOGGED_IN,
                 NotLoggedInText(call.host.name, mount.array.sArrayName));
        return false;
    }
    std::string owner = call.host.name;
    // In a test failover the group is named after the cluster when one is known: cluster "c1"
    // gives "kd_c1_FC" instead of a name with the host.
    if (IsSnapActionFlagSet(item, SNAP_ACTION_VM_TEST_FAILOVER) && !call.host.clusterId.empty()) {
        item->LogMessage(1, kMapTag, "Tessel test failover mount. Use cluster[%s] to create igroup",
                         call.host.clusterId.c_str());
        owner = call.host.clusterId;
    }
    esx.sIgroupName = GroupName(owner, esx.bIsIscsi);
    call.igroups.push_back(esx);
    return true;
}

} // namespace

bool BuildInitiatorGroups(MountCall &call, MountItem &mount) {
    // An empty list is never reused, even for the same array.
    if (mount.array.sArrayName == call.igroupArray && !call.igroups.empty())
        return true;
    call.igroupArray = mount.array.sArrayName;
    call.igroups.clear();
    call.localGroup = LunIgroupAssign_t();
    const char *origin = "";
    const std::string defined = DefinedGroup(call, mount, origin);
    // A marker stands in the place of real initiators and no detection runs. The named group is
    // then the only entry, for a VMware mount too.
    if (!defined.empty()) {
        call.localGroup.sIgroupName = defined;
        call.localGroup.sOsType = "USERCREATED";
        call.localGroup.vInitiators = {kUserDefinedInitiator};
        call.igroups.push_back(call.localGroup);
        EvDebug().DebugJob(0, kMapTag, call.jobId, "Using %s defined igroup:[%s].", origin,
                           defined.c_str());
        return true;
    }
    if (!DetectLocalGroup(call, mount))
        return false;
    // Without VMware the local group alone is enough.
    return !call.vmware || DetectEsxGroup(call, mount);
}

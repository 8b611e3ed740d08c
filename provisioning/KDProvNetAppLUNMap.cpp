// The LUN object's map and unmap: the hosts of the map-info document, their provisioning
// initiator groups and the array's mappings.
#include "provisioning/KDProvNetAppLUN.h"

#include "kd/EvDebug.h"
#include "provisioning/LunInfoText.h"

#include <algorithm>
#include <cctype>

namespace {

const char *const kUnit = "KDProvNetAppLUN";
const char *const kMapTag = "KDSprovNetAppLUN::Map";
const char *const kUnMapTag = "KDSprovNetAppLUN::UnMap";
const char *const kIncorrectEntry = "Incorrect paramteres in the map info structure.";

// Has to run before a group name is built: ProvisioningIgroupName names every code other than
// iSCSI "fc", so an unknown code would otherwise land on the host's FC group.
bool ValidProtocol(std::int16_t protocol) {
    return protocol == kMapProtocolIscsi || protocol == kMapProtocolFc;
}

// An initiator name as the array compares it: without regard to case, FC names also
// without their ':' separators.
std::string InitiatorKey(const std::string &name) {
    // "50:0A:09" and "500a09" both become "500a09". Colons are dropped from iSCSI names as well,
    // on both sides of a comparison alike.
    std::string key;
    // The cast to unsigned char is needed because tolower is undefined for negative values other
    // than EOF, which a plain char above 127 can be.
    for (char c : name)
        if (c != ':')
            key += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return key;
}

bool AmongInitiators(const std::string &initiator, const std::vector<std::string> &list) {
    return std::any_of(list.begin(), list.end(), [&](const std::string &each) {
        return InitiatorKey(each) == InitiatorKey(initiator);
    });
}

// After a host's map failed, the hosts this action mapped before it are unmapped again, so a
// failed map leaves no mapping of its own behind and can be run again. "" when every one was
// unmapped, else a sentence per group that stays mapped.
std::string UndoMappings(ManageONTAP &ontap, const std::string &lunPath, KDUint64 jobId,
                         const std::vector<std::string> &groups) {
    std::string left;
    // Newest mapping first. A failed unmap does not end the loop, so each remaining group still
    // gets its attempt.
    for (auto group = groups.rbegin(); group != groups.rend(); ++group) {
        if (ontap.UnAssignLunFromInitiator(*group, lunPath) == 1)
            continue;
        const std::string error = LastOntapError(ontap);
        EvDebug().DebugJob(-1, kMapTag, jobId,
                           "Unable to unmap lun [%s] from igroup [%s]. Error:[%s]", lunPath.c_str(),
                           group->c_str(), error.c_str());
        // Starts with a space because Map appends this text directly to the error of the host that
        // failed.
        left += " The lun stays mapped to igroup [" + *group + "]. Error:[" + error + "]";
    }
    return left;
}

} // namespace

// The path comes first, then the document, then its hosts. pLUNInfo must already be set by
// GetAndSetDetails, since the document is read through it.
CUxError KDSprovNetAppLUN::ReadHostList(ManageONTAP &ontap, bool unmap,
                                        std::vector<mapInfo> &hosts) {
    const char *const tag = unmap ? kUnMapTag : kMapTag;
    EvDebug log;
    const CUxError path = LookUpLunPath(ontap);
    if (path.IsError())
        return path;
    // Only unmap refuses an empty path here; for a map, MapToHost makes the same test and lists it
    // among the missing values.
    if (unmap && sLunPath.empty()) {
        log.DebugJob(-1, tag, llJobId, "%s", "Required parameters lun path is missing.");
        return KDPROV_ERROR(kUnit, "%s", "Required parameters lun path is missing.");
    }
    std::string document;
    if (!ReadLunText(pLUNInfo, &KDSO::LUNInfo::GetMapInfo, document)) {
        const char *const text =
            unmap ? "Unable to get the initiator information for the unmap operation."
                  : "Unable to get the initiator information for the map operation.";
        log.DebugJob(-1, tag, llJobId, "%s", text);
        return KDPROV_ERROR(kUnit, "%s", text);
    }
    log.DebugJob(0, tag, llJobId, "Parsing [%s]", document.c_str());
    // ParseMapInfo appends to the vector, so entries already in it would be acted on again.
    hosts.clear();
    // A document without a "hosts" array parses successfully and yields no entry, so the empty
    // list has to be caught as well; otherwise the action would report success without touching a
    // host.
    if (!ParseMapInfo(document.c_str(), llJobId, hosts) || hosts.empty()) {
        if (unmap)
            return KDPROV_ERROR(kUnit, "Unable to get the host list to unmap the lun[%s].",
                                sLunPath.c_str());
        return KDPROV_ERROR(kUnit, "%s", "Unable to get the host list to map the luns.");
    }
    return CUxError::Success();
}

// Maps all hosts or tries to leave none mapped. With hosts A, B and C where C fails, B and then A
// are unmapped and C's error is returned. C is not undone, because a group is noted only after its
// map succeeded.
CUxError KDSprovNetAppLUN::Map(ManageONTAP &ontap) {
    std::vector<mapInfo> hosts;
    const CUxError read = ReadHostList(ontap, false, hosts);
    if (read.IsError())
        return read;
    std::vector<std::string> mappedGroups;
    for (const mapInfo &host : hosts) {
        const CUxError mapped = MapToHost(ontap, host);
        if (!mapped.IsError()) {
            // Built from the same two fields as in MapToHost, so it is the name of the group that
            // was just mapped.
            mappedGroups.push_back(ProvisioningIgroupName(host.hostname, host.protocol));
            continue;
        }
        const std::string left = UndoMappings(ontap, sLunPath, llJobId, mappedGroups);
        if (left.empty())
            return mapped;
        // The cause of the failure comes first, followed by the groups that could not be unmapped.
        return KDPROV_ERROR(kUnit, "%s%s", mapped.AsString().c_str(), left.c_str());
    }
    return CUxError::Success();
}

// Checks come first and the assignment last: the entry's fields, the login of each initiator and
// the members of the group are all examined before AssignLunToInitiator. A host refused by a check
// therefore gets no mapping, which Map relies on when it undoes only the hosts before it.
CUxError KDSprovNetAppLUN::MapToHost(ManageONTAP &ontap, const mapInfo &host) {
    EvDebug log;
    if (!ValidProtocol(host.protocol) || host.hostname.empty() || host.hostos.empty() ||
        host.endpoints.empty())
        return KDPROV_ERROR(kUnit, "%s", kIncorrectEntry);
    // Replaces the OS left by Create or by the previous host. The raw name has to be copied in
    // again for each host, since xlateOsType overwrites its argument.
    sOSType = host.hostos;
    std::vector<std::string> initiators = host.endpoints;
    log.DebugJob(0, kMapTag, llJobId, "Host[%s]", host.hostname.c_str());
    log.DebugJob(0, kMapTag, llJobId, "OS[%s]", sOSType.c_str());
    log.DebugJob(0, kMapTag, llJobId, "End Points[%zu]", initiators.size());
    log.DebugJob(0, kMapTag, llJobId, "Protocol[%d]", host.protocol);
    const std::string group = ProvisioningIgroupName(host.hostname, host.protocol);
    // An OS that is not in the table comes back empty and is refused by the next test. "VMware
    // ESX", for example, ends in the error as ostype [EMPTY].
    xlateOsType(sOSType);
    // Host name, protocol and endpoints have already passed above; what can still fail here is the
    // LUN path from the lookup and the translated OS type.
    if (sLunPath.empty() || initiators.empty() || sOSType.empty() || host.protocol == 0 ||
        host.hostname.empty()) {
        const char *const format =
            "Required parameters lun path [%s] or initiator list [%zu] or protocoltype [%d] or "
            "ostype [%s] or mount host name [%s] is missing.";
        log.DebugJob(-1, kMapTag, llJobId, format, OrEmpty(sLunPath), initiators.size(),
                     host.protocol, OrEmpty(sOSType), OrEmpty(host.hostname));
        return KDPROV_ERROR(kUnit, format, OrEmpty(sLunPath), initiators.size(), host.protocol,
                            OrEmpty(sOSType), OrEmpty(host.hostname));
    }
    const bool iscsi = host.protocol == kMapProtocolIscsi;
    const std::string fileServer = ontap.GetFileServerName();
    // One initiator that is not logged in is enough to refuse the whole host, even when its others
    // are connected.
    for (const std::string &initiator : initiators) {
        bool loggedIn = false;
        // A query that fails is reported as such and not taken for an initiator that is logged
        // out; loggedIn counts only after a result of 1.
        if (ontap.IsInitiatorLoggedIn(initiator, iscsi, loggedIn) != 1) {
            const std::string error = LastOntapError(ontap);
            const char *const format =
                "Unable to check if initiator :[%s] is logged into filer:[%s].Error:[%s]";
            log.DebugJob(-1, kMapTag, llJobId, format, initiator.c_str(), fileServer.c_str(),
                         error.c_str());
            return KDPROV_ERROR(kUnit, format, initiator.c_str(), fileServer.c_str(),
                                error.c_str());
        }
        if (!loggedIn) {
            const char *const format =
                "Initiator :[%s] is not logged into filer:[%s].Please check the SAN or iSCSI "
                "connectivity between the file server and the client.";
            log.DebugJob(-1, kMapTag, llJobId, format, initiator.c_str(), fileServer.c_str());
            return KDPROV_ERROR(kUnit, format, initiator.c_str(), fileServer.c_str());
        }
    }
    // Has to come before the assignment: afterwards a foreign member of the group would already
    // see the LUN.
    const CUxError used = RefuseUsedGroup(ontap, group, initiators);
    if (used.IsError())
        return used;
    log.DebugJob(3, kMapTag, llJobId,
                 "Mapping lun :[%s] to host :[%s], using igroup :[%s], protocoltype:[%s]",
                 sLunPath.c_str(), host.hostname.c_str(), group.c_str(), iscsi ? "iscsi" : "fc");
    // Serves only the success message.
    int lunId = -1;
    if (ontap.AssignLunToInitiator(group, initiators, sLunPath, sOSType, iscsi, lunId) == 1) {
        log.DebugJob(3, kMapTag, llJobId, "Successfully mapped lun[%s] at id :[%d] to host[%s]",
                     sLunPath.c_str(), lunId, host.hostname.c_str());
        return CUxError::Success();
    }
    const std::string error = LastOntapError(ontap);
    log.DebugJob(-1, kMapTag, llJobId, "Lun map failed. Error:[%s]", error.c_str());
    return KDPROV_ERROR(kUnit, "Lun map failed. Error:[%s]", error.c_str());
}

// A group of that name that holds initiators other than the host's would show the LUN to
// another host: such a group is not used.
CUxError KDSprovNetAppLUN::RefuseUsedGroup(ManageONTAP &ontap, const std::string &group,
                                           const std::vector<std::string> &initiators) {
    EvDebug log;
    std::vector<IgroupInfo_t> groups;
    // If the group cannot be read the host is refused, because its members are then unknown.
    if (ontap.GetIgroupInfo(group, true, groups) != 1) {
        const std::string error = LastOntapError(ontap);
        log.DebugJob(-1, kMapTag, llJobId, "Unable to read the initiator group [%s]. Error:[%s]",
                     group.c_str(), error.c_str());
        return KDPROV_ERROR(kUnit, "Unable to read the initiator group [%s]. Error:[%s]",
                            group.c_str(), error.c_str());
    }
    // When no group of this name is returned the loop finds nothing to object to, and the map goes
    // ahead.
    for (const IgroupInfo_t &existing : groups) {
        // Only an exact, case-sensitive match of the name counts, so the members of other groups
        // in the answer cannot block the map.
        if (existing.sAttr1 != group)
            continue;
        // The test runs from the group's members to the host's list, not the other way round. For
        // a host with initiators a and b, a group holding only a is accepted, while one holding a
        // and c is refused with c named in the error.
        for (const std::string &member : existing.vInitiators) {
            if (AmongInitiators(member, initiators))
                continue;
            const char *const format =
                "Initiator group [%s] already holds initiator [%s], which is not one of the "
                "host's. The lun [%s] is not mapped.";
            log.DebugJob(-1, kMapTag, llJobId, format, group.c_str(), member.c_str(),
                         sLunPath.c_str());
            return KDPROV_ERROR(kUnit, format, group.c_str(), member.c_str(), sLunPath.c_str());
        }
    }
    return CUxError::Success();
}

// Stops at the first failure and, unlike Map, restores nothing: hosts before the failing one stay
// unmapped and those after it are not tried. An entry is tested only when its turn comes, so a bad
// second entry is found after the first host has been unmapped.
CUxError KDSprovNetAppLUN::UnMap(ManageONTAP &ontap) {
    std::vector<mapInfo> hosts;
    const CUxError read = ReadHostList(ontap, true, hosts);
    if (read.IsError())
        return read;
    EvDebug log;
    for (const mapInfo &host : hosts) {
        // Endpoints are not required here, as they are for a map: the group's name comes from the
        // host name and protocol alone.
        if (!ValidProtocol(host.protocol) || host.hostname.empty() || host.hostos.empty())
            return KDPROV_ERROR(kUnit, "%s", kIncorrectEntry);
        const std::string group = ProvisioningIgroupName(host.hostname, host.protocol);
        log.DebugLvl(kUnMapTag, 3, "UnMapping lun :[%s] from igroup[%s]", sLunPath.c_str(),
                     group.c_str());
        if (ontap.UnAssignLunFromInitiator(group, sLunPath) != 1) {
            const std::string error = LastOntapError(ontap);
            log.DebugJob(-1, kUnMapTag, llJobId, "Lun UnMap failed. Error:[%s]", error.c_str());
            return KDPROV_ERROR(kUnit, "Lun UnMap failed. Error:[%s]", error.c_str());
        }
    }
    log.DebugLvl(kUnMapTag, 3, "%s", "Successfully unmapped lun");
    return CUxError::Success();
}

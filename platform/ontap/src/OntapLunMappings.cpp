// ManageONTAP: initiator groups and LUN mappings made by mounts.
#include "OntapCall.h"

#include "sim/Find.h"

#include <algorithm>

namespace {

const char *const kUserCreatedOsType = "USERCREATED";

bool HasInitiator(const sim::Igroup &group, const std::string &initiator) {
    return std::any_of(group.initiators.begin(), group.initiators.end(),
                       [&](const std::string &each) { return sim::SameName(each, initiator); });
}

// The group of another OS type that already holds one of the initiators, or null.
const sim::Igroup *ConflictingGroup(const sim::Vserver &vserver, const std::string &name,
                                    const std::vector<std::string> &initiators,
                                    const std::string &osType) {
    for (const sim::Igroup &group : vserver.igroups) {
        if (group.name == name || group.osType == osType)
            continue;
        for (const std::string &initiator : initiators)
            if (HasInitiator(group, initiator))
                return &group;
    }
    return nullptr;
}

int LowestFreeLunId(const sim::Vserver &vserver, const std::string &group) {
    std::vector<int> used;
    for (const sim::Volume &volume : vserver.volumes)
        for (const sim::Lun &lun : volume.luns)
            for (const sim::LunMapping &mapping : lun.mappings)
                if (mapping.igroup == group)
                    used.push_back(mapping.lunId);
    int id = 0;
    while (std::find(used.begin(), used.end(), id) != used.end())
        ++id;
    return id;
}

bool GroupMapsOtherLuns(const sim::Vserver &vserver, const std::string &group,
                        const std::string &lunPath) {
    for (const sim::Volume &volume : vserver.volumes)
        for (const sim::Lun &lun : volume.luns)
            if (lun.path != lunPath)
                for (const sim::LunMapping &mapping : lun.mappings)
                    if (mapping.igroup == group)
                        return true;
    return false;
}

// Maps the LUN to the group (keeping a mapping it has already); the LUN id.
int Map(sim::Vserver &vserver, sim::Lun &lun, const std::string &group) {
    for (const sim::LunMapping &mapping : lun.mappings)
        if (mapping.igroup == group)
            return mapping.lunId;
    const int id = LowestFreeLunId(vserver, group);
    lun.mappings.push_back(sim::LunMapping{group, id});
    return id;
}

// One record: 0, or the error kept in the record.
int AssignOne(sim::Vserver &vserver, sim::Lun &lun, LunIgroupAssign_t &record, bool takeOsType) {
    sim::Igroup *group = sim::FindIgroup(vserver, record.sIgroupName);
    const bool userCreated = record.sOsType == kUserCreatedOsType;
    if (!group && userCreated) {
        record.iError = MO_ERR_NOT_FOUND;
        record.sErrorMsg = "Initiator group [" + record.sIgroupName + "] does not exist";
        return record.iError;
    }
    if (!userCreated) {
        const bool otherType = group && group->osType != record.sOsType;
        if (otherType && takeOsType && !GroupMapsOtherLuns(vserver, group->name, lun.path)) {
            group->osType = record.sOsType;
        } else if (otherType) {
            record.iError = MO_ERR_IGROUP_OSTYPE_MISMATCH;
            record.sErrorMsg =
                "Initiator group [" + group->name + "] has OS type [" + group->osType + "]";
            return record.iError;
        }
        if (const sim::Igroup *other =
                ConflictingGroup(vserver, record.sIgroupName, record.vInitiators, record.sOsType)) {
            record.iError = MO_ERR_IGROUP_OSTYPE_MISMATCH;
            record.sErrorMsg = "An initiator belongs to initiator group [" + other->name +
                               "] of OS type [" + other->osType + "]";
            return record.iError;
        }
        if (!group) {
            sim::Igroup made;
            made.name = record.sIgroupName;
            made.osType = record.sOsType;
            made.protocol = record.bIsIscsi ? "iscsi" : "fcp";
            vserver.igroups.push_back(made);
            group = &vserver.igroups.back();
        }
        for (const std::string &initiator : record.vInitiators)
            if (!HasInitiator(*group, initiator))
                group->initiators.push_back(initiator);
    }
    record.iLunId = Map(vserver, lun, group->name);
    return 0;
}

sim::Lun *FindLunIn(ontap_detail::OntapCall &call, const std::string &path,
                    sim::Vserver *&vserver) {
    for (sim::Vserver *each : call.Scope())
        if (sim::Lun *lun = sim::FindLun(*each, path)) {
            vserver = each;
            return lun;
        }
    call.Fail(MO_ERR_NOT_FOUND, "LUN [" + path + "] does not exist");
    return nullptr;
}

} // namespace

int ManageONTAP::AssignLunToInitiator(std::vector<LunIgroupAssign_t> &groups,
                                      const std::string &lunPath) {
    ontap_detail::OntapCall call(*this, "AssignLunToInitiator", {lunPath});
    if (!call.Start())
        return 0;
    sim::Vserver *vserver = nullptr;
    sim::Lun *lun = FindLunIn(call, lunPath, vserver);
    if (!lun)
        return 0;
    for (LunIgroupAssign_t &record : groups) {
        record.iError = 0;
        record.sErrorMsg.clear();
        record.iLunId = -1;
        AssignOne(*vserver, *lun, record, false);
    }
    return call.Succeed();
}

int ManageONTAP::GetIgroupInfo(const std::string &name, bool withInitiators,
                               std::vector<IgroupInfo_t> &groups) {
    ontap_detail::OntapCall call(*this, "GetIgroupInfo", {name});
    if (!call.Start())
        return 0;
    groups.clear();
    for (const sim::Vserver *vserver : call.Scope())
        for (const sim::Igroup &group : vserver->igroups) {
            if (!name.empty() && group.name != name)
                continue;
            IgroupInfo_t info;
            info.sAttr1 = group.name;
            info.sAttr2 = group.protocol;
            info.sOsType = group.osType;
            if (withInitiators)
                info.vInitiators = group.initiators;
            groups.push_back(info);
        }
    return call.Succeed();
}

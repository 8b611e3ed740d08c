// ManageONTAP: initiator groups and LUN mappings made by mounts.
#include "OntapCall.h"
#include "OntapIgroupRules.h"
#include "OntapMapRules.h"

#include "sim/Find.h"
#include "sim/OsTypes.h"

namespace {

// A record with this OS type maps the LUN to a group that must already exist; it neither makes a
// group nor adds initiators.
const char *const kUserCreatedOsType = "USERCREATED";

int Refuse(LunIgroupAssign_t &record, int error, const std::string &text) {
    record.iError = error;
    record.sErrorMsg = text;
    return error;
}

// One record: 0, or the error kept in the record. A refused record changes nothing.
int AssignOne(sim::Vserver &vserver, sim::Lun &lun, LunIgroupAssign_t &record) {
    sim::Igroup *group = sim::FindIgroup(vserver, record.sIgroupName);
    const bool userCreated = record.sOsType == kUserCreatedOsType;
    if (!group && userCreated)
        return Refuse(record, MO_ERR_NOT_FOUND,
                      "Initiator group [" + record.sIgroupName + "] does not exist");
    if (!userCreated) {
        const bool otherType = group && group->osType != record.sOsType;
        // The list of OS types is consulted only for a new group or a differing type, so an
        // unknown type is reported as an invalid argument before any mismatch. An existing group
        // of the same type passes without that look.
        if ((!group || otherType) && !sim::IsIgroupOsType(record.sOsType))
            return Refuse(record, MO_ERR_INVALID_ARGUMENT,
                          "OS type [" + record.sOsType + "] is not an initiator group OS type");
        if (otherType)
            return Refuse(record, MO_ERR_IGROUP_OSTYPE_MISMATCH,
                          "Initiator group [" + group->name + "] has OS type [" + group->osType +
                              "]");
        if (const sim::Igroup *other = ontap_detail::GroupOfAnotherOsType(
                vserver, record.sIgroupName, record.vInitiators, record.sOsType))
            return Refuse(record, MO_ERR_IGROUP_OSTYPE_MISMATCH,
                          ontap_detail::AnotherOsTypeText(*other));
    }
    const std::vector<std::string> added =
        userCreated ? std::vector<std::string>() : record.vInitiators;
    // Added initiators would see every LUN already mapped to the group, so those mappings are
    // checked besides the LUN of this call. A group still to be made has none.
    if (group) {
        const ontap_detail::MapDecision addition =
            ontap_detail::DecideAddition(vserver, *group, added);
        if (addition.error != 0)
            return Refuse(record, addition.error, addition.text);
    }
    const std::vector<std::string> initiators =
        ontap_detail::WithInitiators(group ? group->initiators : std::vector<std::string>(), added);
    // A LUN already mapped to the group is no error: the default decision carries error 0 and the
    // record gets the existing id, while new initiators still join the group.
    const sim::LunMapping *mapped = ontap_detail::MappingTo(lun, record.sIgroupName);
    const ontap_detail::MapDecision decision =
        mapped ? ontap_detail::MapDecision()
               : ontap_detail::DecideMapping(vserver, lun, record.sIgroupName, initiators, -1);
    if (decision.error != 0)
        return Refuse(record, decision.error, decision.text);
    // Every refusal lies above this point, which is how a refused record leaves the vserver and
    // the LUN unchanged.
    if (!group) {
        sim::Igroup made;
        made.name = record.sIgroupName;
        made.osType = record.sOsType;
        made.protocol = record.bIsIscsi ? "iscsi" : "fcp";
        vserver.igroups.push_back(made);
        // Taken after push_back, which may move the vector's elements.
        group = &vserver.igroups.back();
    }
    group->initiators = initiators;
    if (!mapped)
        lun.mappings.push_back(sim::LunMapping{group->name, decision.lunId});
    // The mapped pointer is still valid here because lun.mappings grows only when it is null.
    record.iLunId = mapped ? mapped->lunId : decision.lunId;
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
    // Records are handled in order, so a later one sees the groups and mappings made by earlier
    // ones. A refusal neither stops the loop nor undoes earlier records, and the call still
    // returns success, so callers have to read iError in each record.
    for (LunIgroupAssign_t &record : groups) {
        record.iError = 0;
        record.sErrorMsg.clear();
        record.iLunId = -1;
        AssignOne(*vserver, *lun, record);
    }
    return call.Succeed();
}

int ManageONTAP::GetIgroupInfo(const std::string &name, bool withInitiators,
                               std::vector<IgroupInfo_t> &groups) {
    ontap_detail::OntapCall call(*this, "GetIgroupInfo", {name});
    if (!call.Start())
        return 0;
    // Cleared only once the call has started. A name that no group has gives an empty list and
    // success; an empty name lists the groups of every vserver in scope.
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

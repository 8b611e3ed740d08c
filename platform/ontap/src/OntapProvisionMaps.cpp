// ManageONTAP: initiator groups and LUN mappings of storage provisioning.
#include "OntapIgroupRules.h"
#include "OntapMapRules.h"
#include "OntapProvision.h"

#include "sim/Find.h"
#include "sim/OsTypes.h"

#include <algorithm>

namespace {

using ontap_detail::FoundLun;
using ontap_detail::OntapCall;

// Lists, makes and removes the mappings that tie a LUN to initiator groups. Each of the three
// operations opens an OntapCall and resolves the LUN through StartOnLun, whose FoundLun gives the
// vserver and LUN the rest works on. A mapping holds the group's name and a LUN id while the group
// itself sits in the vserver's list, so the two are joined by name. Assigning finishes its checks
// before it changes either list, so a refused call leaves both as they were.
constexpr std::size_t kLongestIgroupName = 96;

LunIgroupAssign_t MappingRecord(const sim::Igroup &igroup, int lunId) {
    LunIgroupAssign_t record;
    record.sIgroupName = igroup.name;
    record.vInitiators = igroup.initiators;
    record.sOsType = igroup.osType;
    record.bIsIscsi = igroup.protocol == "iscsi";
    record.iLunId = lunId;
    record.sAttr8 = igroup.protocol;
    return record;
}

struct Refusal {
    int error = 0; // 0: the array makes the group
    std::string text;
};

// Why the array refuses to make the group on the vserver.
Refusal GroupRefusal(const sim::Vserver &vserver, const std::string &name,
                     const std::vector<std::string> &initiators, const std::string &osType) {
    if (name.empty() || name.size() > kLongestIgroupName || initiators.empty() || osType.empty())
        return {MO_ERR_INVALID_ARGUMENT,
                "Initiator group [" + name +
                    "] needs a name of at most 96 characters, initiators and an OS type"};
    if (!sim::IsIgroupOsType(osType))
        return {MO_ERR_INVALID_ARGUMENT,
                "OS type [" + osType + "] is not an initiator group OS type"};
    if (const sim::Igroup *other =
            ontap_detail::GroupOfAnotherOsType(vserver, name, initiators, osType))
        return {MO_ERR_IGROUP_OSTYPE_MISMATCH, ontap_detail::AnotherOsTypeText(*other)};
    return Refusal();
}

sim::Igroup MadeGroup(const std::string &name, const std::vector<std::string> &initiators,
                      const std::string &osType, bool isIscsi) {
    sim::Igroup igroup;
    igroup.name = name;
    igroup.protocol = isIscsi ? "iscsi" : "fcp";
    igroup.osType = osType;
    igroup.initiators = initiators;
    return igroup;
}

} // namespace

int ManageONTAP::GetInitiatorsMappedToLUN(const std::string &lunPath, bool /*flag*/,
                                          std::vector<LunIgroupAssign_t> &groups) {
    OntapCall call(*this, "GetInitiatorsMappedToLUN", {lunPath});
    const FoundLun found = ontap_detail::StartOnLun(call, lunPath);
    if (!found.lun)
        return 0;
    std::vector<LunIgroupAssign_t> listed;
    // A mapping whose group is not in the vserver's list is left out rather than returned as a
    // half-filled record.
    for (const sim::LunMapping &mapping : found.lun->mappings)
        if (const sim::Igroup *igroup = sim::FindIgroup(*found.vserver, mapping.igroup))
            listed.push_back(MappingRecord(*igroup, mapping.lunId));
    groups = listed;
    return call.Succeed();
}

int ManageONTAP::AssignLunToInitiator(const std::string &group,
                                      const std::vector<std::string> &initiators,
                                      const std::string &lunPath, const std::string &osType,
                                      bool isIscsi, int &lunId) {
    OntapCall call(*this, "AssignLunToInitiator", {group, lunPath});
    const FoundLun found = ontap_detail::StartOnLun(call, lunPath);
    if (!found.lun)
        return 0;
    if (ontap_detail::MappingTo(*found.lun, group))
        return call.Fail(MO_ERR_NAME_IN_USE,
                         "LUN [" + lunPath + "] is already mapped to [" + group + "]");
    const sim::Igroup *existing = sim::FindIgroup(*found.vserver, group);
    if (!existing) {
        const Refusal refusal = GroupRefusal(*found.vserver, group, initiators, osType);
        if (refusal.error != 0)
            return call.Fail(refusal.error, refusal.text);
    }
    const ontap_detail::MapDecision decision = ontap_detail::DecideMapping(
        *found.vserver, *found.lun, group, existing ? existing->initiators : initiators, lunId);
    if (decision.error != 0)
        return call.Fail(decision.error, decision.text);
    if (!existing)
        found.vserver->igroups.push_back(MadeGroup(group, initiators, osType, isIscsi));
    found.lun->mappings.push_back(sim::LunMapping{group, decision.lunId});
    lunId = decision.lunId;
    return call.Succeed();
}

int ManageONTAP::UnAssignLunFromInitiator(const std::string &group, const std::string &lunPath) {
    OntapCall call(*this, "UnAssignLunFromInitiator", {group, lunPath});
    const FoundLun found = ontap_detail::StartOnLun(call, lunPath);
    if (!found.lun)
        return 0;
    auto &mappings = found.lun->mappings;
    auto mapping = std::find_if(mappings.begin(), mappings.end(),
                                [&](const sim::LunMapping &each) { return each.igroup == group; });
    // The end test has to come before the erase, because erasing end() is undefined.
    if (!sim::FindIgroup(*found.vserver, group) || mapping == mappings.end())
        return call.Fail(MO_ERR_NOT_FOUND,
                         "LUN [" + lunPath + "] is not mapped to [" + group + "]");
    // Only the mapping goes; the group stays in the vserver's list even when this was its last
    // LUN.
    mappings.erase(mapping);
    return call.Succeed();
}

// ManageONTAP: initiator groups and LUN mappings of storage provisioning.
#include "OntapProvision.h"

#include "sim/Find.h"

#include <algorithm>

namespace {

using ontap_detail::FoundLun;
using ontap_detail::OntapCall;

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

// The group to map through, made when the vserver has none of that name; null when refused.
sim::Igroup *GroupForMapping(OntapCall &call, sim::Vserver &vserver, const std::string &name,
                             const std::vector<std::string> &initiators, const std::string &osType,
                             bool isIscsi) {
    if (sim::Igroup *existing = sim::FindIgroup(vserver, name))
        return existing;
    if (name.empty() || name.size() > kLongestIgroupName || initiators.empty() || osType.empty()) {
        call.Fail(MO_ERR_INVALID_ARGUMENT, "Initiator group [" + name +
                                               "] needs a name of at most 96 characters, "
                                               "initiators and an OS type");
        return nullptr;
    }
    sim::Igroup igroup;
    igroup.name = name;
    igroup.protocol = isIscsi ? "iscsi" : "fcp";
    igroup.osType = osType;
    igroup.initiators = initiators;
    vserver.igroups.push_back(igroup);
    return &vserver.igroups.back();
}

// The ids of every LUN of the vserver mapped to the group.
std::vector<int> IdsInGroup(const sim::Vserver &vserver, const std::string &group) {
    std::vector<int> ids;
    for (const sim::Volume &volume : vserver.volumes)
        for (const sim::Lun &lun : volume.luns)
            for (const sim::LunMapping &mapping : lun.mappings)
                if (mapping.igroup == group)
                    ids.push_back(mapping.lunId);
    return ids;
}

int LowestFreeId(const std::vector<int> &used) {
    int id = 0;
    while (std::find(used.begin(), used.end(), id) != used.end())
        ++id;
    return id;
}

} // namespace

int ManageONTAP::GetInitiatorsMappedToLUN(const std::string &lunPath, bool /*flag*/,
                                          std::vector<LunIgroupAssign_t> &groups) {
    OntapCall call(*this, "GetInitiatorsMappedToLUN", {lunPath});
    const FoundLun found = ontap_detail::StartOnLun(call, lunPath);
    if (!found.lun)
        return 0;
    std::vector<LunIgroupAssign_t> listed;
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
    const auto &mappings = found.lun->mappings;
    if (std::any_of(mappings.begin(), mappings.end(),
                    [&](const sim::LunMapping &mapping) { return mapping.igroup == group; }))
        return call.Fail(MO_ERR_NAME_IN_USE,
                         "LUN [" + lunPath + "] is already mapped to [" + group + "]");
    const std::vector<int> used = IdsInGroup(*found.vserver, group);
    if (lunId >= 0 && std::find(used.begin(), used.end(), lunId) != used.end())
        return call.Fail(MO_ERR_INVALID_ARGUMENT,
                         "LUN id " + std::to_string(lunId) + " is in use in [" + group + "]");
    if (!GroupForMapping(call, *found.vserver, group, initiators, osType, isIscsi))
        return 0;
    const int id = lunId >= 0 ? lunId : LowestFreeId(used);
    found.lun->mappings.push_back(sim::LunMapping{group, id});
    lunId = id;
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
    if (!sim::FindIgroup(*found.vserver, group) || mapping == mappings.end())
        return call.Fail(MO_ERR_NOT_FOUND,
                         "LUN [" + lunPath + "] is not mapped to [" + group + "]");
    mappings.erase(mapping);
    return call.Succeed();
}

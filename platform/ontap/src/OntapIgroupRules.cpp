/*
 * Answers whether a group's protocol is allowed and which other group conflicts over OS type,
 * working from its arguments alone; it changes nothing and leaves setting the error to the caller.
 */
#include "OntapIgroupRules.h"

#include "OntapMapRules.h"

namespace ontap_detail {

bool IsIgroupProtocol(const std::string &protocol) {
    return protocol == "iscsi" || protocol == "fcp" || protocol == "mixed";
}

const sim::Igroup *GroupOfAnotherOsType(const sim::Vserver &vserver, const std::string &group,
                                        const std::vector<std::string> &initiators,
                                        const std::string &osType) {
    for (const sim::Igroup &each : vserver.igroups) {
        // The group being filled is skipped by name, so its own OS type goes unchecked here;
        // AssignOne compares that separately.
        if (each.name == group || each.osType == osType)
            continue;
        for (const std::string &initiator : initiators)
            if (Holds(each.initiators, initiator))
                return &each;
    }
    return nullptr;
}

std::string AnotherOsTypeText(const sim::Igroup &other) {
    return "An initiator belongs to initiator group [" + other.name + "] of OS type [" +
           other.osType + "]";
}

} // namespace ontap_detail

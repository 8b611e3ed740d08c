// ManageONTAP: starting a SnapMirror or SnapVault update.
#include "OntapCall.h"
#include "OntapRelationshipRecord.h"

#include "sim/Find.h"
#include "sim/Transfers.h"

namespace {

// The relationships an update target names: one destination path, or for "<system>:" every
// SVM-DR constituent relationship to that system.
std::vector<sim::Relationship *> Targets(ontap_detail::OntapCall &call, const std::string &target) {
    std::vector<sim::Relationship *> found;
    if (!target.empty() && target.back() == ':') {
        // The trailing colon is cut off before the compare, so "sys1:" matches the destination
        // system "sys1".
        const std::string system = target.substr(0, target.size() - 1);
        for (sim::Relationship &relationship : call.World().relationships)
            if (relationship.constituent && sim::SameName(relationship.destination.system, system))
                found.push_back(&relationship);
    } else if (sim::Relationship *relationship = sim::FindRelationshipTo(call.World(), target)) {
        found.push_back(relationship);
    }
    return found;
}

} // namespace

int ManageONTAP::StartSVSMUpdate(std::string &operationId, const std::string &target,
                                 const std::string &snapshot) {
    ontap_detail::OntapCall call(*this, "StartSVSMUpdate", {target, snapshot});
    if (!call.Start())
        return 0;
    std::vector<sim::Relationship *> relationships = Targets(call, target);
    // The empty test comes first because front() needs an element. Testing one relationship is
    // enough: a colon target selects by a single system name, and a path yields at most one entry.
    if (relationships.empty() ||
        !ontap_detail::SeesSystem(call, relationships.front()->destination.system))
        return call.Fail(MO_ERR_NOT_FOUND, "No relationship to [" + target + "]");
    // First pass: every relationship is checked before a transfer starts, so a refusal on the
    // third of three leaves the other two unstarted as well.
    std::vector<std::string> sent;
    for (sim::Relationship *relationship : relationships) {
        // Each check gets its own copy of the requested name, and what the copy holds afterwards
        // is kept in sent at the relationship's index for the second pass.
        std::string name = snapshot;
        int error = 0;
        const std::string refusal = sim::TransferRefusal(call.World(), *relationship, name, error);
        if (!refusal.empty())
            return call.Fail(error, refusal);
        sent.push_back(name);
    }
    std::string first;
    for (std::size_t i = 0; i < relationships.size(); ++i) {
        const std::string id = sim::StartTransfer(call.World(), *relationships[i], sent[i]);
        if (first.empty())
            first = id;
    }
    // Written only after the loop, so a refused call leaves the caller's value alone. Of several
    // transfers, the first non-empty id is reported.
    operationId = first;
    return call.Succeed();
}

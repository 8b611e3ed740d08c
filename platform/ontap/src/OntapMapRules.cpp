/*
 * Decides whether a LUN mapping or an addition of initiators to a group is allowed, without
 * changing anything: the vserver is read and a MapDecision comes back for the caller to apply.
 * Both decisions take the same path. They collect the other groups that share an initiator, refuse
 * when the LUN is already mapped to one of those, then gather the LUN ids seen through them and
 * refuse a clash. Initiators compare through sim::SameName, while group names must match exactly.
 */
#include "OntapMapRules.h"

#include "ontap/OntapErrors.h"
#include "sim/Find.h"

#include <algorithm>
#include <set>

namespace ontap_detail {

bool Holds(const std::vector<std::string> &initiators, const std::string &initiator) {
    return std::any_of(initiators.begin(), initiators.end(),
                       [&](const std::string &each) { return sim::SameName(each, initiator); });
}

// The pointer refers into lun.mappings, so it holds only while that list is unchanged.
const sim::LunMapping *MappingTo(const sim::Lun &lun, const std::string &group) {
    for (const sim::LunMapping &mapping : lun.mappings)
        if (mapping.igroup == group)
            return &mapping;
    return nullptr;
}

namespace {

// The first of the initiators that the group holds ("" when none).
std::string SharedInitiator(const sim::Igroup &group, const std::vector<std::string> &initiators) {
    for (const std::string &initiator : initiators)
        if (Holds(group.initiators, initiator))
            return initiator;
    return std::string();
}

// The groups other than `group` that hold one of the initiators.
std::vector<const sim::Igroup *> Sharing(const sim::Vserver &vserver, const std::string &group,
                                         const std::vector<std::string> &initiators) {
    // The result points into vserver.igroups and is valid only as long as that list is not
    // changed.
    std::vector<const sim::Igroup *> sharing;
    for (const sim::Igroup &each : vserver.igroups)
        if (each.name != group && !SharedInitiator(each, initiators).empty())
            sharing.push_back(&each);
    return sharing;
}

// The ids the initiators already see: those of the group and of every group sharing one.
std::set<int> IdsSeen(const sim::Vserver &vserver, const std::string &group,
                      const std::vector<const sim::Igroup *> &sharing) {
    std::set<int> seen;
    // Mappings name their group but not its initiators, so the ids are found by walking the LUNs
    // of the whole vserver and keeping the mappings whose group is the given one or is in sharing.
    for (const sim::Volume &volume : vserver.volumes)
        for (const sim::Lun &lun : volume.luns)
            for (const sim::LunMapping &mapping : lun.mappings) {
                const bool shared =
                    std::any_of(sharing.begin(), sharing.end(), [&](const sim::Igroup *each) {
                        return each->name == mapping.igroup;
                    });
                if (mapping.igroup == group || shared)
                    seen.insert(mapping.lunId);
            }
    return seen;
}

MapDecision AlreadyMapped(const sim::Lun &lun, const sim::Igroup &other,
                          const std::vector<std::string> &initiators) {
    // The text names the first of the initiators that the other group holds, even when the two
    // share several. DecideAddition passes just the new initiators, so the name is one that the
    // call tried to add.
    MapDecision decision;
    decision.error = MO_ERR_NAME_IN_USE;
    decision.text = "LUN [" + lun.path + "] is already mapped to initiator [" +
                    SharedInitiator(other, initiators) + "] through initiator group [" +
                    other.name + "]";
    return decision;
}

MapDecision IdInUse(int lunId, const std::string &group) {
    MapDecision decision;
    decision.error = MO_ERR_INVALID_ARGUMENT;
    decision.text =
        "LUN id " + std::to_string(lunId) + " is in use for an initiator of [" + group + "]";
    return decision;
}

} // namespace

MapDecision DecideAddition(const sim::Vserver &vserver, const sim::Igroup &group,
                           const std::vector<std::string> &added) {
    // Initiators that the group holds already, and repeats within added, drop out here. What the
    // group sees today is not judged again; only the new initiators can cause a refusal.
    std::vector<std::string> fresh;
    for (const std::string &initiator : added)
        if (!Holds(group.initiators, initiator) && !Holds(fresh, initiator))
            fresh.push_back(initiator);
    if (fresh.empty())
        return MapDecision();
    const std::vector<const sim::Igroup *> sharing = Sharing(vserver, group.name, fresh);
    // The group's own ids are left out on purpose: the loop below tests the group's own mappings
    // against this set, and each would otherwise clash with itself.
    const std::set<int> seen = IdsSeen(vserver, std::string(), sharing);
    for (const sim::Volume &volume : vserver.volumes)
        for (const sim::Lun &lun : volume.luns) {
            const sim::LunMapping *mapping = MappingTo(lun, group.name);
            if (!mapping)
                continue;
            // The same LUN through a second group is tested before the id, so that case reports
            // MO_ERR_NAME_IN_USE even when the ids are equal too. Example: the group has LUN A at
            // id 0 and a new initiator sees LUN B at id 0 through another group; A is not mapped
            // there, so this loop passes and the id test refuses.
            for (const sim::Igroup *other : sharing)
                if (MappingTo(lun, other->name))
                    return AlreadyMapped(lun, *other, fresh);
            if (seen.count(mapping->lunId))
                return IdInUse(mapping->lunId, group.name);
        }
    // Success leaves lunId at -1, because an addition gives out no id.
    return MapDecision();
}

MapDecision DecideMapping(const sim::Vserver &vserver, const sim::Lun &lun,
                          const std::string &group, const std::vector<std::string> &initiators,
                          int lunId) {
    MapDecision decision;
    const std::vector<const sim::Igroup *> sharing = Sharing(vserver, group, initiators);
    for (const sim::Igroup *other : sharing)
        if (MappingTo(lun, other->name))
            return AlreadyMapped(lun, *other, initiators);
    // Unlike in DecideAddition, the group's own ids count here, since the new mapping must not
    // reuse one of them.
    const std::set<int> seen = IdsSeen(vserver, group, sharing);
    if (lunId >= 0 && seen.count(lunId))
        return IdInUse(lunId, group);
    int id = lunId < 0 ? 0 : lunId;
    // Runs only when the array chooses. With ids 0, 1 and 3 seen, id goes from 0 to 2 and stops
    // there. An id the caller asked for has passed the test above and is kept as it is.
    while (lunId < 0 && seen.count(id))
        ++id;
    decision.lunId = id;
    return decision;
}

// held is taken by value and grows as the loop runs, so an initiator repeated in added goes in
// once. The order and spelling of those already held stay as they were.
std::vector<std::string> WithInitiators(std::vector<std::string> held,
                                        const std::vector<std::string> &added) {
    for (const std::string &initiator : added)
        if (!Holds(held, initiator))
            held.push_back(initiator);
    return held;
}

} // namespace ontap_detail

// The rules every LUN mapping follows, whichever call makes it: a LUN reaches an initiator
// through at most one initiator group, and a LUN id is unique per initiator, so a group's
// free ids are those that none of its initiators sees through any group.
#pragma once
#include "sim/Arrays.h"

#include <string>
#include <vector>

namespace ontap_detail {

struct MapDecision {
    int error = 0;    // 0: mapped; MO_ERR_NAME_IN_USE through another group; _INVALID_ARGUMENT id
    std::string text; // why it refuses
    int lunId = -1;   // the id the LUN gets
};

// Whether the initiators hold the initiator (names compare without regard to case).
bool Holds(const std::vector<std::string> &initiators, const std::string &initiator);

// The LUN's mapping to the group, or null.
const sim::LunMapping *MappingTo(const sim::Lun &lun, const std::string &group);

// Whether the array lets the group (which exists) take the added initiators, given every LUN
// mapped to it: refused (MO_ERR_NAME_IN_USE) when a new initiator already sees one of those
// LUNs through another group, or (MO_ERR_INVALID_ARGUMENT) when it sees another LUN at one of
// their ids. Initiators the group holds already change nothing.
MapDecision DecideAddition(const sim::Vserver &vserver, const sim::Igroup &group,
                           const std::vector<std::string> &added);

// Whether the array maps lun (not yet mapped to the group) to the group whose initiators,
// after the call's additions, are initiators, at lunId (-1: the array chooses the lowest id
// free for every one of the initiators).
MapDecision DecideMapping(const sim::Vserver &vserver, const sim::Lun &lun,
                          const std::string &group, const std::vector<std::string> &initiators,
                          int lunId);

// The initiators a group holds once the call's are added (names compare without regard to
// case).
std::vector<std::string> WithInitiators(std::vector<std::string> held,
                                        const std::vector<std::string> &added);

} // namespace ontap_detail

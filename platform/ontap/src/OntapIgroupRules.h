// What ONTAP asks of an initiator group itself, whichever call makes it or takes initiators
// into it (and whatever world file describes one): its protocol from ONTAP's list, and an
// initiator held only by groups of one OS type.
#pragma once
#include "sim/Arrays.h"

#include <string>
#include <vector>

namespace ontap_detail {

// Whether ONTAP takes the protocol of an initiator group: "iscsi", "fcp" or "mixed".
bool IsIgroupProtocol(const std::string &protocol);

// The group of the vserver, other than the one named `group`, that already holds one of the
// initiators and has an OS type other than osType; null when there is none. ONTAP refuses to
// put an initiator into groups of two OS types.
const sim::Igroup *GroupOfAnotherOsType(const sim::Vserver &vserver, const std::string &group,
                                        const std::vector<std::string> &initiators,
                                        const std::string &osType);

// The array's text for that refusal (error MO_ERR_IGROUP_OSTYPE_MISMATCH).
std::string AnotherOsTypeText(const sim::Igroup &other);

} // namespace ontap_detail

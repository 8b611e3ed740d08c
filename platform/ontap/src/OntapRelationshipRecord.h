// A world relationship as the library describes it, and whether a call sees its ends.
#pragma once
#include "OntapCall.h"

namespace ontap_detail {

SVSMRelationshipInfo DescribeRelationship(const sim::Relationship &relationship);
// True when one of the systems the call sees is the end's system.
bool SeesSystem(const OntapCall &call, const std::string &system);

} // namespace ontap_detail

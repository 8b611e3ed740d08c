// A world relationship as the library describes it, and whether a call sees its ends.
#pragma once
#include "OntapCall.h"

namespace ontap_detail {

// The record with the end points' paths in the form the listing uses.
SVSMRelationshipInfo DescribeRelationship(const sim::Relationship &relationship,
                                          const std::string &srcPath, const std::string &dstPath);
// The record as the relationship listings give it: paths "<system>:<volume>".
SVSMRelationshipInfo DescribeRelationship(const sim::Relationship &relationship);
// True when one of the systems the call sees is the end's system.
bool SeesSystem(const OntapCall &call, const std::string &system);

} // namespace ontap_detail

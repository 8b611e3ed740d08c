// The OS types an ONTAP array accepts, as its LUN and initiator-group commands list them.
//
// A LUN's OS type describes the partition layout on it, so the LUN list holds types that the
// initiator-group list does not ("windows_2008", "windows_gpt", "solaris_efi"); an initiator
// group's type describes the host that logs in. Both lists are lower case and compared
// exactly, as the array does: anything else is refused.
#pragma once
#include <string>

namespace sim {

bool IsLunOsType(const std::string &osType);
bool IsIgroupOsType(const std::string &osType);

} // namespace sim

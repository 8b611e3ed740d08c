// The map of the host's SCSI devices that the host hands to kdso_identifyDevices, and the
// result type of that entry point.
//
// The host groups its devices by what their standard INQUIRY reports: the key is the 8-byte
// vendor field and the 16-byte product field, each as the device reports it (padded with
// blanks to its full width), joined by "|::|"; the value lists the device names of that group
// in the host's order. The entry point may replace the list of a key in place.
#pragma once
#include <map>
#include <string>
#include <vector>

namespace KDSO {

typedef std::map<std::string, std::vector<std::string>> DeviceMap;

// 0 when the request was handled, 1 for a request that cannot be handled.
typedef int ResultCode;

} // namespace KDSO

// The mount host's device lists, the device that carries one LUN, and the diagnostic dump of
// the host's multipath state.
#pragma once
#include "host/KDSOHost.h"

#include <string>
#include <vector>

// Attempts of getDeviceList and the pause between two of them.
constexpr int kDeviceListAttempts = 20;
constexpr unsigned kDeviceListRetryPauseMs = 5000;

// The vendor whose devices the plug-in asks for.
extern const char *const kNetAppDeviceVendor;

// The host's devices of vendor, from its '|'-separated list, asked up to kDeviceListAttempts
// times with a pause between attempts. Pieces between two separators are kept, an empty last
// piece is not.
bool getDeviceList(std::vector<std::string> &devices, KDSO::KDOSUtil *util,
                   const std::string &hostIdentifier, const std::string &vendor);

// The same through the host's list call, asked once.
bool getDeviceListV2(std::vector<std::string> &devices, KDSO::KDOSUtil *util,
                     const std::string &hostIdentifier, const std::string &vendor);

// The host device whose inquiry reports the LUN path and volume on fileServer (by name or by
// address). devices caches the host's NetApp devices: an empty list is filled here, a filled
// one is used as it is, so that callers looking up several LUNs ask the host once.
bool GetLocalDeviceforLun(std::string &device, KDSO::KDOSUtil *util, KDUint64 jobId,
                          std::vector<std::string> &devices, const std::string &hostIdentifier,
                          const std::string &fileServer, const std::string &lunPath,
                          const std::string &volume);

// Logs the host's multipath and device-mapper state when the setting nNetAppDumpOSDevices is
// 1; true when there was nothing to do or the dump ran cleanly.
bool DumpOSDevices(const KDUint64 &jobId);

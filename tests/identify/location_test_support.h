// Helpers of the location tests: identifiers built from a LUN's serial number, the world's
// LUN serials and call counts, and readers of what the plug-in logged.
#pragma once
#include "LogCapture.h"
#include "hostsim/SnapItem.h"

#include <string>

namespace locationtest {

// The 24 hexadecimal digits of a 12-character serial number.
std::string SerialHex(const std::string &serial);
// The LUN UUID a VMware host reports for the LUN of this serial number.
std::string LunUuidOf(const std::string &serial);
// The LUN's WWID as the host names it.
std::string WwidOf(const std::string &serial);
// A VMware device identifier of a LUN (type "iscsi" or "fc").
std::string VmwareIdentifier(const std::string &serial, const std::string &target,
                             const std::string &type);

// The serial number of the LUN at lunPath of a vserver (a 7-mode filer's own unit by the
// filer's name); throws when there is none.
std::string SerialOf(const std::string &system, const std::string &lunPath);
// Calls of a library method on a system (any system when empty).
int Calls(const std::string &method, const std::string &system = std::string());

// Captured log lines (any tag) whose text equals text (devicetest::CountLoggedContaining
// counts those that contain a part).
using kdtest::CountLogged;
// Log lines of the item whose text contains part.
int CountItemLogsContaining(const hostsim::SnapItem &item, const std::string &part);

} // namespace locationtest

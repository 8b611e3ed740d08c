// The central server's array management as the host objects answer from it: the registered
// arrays of the world (sim::TheWorld().product.arrays), their array-info strings, their
// per-array configuration values and the agent's additional settings.
//
// Array-info string of an entry, keys in this order:
//   {hostid:<id>,vServer:<vserver>,hostFlags:<flags>,hostOption:<option>,uniqueId:<id>,
//    arrayId:<name>,hostUserName:<login>,hostPassword:<password>,engineName:<engine>}
// The numbers and the keys that a reader finds by their first occurrence come before any
// free text, and the password runs up to ",engineName:". Every text value is escaped: a
// backslash before '"', '/' and '\', and \b \t \n \f \r for the control characters.
//
// Look-ups by name accept the entry's name and each of its aliases, without regard to case
// (they are host names); the first matching entry answers. Every function takes the world's
// lock itself.
#pragma once
#include "sim/Product.h"

#include <optional>
#include <string>

namespace hostsim {

// Adds an entry to array management.
void RegisterArray(const sim::RegisteredArray &entry);

// One value escaped for an array-info string.
std::string EscapeArrayInfoValue(const std::string &value);

// The array-info string of one entry.
std::string ArrayInfoString(const sim::RegisteredArray &entry);

// Array-info strings of the entry with this name or alias, with this control-host id, and
// of the cluster entry associated with the entry of this control-host id.
std::optional<std::string> ArrayInfoByName(const std::string &name);
std::optional<std::string> ArrayInfoByControlHostId(int controlHostId);
std::optional<std::string> AssociatedClusterInfo(int controlHostId);

// The control-host id of the entry with this name or alias.
std::optional<int> ControlHostIdOf(const std::string &name);
// The name of the entry with this control-host id.
std::optional<std::string> NameOfControlHost(int controlHostId);

// Names of the entries whose engine is vendor (without regard to case), joined by separator.
std::string ArrayList(const std::string &vendor, char separator);

// Per-array configuration values (SMCONFIG_ names) of the entry with this control-host id.
std::optional<int> FilerConfig(int controlHostId, const std::string &name);
std::optional<std::string> FilerConfigString(int controlHostId, const std::string &name);
// False when no entry has this control-host id.
bool SetFilerConfig(int controlHostId, const std::string &name, int value);

// The agent's additional settings (a table the test or the run command fills).
std::optional<std::string> AdditionalSetting(const std::string &key);

// Keeps a text the host objects received from the plug-in (see
// sim::ProductSide::receivedTexts), so that a check after each test can read it.
void RecordReceivedText(const std::string &text);

} // namespace hostsim

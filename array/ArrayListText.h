// The list of registered arrays as the host's getArrayList answers it.
#pragma once
#include <string>
#include <vector>

// The vendor whose arrays the plug-in asks for, and the separator it asks them joined by.
constexpr const char *kArrayListVendor = "NetApp";
constexpr char kArrayListSeparator = '|';

// The names of list, split at separator; empty pieces give no name.
std::vector<std::string> SplitArrayList(const std::string &list, char separator);

// The line logged when the host has no list to give.
constexpr const char *kEmptyArrayListText =
    "Error:Filer list returned by the DB seems to be empty  cannot go ahead";

/*
 * Tells whether an operating system type is accepted for a LUN or an igroup by looking it up in
 * two fixed lists.
 */
#include "sim/OsTypes.h"

#include <algorithm>
#include <iterator>

namespace sim {

namespace {

const char *const kLunOsTypes[] = {
    "aix",         "hpux",   "hyper_v", "linux",        "netware",     "openvms", "solaris",
    "solaris_efi", "vmware", "windows", "windows_2008", "windows_gpt", "xen"};
const char *const kIgroupOsTypes[] = {"aix",     "hpux",    "hyper_v", "linux",   "netware",
                                      "openvms", "solaris", "vmware",  "windows", "xen"};

template <std::size_t N> bool Listed(const char *const (&list)[N], const std::string &osType) {
    // The comparison is exact, so linux is found but Linux is not; solaris_efi passes for LUNs but
    // not for igroups.
    return std::any_of(std::begin(list), std::end(list),
                       [&](const char *each) { return osType == each; });
}

} // namespace

bool IsLunOsType(const std::string &osType) {
    return Listed(kLunOsTypes, osType);
}

bool IsIgroupOsType(const std::string &osType) {
    return Listed(kIgroupOsTypes, osType);
}

} // namespace sim

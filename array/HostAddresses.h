// IPv4 addresses of host names, through the platform's thread-safe resolver.
#pragma once
#include "kd/KdTypes.h"

#include <set>
#include <string>

// A set of IPv4 addresses in dotted form; duplicates collapse. Callers take no meaning from
// its order ("the first" address is any one of them).
typedef std::set<std::string> AddressSet;

// Adds every IPv4 address of host to addresses. False for an empty host or a host that does
// not resolve; true otherwise, also when the answer holds no IPv4 address.
bool GetIPAddressForHost(AddressSet &addresses, const std::string &host, KDUint64 jobId);
// The first address of host; false, with address unchanged, when there is none.
bool GetIPAddressForHost(std::string &address, const std::string &host, KDUint64 jobId);
// The first address of host, or host itself when it has none.
std::string GetIPAddressForHost(const std::string &host, KDUint64 jobId);

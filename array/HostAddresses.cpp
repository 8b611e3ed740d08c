/*
 * Resolves a host name and keeps the IPv4 answers. The set-filling overload does the work, the
 * single-address overload takes one entry from that set, and the by-value overload falls back to
 * the host text, so its result need not be an address.
 */
#include "array/HostAddresses.h"

#include "kd/EvDebug.h"
#include "kd/KdNet.h"

#include <arpa/inet.h>

namespace {

constexpr const char *kTag = "GetIPAddressForHost";

bool IsIPv4(const std::string &address) {
    in_addr parsed;
    // inet_pton returns 1 only for valid dotted IPv4 text, so IPv6 answers are filtered out.
    return inet_pton(AF_INET, address.c_str(), &parsed) == 1;
}

} // namespace

bool GetIPAddressForHost(AddressSet &addresses, const std::string &host, KDUint64 jobId) {
    EvDebug log;
    if (host.empty()) {
        log.DebugLvl(kTag, -1, jobId, "Invalid argument. Empty hostname!.");
        return false;
    }
    const std::vector<std::string> answer = _KD_gethostbyname_(host.c_str());
    if (answer.empty()) {
        const std::string text =
            "Unable to get IP address list for host:[" + host +
            "] the host is not resolvable from this machine, please check DNS settings and "
            "make sure that host [" +
            host + "] is resolvable from this machine";
        log.DebugLvl(kTag, -1, jobId, "%s", text.c_str());
        return false;
    }
    for (const std::string &address : answer) {
        if (!IsIPv4(address))
            continue;
        addresses.insert(address);
        log.DebugLvl(kTag, 5, jobId, "IP address for host[%s] : [%s]", host.c_str(),
                     address.c_str());
    }
    return true;
}

bool GetIPAddressForHost(std::string &address, const std::string &host, KDUint64 jobId) {
    AddressSet addresses;
    // Both tests are needed: a host with only IPv6 answers gives true and an empty set.
    if (!GetIPAddressForHost(addresses, host, jobId) || addresses.empty())
        return false;
    // The set sorts as text, so an address beginning with 10 comes before one beginning with 9.
    address = *addresses.begin();
    EvDebug().DebugJob(3, kTag, jobId, "Using the first Address [%s]:for host [%s].",
                       address.c_str(), host.c_str());
    return true;
}

std::string GetIPAddressForHost(const std::string &host, KDUint64 jobId) {
    std::string address;
    return GetIPAddressForHost(address, host, jobId) ? address : host;
}

/*
 * Classifies a text as IPv4, IPv6 or neither by letting inet_pton parse it, so host names give
 * UXNET_AF_UNSPEC.
 */
#include "Addresses.h"

#include "kd/KdNet.h"

#include <arpa/inet.h>
#include <netinet/in.h>

namespace kd {

int AddressFamily(const std::string &text) {
    in_addr v4;
    if (inet_pton(AF_INET, text.c_str(), &v4) == 1)
        return UXNET_AF_INET;
    in6_addr v6;
    if (inet_pton(AF_INET6, text.c_str(), &v6) == 1)
        return UXNET_AF_INET6;
    return UXNET_AF_UNSPEC;
}

} // namespace kd

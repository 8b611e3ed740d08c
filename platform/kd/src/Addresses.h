// Address texts of the simulated network.
#pragma once
#include <string>

namespace kd {

// UXNET_AF_INET or UXNET_AF_INET6 when text is an address of that family, else UXNET_AF_UNSPEC.
int AddressFamily(const std::string &text);

} // namespace kd

// The reachability probe of a file server's data interface: one TCP connect to the port of
// the NFS or CIFS service, nothing sent or received.
#pragma once
#include "kd/KdTypes.h"

#include <string>

// Bound of one connect attempt of the probe.
constexpr int kInterfaceProbeTimeoutMs = 5000;

// The port probed for address and protocol: the integer setting "n" + address +
// "_NetworkSharePort" when it is 1 or more, else 2049 for "nfs", 445 for "unc" and 0 for any
// other protocol.
int InterfaceProbePort(const std::string &address, const std::string &protocol);

// True when a TCP connection to address (a host name or an address) on the protocol's port
// succeeds. The socket is closed on every path.
bool IsInterfaceReachable(KDUint64 jobId, const std::string &address, const std::string &protocol);

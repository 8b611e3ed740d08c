// Network calls of the maker's libraries, over the simulated network of the world.
//
// Host names resolve through one name table (kdnet::AddName); a TCP connect succeeds when
// the world has a live listener at the address and port (kdnet::SetListener), which is how
// the arrays' data interfaces answer the reachability probe.
#pragma once
#include <string>
#include <vector>

struct hostent;

class CUxIPAddr {
  public:
    // Addresses of the local machine's interfaces.
    static std::vector<std::string> GetLocalAddresses();
};

typedef int UXSOCKET;
constexpr UXSOCKET UXNET_INVALID_SOCKET = -1;

struct UXNET_ADDR {
    std::string address;
    int port = 0;
};

// Resolves name to an address (the name itself when it already is one); 0 on success.
int UXNET_name2ip(const char *name, UXNET_ADDR *addr);
void UXNET_setport(UXNET_ADDR *addr, int port);
UXSOCKET UXNET_socket();
// 0 when the connection is made within timeoutMs; -1 otherwise.
int UXNET_connect(UXSOCKET s, const UXNET_ADDR *addr, int timeoutMs);
void UXNET_close(UXSOCKET s);

// Resolves a host name: its addresses, or an empty list when unknown.
std::vector<std::string> _KD_gethostbyname_(const char *name);
// The local machine's host name.
std::string KD_gethostname();

namespace kdnet {
void AddName(const std::string &name, const std::vector<std::string> &addresses);
void SetLocalHost(const std::string &name, const std::vector<std::string> &addresses);
void SetListener(const std::string &address, int port, bool up);
void Reset();
} // namespace kdnet

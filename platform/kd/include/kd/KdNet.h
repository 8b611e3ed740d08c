// Network calls of the maker's libraries, over the simulated network of the world.
//
// Host names resolve through one name table (kdnet::AddName), without regard to letter
// case; an address (IPv4 or IPv6 text) resolves to itself, the local host name to the local
// addresses and "localhost" to 127.0.0.1. A TCP connect succeeds when the world has a live
// listener at that exact address and port (kdnet::SetListener), which is how the arrays'
// data interfaces answer the reachability probe; nothing is ever sent on the real network.
// Sockets are tracked until closed, so tests can see that none leaks (kdnet::OpenSockets).
#pragma once
#include "kd/CUxError.h"
#include "kd/CUxString.h"
#include <cstddef>
#include <string>
#include <vector>

// Address families (the Linux numbers).
constexpr int UXNET_AF_UNSPEC = 0;
constexpr int UXNET_AF_INET = 2;
constexpr int UXNET_AF_INET6 = 10;

// One interface address of the local machine.
class CUxIPAddr {
  public:
    CUxIPAddr() = default;
    explicit CUxIPAddr(const std::string &address);

    // The local machine's interface addresses of a family (UXNET_AF_UNSPEC: all), loopback
    // ("127.0.0.1", "::1") included. An error value when the interfaces cannot be listed.
    static CUxError GetIFList(std::vector<CUxIPAddr> &list, int family);
    // The texts of GetIFList(..., UXNET_AF_UNSPEC); empty when it fails.
    static std::vector<std::string> GetLocalAddresses();

    CUxError GetAddressString(CUxString &text) const;
    int Family() const { return m_family; }

  private:
    std::string m_address;
    int m_family = UXNET_AF_UNSPEC;
};

typedef int UXSOCKET;
constexpr UXSOCKET UXNET_INVALID_SOCKET = -1;

struct UXNET_ADDR {
    std::string address;
    int port = 0;
    int family = UXNET_AF_UNSPEC;
};

// Resolves name to its first address (the name itself when it already is one); 0 on
// success, -1 when the name is empty or unknown.
int UXNET_name2ip(const char *name, UXNET_ADDR *addr);
void UXNET_setport(UXNET_ADDR *addr, int port);
// A new TCP socket of the family; UXNET_INVALID_SOCKET with errno set when it cannot be made
// (EAFNOSUPPORT for a family other than IPv4 or IPv6, EMFILE under the machine's fault).
UXSOCKET UXNET_socket(int family = UXNET_AF_INET);
// 0 when the connection is made; -1 with errno set otherwise (EBADF for a socket that is not
// open, EINVAL without an address, ECONNREFUSED when nothing listens). The simulated
// network answers at once, so timeoutMs (negative: the platform's default) never expires.
int UXNET_connect(UXSOCKET s, const UXNET_ADDR *addr, int timeoutMs = -1);
void UXNET_close(UXSOCKET s);

// Resolves a host name (thread-safe): its addresses, or an empty list when unknown.
std::vector<std::string> _KD_gethostbyname_(const char *name);
// The local machine's host name.
std::string KD_gethostname();
// The operating system's form: the name into buffer, cut to size - 1 and NUL-terminated;
// 0 on success, -1 without a buffer.
int KD_gethostname(char *buffer, int size);

namespace kdnet {
void AddName(const std::string &name, const std::vector<std::string> &addresses);
void SetLocalHost(const std::string &name, const std::vector<std::string> &addresses);
void SetListener(const std::string &address, int port, bool up);
// Sockets created and not yet closed.
std::size_t OpenSockets();
// Every connect attempt since the last Reset: address, port and whether it connected.
struct Attempt {
    std::string address;
    int port = 0;
    bool connected = false;
};
std::vector<Attempt> ConnectAttempts();
// Clears names, listeners, sockets and attempts; restores the default local host.
void Reset();
} // namespace kdnet

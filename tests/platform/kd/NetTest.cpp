/*
 * Checks the simulated network: name lookup, connections, socket bookkeeping and the interface
 * list. Tests first fill the tables of names, local addresses and listeners, then use the socket
 * and address calls that read them. A connection goes from name to address, port, socket and
 * connect, and the socket must be closed afterwards to leave the open count. Failures are set in
 * the shared world under its lock.
 */
#include "KdFixture.h"

#include "kd/KdNet.h"

#include <algorithm>
#include <cerrno>
#include <string>
#include <vector>

namespace {

class NetTest : public KdTest {};

TEST_F(NetTest, NamesResolveFromOneTable) {
    kdnet::AddName("nas-a", {"192.168.1.20", "192.168.1.21"});
    kdnet::SetLocalHost("client7", {"10.0.0.77", "fd00::77"});
    struct Case {
        const char *name;
        std::vector<std::string> addresses;
    };
    // Names match in any case, and literal addresses resolve to themselves without being in the
    // table. An unknown or empty name gives an empty list, for which UXNET_name2ip returns -1;
    // otherwise it takes the first address.
    const std::vector<Case> cases = {
        {"nas-a", {"192.168.1.20", "192.168.1.21"}},
        {"NAS-A", {"192.168.1.20", "192.168.1.21"}},
        {"10.9.8.7", {"10.9.8.7"}},
        {"fe80::1", {"fe80::1"}},
        {"Client7", {"10.0.0.77", "fd00::77"}},
        {"localhost", {"127.0.0.1"}},
        {"nas-b", {}},
        {"", {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(_KD_gethostbyname_(c.name), c.addresses);
        UXNET_ADDR addr;
        EXPECT_EQ(UXNET_name2ip(c.name, &addr), c.addresses.empty() ? -1 : 0);
        if (!c.addresses.empty()) {
            EXPECT_EQ(addr.address, c.addresses.front());
        }
    }
    EXPECT_TRUE(_KD_gethostbyname_(nullptr).empty());
    EXPECT_EQ(KD_gethostname(), "client7");
    // Four bytes hold three characters and the NUL, so "client7" is cut to "cli" and the call
    // still returns 0.
    char shortName[4];
    EXPECT_EQ(KD_gethostname(shortName, sizeof shortName), 0);
    EXPECT_STREQ(shortName, "cli");
}

TEST_F(NetTest, ConnectSucceedsOnlyWhileAListenerIsUp) {
    kdnet::AddName("nas-a", {"192.168.1.20"});
    kdnet::SetListener("192.168.1.20", 2049, true);

    // Returns 0 or the errno of the refused connection. The values -100 and -200 mark a failed
    // lookup or socket, so neither can pass for a refusal.
    auto probe = [](const char *name, int port) {
        UXNET_ADDR addr;
        if (UXNET_name2ip(name, &addr) != 0)
            return -100;
        UXNET_setport(&addr, port);
        const UXSOCKET s = UXNET_socket(addr.family);
        if (s == UXNET_INVALID_SOCKET)
            return -200;
        const int result = UXNET_connect(s, &addr);
        // Saved before the close, which might change errno.
        const int error = errno;
        UXNET_close(s);
        return result == 0 ? 0 : error;
    };
    EXPECT_EQ(probe("nas-a", 2049), 0);
    EXPECT_EQ(probe("nas-a", 445), ECONNREFUSED);
    kdnet::SetListener("192.168.1.20", 2049, false);
    EXPECT_EQ(probe("nas-a", 2049), ECONNREFUSED);
    EXPECT_EQ(kdnet::OpenSockets(), 0u);

    // Refused attempts are recorded as well as the successful one, in the order made.
    const std::vector<kdnet::Attempt> attempts = kdnet::ConnectAttempts();
    ASSERT_EQ(attempts.size(), 3u);
    EXPECT_EQ(attempts[0].address, "192.168.1.20");
    EXPECT_EQ(attempts[0].port, 2049);
    EXPECT_TRUE(attempts[0].connected);
    EXPECT_FALSE(attempts[2].connected);
}

TEST_F(NetTest, SocketsAreTrackedUntilClosed) {
    const UXSOCKET a = UXNET_socket(UXNET_AF_INET);
    const UXSOCKET b = UXNET_socket(UXNET_AF_INET6);
    ASSERT_NE(a, UXNET_INVALID_SOCKET);
    ASSERT_NE(b, UXNET_INVALID_SOCKET);
    EXPECT_NE(a, b);
    EXPECT_EQ(kdnet::OpenSockets(), 2u);
    UXNET_close(a);
    EXPECT_EQ(kdnet::OpenSockets(), 1u);

    UXNET_ADDR addr;
    addr.address = "10.1.1.1";
    // The socket number was valid until it was closed, so the error is EBADF and not a refused
    // connection.
    EXPECT_EQ(UXNET_connect(a, &addr), -1); // closed
    EXPECT_EQ(errno, EBADF);
    UXNET_close(b);

    EXPECT_EQ(UXNET_socket(99), UXNET_INVALID_SOCKET);
    EXPECT_EQ(errno, EAFNOSUPPORT);
    {
        sim::Lock lock(sim::WorldMutex());
        // One creation fails as if the process had run out of descriptors. A failed creation must
        // not be counted as open.
        sim::TheWorld().machine.faults.socketCreations = 1;
    }
    EXPECT_EQ(UXNET_socket(UXNET_AF_INET), UXNET_INVALID_SOCKET);
    EXPECT_EQ(errno, EMFILE);
    EXPECT_EQ(kdnet::OpenSockets(), 0u);
}

TEST_F(NetTest, InterfaceListHoldsLoopbackAndTheMachinesAddresses) {
    kdnet::SetLocalHost("client7", {"10.0.0.77", "fd00::77"});
    std::vector<CUxIPAddr> list;
    ASSERT_FALSE(CUxIPAddr::GetIFList(list, UXNET_AF_UNSPEC).IsError());
    std::vector<std::string> texts;
    for (const CUxIPAddr &entry : list) {
        CUxString text;
        entry.GetAddressString(text);
        texts.push_back(text.c_str());
    }
    // The order matters here: IPv4 loopback, then the machine's addresses as set, then IPv6
    // loopback.
    EXPECT_EQ(texts, (std::vector<std::string>{"127.0.0.1", "10.0.0.77", "fd00::77", "::1"}));
    EXPECT_EQ(CUxIPAddr::GetLocalAddresses(), texts);

    // The IPv6 filter keeps fd00::77 and ::1. The list still held four entries before the call, so
    // a size of 2 shows that it is refilled from scratch.
    ASSERT_FALSE(CUxIPAddr::GetIFList(list, UXNET_AF_INET6).IsError());
    EXPECT_EQ(list.size(), 2u);

    {
        sim::Lock lock(sim::WorldMutex());
        sim::TheWorld().machine.faults.interfaceList = true;
    }
    // On an error the list is emptied, so the two entries from the call before can't be taken for
    // a result.
    EXPECT_TRUE(CUxIPAddr::GetIFList(list, UXNET_AF_UNSPEC).IsError());
    EXPECT_TRUE(list.empty());
}

} // namespace

// TCP sockets over the simulated network: a connect succeeds when a listener is up.
#include "kd/KdNet.h"

#include "MachineFaults.h"

#include "sim/World.h"

#include <cerrno>

void UXNET_setport(UXNET_ADDR *addr, int port) {
    if (addr)
        addr->port = port;
}

UXSOCKET UXNET_socket(int family) {
    if (family != UXNET_AF_INET && family != UXNET_AF_INET6) {
        errno = EAFNOSUPPORT;
        return UXNET_INVALID_SOCKET;
    }
    // Tested after the family, so a call with an unsupported family does not use up a failure.
    // ConsumeFault takes the world's lock itself and is called before this function does.
    if (kd::ConsumeFault(&sim::MachineFaults::socketCreations)) {
        errno = EMFILE;
        return UXNET_INVALID_SOCKET;
    }
    sim::Lock lock(sim::WorldMutex());
    sim::Machine &machine = sim::TheWorld().machine;
    // Numbers only count up here, so a closed socket's number is not handed out again.
    const UXSOCKET socket = machine.nextSocket++;
    machine.openSockets.insert(socket);
    return socket;
}

int UXNET_connect(UXSOCKET s, const UXNET_ADDR *addr, int /*timeoutMs*/) {
    sim::Lock lock(sim::WorldMutex());
    sim::Machine &machine = sim::TheWorld().machine;
    // A socket that is not open, or a null address, fails before an attempt is recorded.
    if (machine.openSockets.count(s) == 0) {
        errno = EBADF;
        return -1;
    }
    if (!addr) {
        errno = EINVAL;
        return -1;
    }
    sim::ConnectAttempt attempt;
    attempt.address = addr->address;
    attempt.port = addr->port;
    // The listener must match both the address text and the port exactly; no name is resolved
    // here.
    attempt.connected = machine.listeners.count(std::make_pair(addr->address, addr->port)) != 0;
    // Recorded before the outcome is checked, so refused connects appear in ConnectAttempts as
    // well.
    machine.connectAttempts.push_back(attempt);
    if (!attempt.connected) {
        errno = ECONNREFUSED;
        return -1;
    }
    return 0;
}

void UXNET_close(UXSOCKET s) {
    sim::Lock lock(sim::WorldMutex());
    sim::TheWorld().machine.openSockets.erase(s);
}

namespace kdnet {

void SetListener(const std::string &address, int port, bool up) {
    sim::Lock lock(sim::WorldMutex());
    auto &listeners = sim::TheWorld().machine.listeners;
    if (up)
        listeners.insert(std::make_pair(address, port));
    else
        listeners.erase(std::make_pair(address, port));
}

std::size_t OpenSockets() {
    sim::Lock lock(sim::WorldMutex());
    return sim::TheWorld().machine.openSockets.size();
}

std::vector<Attempt> ConnectAttempts() {
    sim::Lock lock(sim::WorldMutex());
    std::vector<Attempt> attempts;
    for (const sim::ConnectAttempt &made : sim::TheWorld().machine.connectAttempts)
        attempts.push_back(Attempt{made.address, made.port, made.connected});
    return attempts;
}

void Reset() {
    sim::Lock lock(sim::WorldMutex());
    sim::Machine &machine = sim::TheWorld().machine;
    // A default-built machine supplies the initial host name and addresses, so these defaults are
    // not repeated here. The socket counter is not reset, which keeps numbers from before the
    // reset from naming a new socket.
    const sim::Machine fresh;
    machine.hostName = fresh.hostName;
    machine.addresses = fresh.addresses;
    machine.names.clear();
    machine.listeners.clear();
    machine.openSockets.clear();
    machine.connectAttempts.clear();
}

} // namespace kdnet

/*
 * Checks whether a file server's data interface accepts TCP connections for a share protocol. The
 * port comes from a per-address setting or the protocol's default; the address is then resolved, a
 * socket of the matching family opened, one bounded connect made and the socket closed. Every
 * failure is logged and returned as false.
 */
#include "identify/InterfaceProbe.h"

#include "host/SettingsReaders.h"
#include "kd/EvDebug.h"
#include "kd/KdNet.h"

#include <cerrno>
#include <system_error>

namespace {

const char *const kTag = "IsInterfaceReachable";
const int kNfsPort = 2049;
const int kCifsPort = 445;

// Used for log text only: any protocol other than "nfs" is shown as CIFS, even one whose default
// port is 0.
const char *ServiceName(const std::string &protocol) {
    return protocol == "nfs" ? "NFS" : "CIFS";
}

std::string SystemErrorText(int error) {
    return std::error_code(error, std::generic_category()).message();
}

} // namespace

int InterfaceProbePort(const std::string &address, const std::string &protocol) {
    int port = 0;
    // For address "filer1" the setting read is "nfiler1_NetworkSharePort". A value of 0 or below
    // counts as not set, and the protocol's default applies.
    const std::string setting = "n" + address + "_NetworkSharePort";
    GetRegInt(nullptr, setting.c_str(), &port);
    if (port >= 1)
        return port;
    if (protocol == "nfs")
        return kNfsPort;
    return protocol == "unc" ? kCifsPort : 0;
}

bool IsInterfaceReachable(KDUint64 jobId, const std::string &address, const std::string &protocol) {
    EvDebug log;
    if (address.empty()) {
        log.DebugLvl(kTag, -1, jobId, "Input ip address is empty.");
        return false;
    }
    const int port = InterfaceProbePort(address, protocol);
    log.DebugLvl(kTag, 3, jobId, "Check if [%s] has a [%s] server listening on port[%d].",
                 address.c_str(), ServiceName(protocol), port);

    UXNET_ADDR target;
    if (UXNET_name2ip(address.c_str(), &target) != 0) {
        log.DebugLvl(kTag, -1, jobId, "Failed to resolve host name [%s]", address.c_str());
        return false;
    }
    UXNET_setport(&target, port);
    const UXSOCKET socket = UXNET_socket(target.family);
    if (socket == UXNET_INVALID_SOCKET) {
        log.DebugLvl(kTag, -1, jobId, "Failed to create socket. Error [%s]",
                     SystemErrorText(errno).c_str());
        return false;
    }
    const bool connected = UXNET_connect(socket, &target, kInterfaceProbeTimeoutMs) == 0;
    // Saved before the close, which may overwrite errno and so hide the reason the connect failed.
    const int connectError = errno;
    UXNET_close(socket);
    if (!connected) {
        log.DebugLvl(kTag, -1, jobId, "Failed to connect to host[%s], Port[%d]. Error [%s]",
                     address.c_str(), port, SystemErrorText(connectError).c_str());
        return false;
    }
    log.DebugLvl(kTag, 0, jobId, "Found [%s] server listening on port[%d] on file server [%s].",
                 ServiceName(protocol), port, address.c_str());
    return true;
}

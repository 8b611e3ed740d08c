// Host-name resolution and the local machine's names and addresses.
#include "kd/KdNet.h"

#include "Addresses.h"

#include "sim/World.h"

#include <strings.h>

#include <algorithm>
#include <cstring>

namespace {

const char *const kLoopbackV4 = "127.0.0.1";
const char *const kLoopbackV6 = "::1";

// The addresses of name (world lock held); empty when it does not resolve.
std::vector<std::string> Resolve(const sim::Machine &machine, const std::string &name) {
    if (name.empty())
        return {};
    // An address literal resolves to itself, whether or not the machine knows it.
    if (kd::AddressFamily(name) != UXNET_AF_UNSPEC)
        return {name};
    // The machine's own name is tested before the table, so a table entry of the same name is not
    // consulted.
    if (strcasecmp(name.c_str(), machine.hostName.c_str()) == 0)
        return machine.addresses;
    // The exact spelling wins over the caseless scan below. With both "Filer" and "filer" in the
    // table, "filer" gets its own entry, while "FILER" gets whichever comes first in table order.
    const auto exact = machine.names.find(name);
    if (exact != machine.names.end())
        return exact->second;
    for (const auto &entry : machine.names)
        if (strcasecmp(entry.first.c_str(), name.c_str()) == 0)
            return entry.second;
    // Comes last, so a table entry for localhost overrides the built-in loopback answer.
    if (strcasecmp(name.c_str(), "localhost") == 0)
        return {kLoopbackV4};
    return {};
}

} // namespace

CUxIPAddr::CUxIPAddr(const std::string &address)
    : m_address(address), m_family(kd::AddressFamily(address)) {}

CUxError CUxIPAddr::GetIFList(std::vector<CUxIPAddr> &list, int family) {
    // Cleared before anything can fail, so an error leaves the caller with an empty list and not
    // with old entries.
    list.clear();
    std::vector<std::string> addresses;
    {
        sim::Lock lock(sim::WorldMutex());
        const sim::Machine &machine = sim::TheWorld().machine;
        if (machine.faults.interfaceList)
            return CUxError(-1, FXCODELOCATION, "Unable to list the network interfaces");
        // The order is IPv4 loopback, the machine's addresses, IPv6 loopback. The texts are copied
        // under the lock, and the entries are built and filtered after it is released.
        addresses.push_back(kLoopbackV4);
        addresses.insert(addresses.end(), machine.addresses.begin(), machine.addresses.end());
        addresses.push_back(kLoopbackV6);
    }
    for (const std::string &address : addresses) {
        CUxIPAddr entry(address);
        if (family == UXNET_AF_UNSPEC || entry.m_family == family)
            list.push_back(entry);
    }
    return CUxError::Success();
}

std::vector<std::string> CUxIPAddr::GetLocalAddresses() {
    std::vector<CUxIPAddr> list;
    std::vector<std::string> texts;
    // A listing error becomes an empty result, so callers cannot tell the failure apart here.
    if (GetIFList(list, UXNET_AF_UNSPEC).IsError())
        return texts;
    for (const CUxIPAddr &entry : list)
        texts.push_back(entry.m_address);
    return texts;
}

CUxError CUxIPAddr::GetAddressString(CUxString &text) const {
    text = CUxString(m_address);
    return CUxError::Success();
}

int UXNET_name2ip(const char *name, UXNET_ADDR *addr) {
    if (!name || !addr)
        return -1;
    const std::vector<std::string> addresses = _KD_gethostbyname_(name);
    if (addresses.empty())
        return -1;
    // Only the first address is used. The port is left as it was, and a failed lookup returns
    // before addr is touched.
    addr->address = addresses.front();
    addr->family = kd::AddressFamily(addr->address);
    return 0;
}

std::vector<std::string> _KD_gethostbyname_(const char *name) {
    // Resolve takes a std::string, which must not be built from a null pointer.
    if (!name)
        return {};
    sim::Lock lock(sim::WorldMutex());
    return Resolve(sim::TheWorld().machine, name);
}

std::string KD_gethostname() {
    sim::Lock lock(sim::WorldMutex());
    return sim::TheWorld().machine.hostName;
}

int KD_gethostname(char *buffer, int size) {
    if (!buffer || size < 1)
        return -1;
    const std::string name = KD_gethostname();
    // One byte is kept for the terminator. With size 5 the name "filer01" is cut to "file", and
    // the call still returns 0.
    const std::size_t length = std::min(name.size(), static_cast<std::size_t>(size - 1));
    std::memcpy(buffer, name.data(), length);
    buffer[length] = '\0';
    return 0;
}

namespace kdnet {

void AddName(const std::string &name, const std::vector<std::string> &addresses) {
    sim::Lock lock(sim::WorldMutex());
    sim::TheWorld().machine.names[name] = addresses;
}

void SetLocalHost(const std::string &name, const std::vector<std::string> &addresses) {
    sim::Lock lock(sim::WorldMutex());
    sim::TheWorld().machine.hostName = name;
    sim::TheWorld().machine.addresses = addresses;
}

} // namespace kdnet

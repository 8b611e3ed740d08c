// The LUN devices an ESX host lists when it lists its mapped LUNs.
#include "sim/EsxHosts.h"

#include "sim/Find.h"
#include "sim/World.h"

#include <cstdio>

namespace sim {

namespace {

// True if the group and the host have at least one initiator in common, compared with SameName.
bool HoldsInitiatorOf(const Igroup &group, const EsxHost &host) {
    for (const std::string &member : group.initiators)
        for (const HostInitiator &initiator : host.initiators)
            if (SameName(member, initiator.name))
                return true;
    return false;
}

// A mapping holds just a group name, which is resolved among the groups of the LUN's own vserver.
// Returning at the first match means a LUN mapped through two groups is listed once.
bool MappedToHost(const Vserver &vserver, const Lun &lun, const EsxHost &host) {
    for (const LunMapping &mapping : lun.mappings)
        for (const Igroup &group : vserver.igroups)
            if (group.name == mapping.igroup && HoldsInitiatorOf(group, host))
                return true;
    return false;
}

std::string Hex(const std::string &text) {
    std::string hex;
    // Two digits and the terminating null.
    char digits[3];
    // unsigned char keeps bytes from 0x80 up from being sign-extended, which would print more than
    // two digits. "A1" becomes "4131".
    for (unsigned char c : text) {
        std::snprintf(digits, sizeof(digits), "%02x", c);
        hex += digits;
    }
    return hex;
}

} // namespace

std::vector<std::string> ListEsxDevices(const World &world, const EsxHost &host) {
    std::vector<std::string> devices;
    // The host's first initiator decides the type shown for its devices. A host without initiators
    // counts as iSCSI, but its list is empty because no group can match it.
    const bool iscsi =
        host.initiators.empty() || host.initiators.front().protocol == InitiatorProtocol::Iscsi;
    for (const Array &array : world.arrays)
        for (const Vserver &vserver : array.vservers)
            for (const Volume &volume : vserver.volumes)
                for (const Lun &lun : volume.luns)
                    if (lun.online && MappedToHost(vserver, lun, host))
                        devices.push_back("{lunuuid:600a09803830303030" + Hex(lun.serial) +
                                          ",type:" + (iscsi ? "iscsi" : "fc") + ",qmktype:vmware}");
    return devices;
}

} // namespace sim

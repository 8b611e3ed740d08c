// VMware ESX hosts that mounts may target: each with its own initiators, in the order its
// adapters report them. The host framework finds one by the VMware host identifier it was
// given ({vcname:...,esxname:<ESX host>,...}): the esxname value names the host, without
// regard to case. An ESX host sees no block devices of its own here.
#pragma once
#include "sim/HostDevices.h"

#include <string>
#include <vector>

namespace sim {

struct World;

struct EsxHost {
    std::string name;
    std::vector<HostInitiator> initiators;
    // When set, the host framework lists the host's LUNs (ListEsxDevices) as its devices.
    bool listsMappedLuns = false;
};

// Adds an initiator to the ESX host of that name, making the host first when it is new.
void AddEsxInitiator(World &world, const std::string &esxName, const std::string &initiator,
                     InitiatorProtocol protocol);

// The ESX host that a VMware host identifier names; null when the text names none. Hold the
// world lock while using the result.
const EsxHost *FindEsxHost(const World &world, const std::string &hostIdentifier);

// True when the text is a VMware host identifier (it carries an esxname pair).
bool IsVmwareHostIdentifier(const std::string &hostIdentifier);

// The devices of an ESX host that lists its LUNs: one device identifier per online LUN mapped
// to an igroup of its vserver that holds one of the host's initiators, in world order:
// "{lunuuid:600a09803830303030<the LUN serial in hex, 24 digits>,type:iscsi|fc,
// qmktype:vmware}" (the protocol of the host's first initiator). Hold the world lock.
std::vector<std::string> ListEsxDevices(const World &world, const EsxHost &host);

} // namespace sim

// The shape of the simulated world a world file built: arrays, vservers, volumes, LUNs,
// shares, servers, initiators, registrations and the machine's sources (the world-file tests
// and the world-file fuzz target compare worlds by it).
#pragma once
#include "sim/HostDevices.h"
#include "sim/World.h"

#include <sstream>
#include <string>

inline std::string WorldShape() {
    sim::Lock lock(sim::WorldMutex());
    const sim::World &world = sim::TheWorld();
    std::ostringstream out;
    for (const sim::Array &array : world.arrays) {
        out << array.name << "{";
        for (const sim::Vserver &vserver : array.vservers) {
            out << vserver.name << "[" << vserver.interfaces.size() << " lifs "
                << vserver.igroups.size() << " igroups";
            for (const sim::Volume &volume : vserver.volumes)
                out << " " << volume.name << ":" << volume.luns.size() << "/"
                    << volume.snapshots.size();
            out << " " << vserver.shares.size() << " shares]";
        }
        out << "}";
    }
    for (const sim::ManagementServer &server : world.servers)
        out << server.name << "(" << server.datasets.size() << " datasets)";
    for (const sim::HostInitiator &initiator : world.hostDevices.initiators)
        out << " initiator " << initiator.name;
    for (const sim::RegisteredArray &entry : world.product.arrays)
        out << " #" << entry.controlHostId << "=" << entry.name;
    for (const sim::NasSource &source : world.machine.nasSources)
        out << (source.kind == sim::NasSource::Kind::Nfs ? " nfs " : " cifs ") << source.server
            << ":" << source.path;
    return out.str();
}

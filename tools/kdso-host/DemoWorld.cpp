#include "DemoWorld.h"

#include "sim/World.h"

void PrintWorld(std::ostream &out) {
    sim::Lock lock(sim::WorldMutex());
    const sim::World &world = sim::TheWorld();
    out << "world: host " << world.machine.hostName << "\n";
    for (const sim::Array &array : world.arrays) {
        out << "  " << (array.mode == sim::Mode::Cluster ? "cluster " : "7-mode filer ")
            << array.name << "\n";
        for (const sim::Vserver &vserver : array.vservers) {
            out << "    " << (array.mode == sim::Mode::Cluster ? "vserver " : "unit ")
                << vserver.name << ":";
            for (const sim::Volume &volume : vserver.volumes)
                out << " " << volume.name << "(" << volume.luns.size() << " LUNs)";
            out << "\n";
        }
    }
    for (const sim::ManagementServer &server : world.servers)
        out << "  management server " << server.name << "\n";
}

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

void PrintSnapshots(std::ostream &out) {
    sim::Lock lock(sim::WorldMutex());
    out << "\n== snapshots on the arrays\n";
    for (const sim::Array &array : sim::TheWorld().arrays)
        for (const sim::Vserver &vserver : array.vservers)
            for (const sim::Volume &volume : vserver.volumes) {
                if (volume.snapshots.empty())
                    continue;
                out << "   " << vserver.name << ":" << volume.name << "  ";
                const char *separator = "";
                for (const sim::Snapshot &snapshot : volume.snapshots) {
                    out << separator << snapshot.name;
                    separator = ", ";
                }
                out << "\n";
            }
}

// The cost of one backup (kdso_prepareDevices, then kdso_snapDevices) by job size: LUN
// devices spread over the volumes of one or four file servers (vservers). For each size it
// prints the array calls by method from the world's counters, the calls per device, the real
// connects and the CPU time of the two calls (the plug-in with the stand-ins under it; the
// world is built outside the timing). The cost is meant to grow linearly with the devices:
// compare the CPU time per device across sizes.
#include "BenchCounters.h"
#include "hostsim/OSUtil.h"
#include "hostsim/SnapItem.h"
#include "kd/EvDebug.h"
#include "sim/Builder.h"
#include "sim/Counters.h"
#include "sim/HostDevices.h"
#include "sim/World.h"
#include "snapshot/backup/PrepareDevices.h"
#include "snapshot/backup/SnapDevices.h"

#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

const char *const kInitiator = "iqn.1994-05.com.redhat:bench";

struct JobSize {
    int fileServers;
    int volumesPerFileServer;
    int devices;
};

typedef bench::CallCost PhaseCost;

std::string VserverName(int index) {
    return "svm" + std::to_string(index + 1);
}

// The world of one size: every LUN mapped to the machine. Device i lies on file server
// i % F, volume (i / F) % V of it.
void BuildWorld(const JobSize &size) {
    sim::ResetWorld();
    kdlog::SetLogFile(std::string());
    sim::Builder builder;
    builder.Cluster("bench").Address("10.9.0.1").Login("admin", "Bench-Admin-Pass").Version(9, 8);
    for (int f = 0; f < size.fileServers; ++f) {
        builder.Vserver(VserverName(f))
            .Login("vsadmin", "Bench-Vs-Pass")
            .Lif(VserverName(f) + "-iscsi", "10.9.1." + std::to_string(f + 1), sim::Role::Iscsi)
            .Register(100 + f)
            .Igroup("ig", "iscsi", "linux", {kInitiator});
        for (int v = 0; v < size.volumesPerFileServer; ++v)
            builder.Volume("vol" + std::to_string(v), std::string(), 1024 * sim::kGiB);
        for (int i = f; i < size.devices; i += size.fileServers) {
            const int volume = (i / size.fileServers) % size.volumesPerFileServer;
            builder.Volume("vol" + std::to_string(volume))
                .Lun("lun" + std::to_string(i), sim::kGiB)
                .Map("ig", i);
        }
    }
    sim::World &world = sim::TheWorld();
    sim::AddHostInitiator(world, kInitiator, sim::InitiatorProtocol::Iscsi);
    sim::RefreshHostDevices(world);
}

// The machine's device node of each LUN device, in device order.
std::vector<std::string> DeviceNodes(const JobSize &size) {
    std::map<std::string, std::string> byLun;
    {
        sim::Lock lock(sim::WorldMutex());
        for (const sim::HostDevice &device : sim::TheWorld().hostDevices.devices)
            byLun[device.vserver + device.lunPath] = device.name;
    }
    std::vector<std::string> nodes;
    for (int i = 0; i < size.devices; ++i) {
        const int volume = (i / size.fileServers) % size.volumesPerFileServer;
        nodes.push_back(byLun[VserverName(i % size.fileServers) + "/vol/vol" +
                              std::to_string(volume) + "/lun" + std::to_string(i)]);
    }
    return nodes;
}

template <typename Call> PhaseCost Measure(Call &&call) {
    return bench::MeasureCall(call);
}

void PrintPhase(const char *phase, const JobSize &size, const PhaseCost &cost) {
    std::printf("  %-8s result %d  cpu %8.2f ms (%6.1f us/device)  connects %d  array calls %d "
                "(%.2f/device; %d round trips, %d answered by the library):",
                phase, cost.result, cost.cpuMs, cost.cpuMs * 1e3 / size.devices, cost.connects,
                cost.calls, static_cast<double>(cost.calls) / size.devices, cost.roundTrips,
                cost.localAnswers);
    for (const auto &entry : cost.byMethod)
        std::printf(" %s=%d", entry.first.c_str(), entry.second);
    std::printf("\n");
}

void RunSize(const JobSize &size) {
    BuildWorld(size);
    const std::vector<std::string> nodes = DeviceNodes(size);
    std::vector<std::unique_ptr<hostsim::SnapItem>> items;
    std::vector<KDSO::SnapInfo *> pointers;
    for (int i = 0; i < size.devices; ++i) {
        hostsim::ItemData data;
        data.sourceDevice = nodes[i];
        data.snapUUID = "SC_2024_7_" + std::to_string(i + 1);
        items.emplace_back(new hostsim::SnapItem(data));
        pointers.push_back(items.back().get());
    }
    hostsim::OSUtil util(9000 + size.devices);
    const std::int16_t count = static_cast<std::int16_t>(size.devices);
    const PhaseCost prepare =
        Measure([&] { return kdso_prepareDevices(pointers.data(), count, &util); });
    const PhaseCost snap = Measure([&] { return kdso_snapDevices(pointers.data(), count, &util); });
    std::printf("%d device(s), %d file server(s) x %d volume(s):\n", size.devices, size.fileServers,
                size.volumesPerFileServer);
    PrintPhase("prepare", size, prepare);
    PrintPhase("snap", size, snap);
}

} // namespace

int main() {
    for (int fileServers : {1, 4})
        for (int volumes : {1, 5, 20})
            for (int devices : {1, 10, 100, 1000})
                RunSize(JobSize{fileServers, volumes, devices});
    return 0;
}

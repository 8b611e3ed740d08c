// The cost of one mount (kdso_mapSnaps) of N LUN snapshots in one call, by N: a backup of N
// LUN devices spread over ten volumes of one vserver is made first (not measured), then the
// snapshots are mounted as LUN clones mapped to this machine, whose devices appear one bus
// refresh after they are mapped. For each size it prints the array calls by method (round
// trips, and calls the library answered itself), calls per item, bus refreshes, the virtual
// time the device wait took, and the CPU time of the call (minimum and median of several
// runs). The cost is meant to grow linearly with the items and the wait to end as soon as the
// last device is matched (one pause).
#include "host/HostVocabulary.h"
#include "hostsim/OSUtil.h"
#include "hostsim/SnapItem.h"
#include "kd/EvDebug.h"
#include "sim/Builder.h"
#include "sim/Counters.h"
#include "sim/HostDevices.h"
#include "sim/World.h"
#include "snapshot/mount/MapSnaps.h"
#include "snapshot/backup/PrepareDevices.h"
#include "snapshot/backup/SnapDevices.h"

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

const char *const kInitiator = "iqn.1994-05.com.redhat:bench";
constexpr int kVolumes = 10;
constexpr int kRuns = 3;

struct MountCost {
    int result = 0;
    int mapped = 0;
    double cpuMs = 0;
    int roundTrips = 0;
    int localAnswers = 0;
    std::map<std::string, int> byMethod;
    std::size_t refreshes = 0;
    long long waitMs = 0;
};

double ThreadCpuMs() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return now.tv_sec * 1e3 + now.tv_nsec / 1e6;
}

void BuildWorld(int luns) {
    sim::ResetWorld();
    kdlog::SetLogFile(std::string());
    sim::Builder builder;
    builder.Cluster("bench").Address("10.9.0.1").Login("admin", "Bench-Admin-Pass").Version(9, 8);
    builder.Vserver("svm1")
        .Login("vsadmin", "Bench-Vs-Pass")
        .Lif("svm1-iscsi", "10.9.1.1", sim::Role::Iscsi)
        .Register(100)
        .LoggedIn(kInitiator)
        .Igroup("ig", "iscsi", "linux", {kInitiator});
    for (int v = 0; v < kVolumes; ++v)
        builder.Volume("vol" + std::to_string(v), std::string(), 4096 * sim::kGiB);
    for (int i = 0; i < luns; ++i)
        builder.Volume("vol" + std::to_string(i % kVolumes))
            .Lun("lun" + std::to_string(i), sim::kGiB)
            .Map("ig", i);
    sim::World &world = sim::TheWorld();
    sim::AddHostInitiator(world, kInitiator, sim::InitiatorProtocol::Iscsi);
    sim::RefreshHostDevices(world);
}

std::vector<std::string> DeviceNodes(int luns) {
    std::map<std::string, std::string> byLun;
    {
        sim::Lock lock(sim::WorldMutex());
        for (const sim::HostDevice &device : sim::TheWorld().hostDevices.devices)
            byLun[device.lunPath] = device.name;
    }
    std::vector<std::string> nodes;
    for (int i = 0; i < luns; ++i)
        nodes.push_back(
            byLun["/vol/vol" + std::to_string(i % kVolumes) + "/lun" + std::to_string(i)]);
    return nodes;
}

MountCost MountOnce(int luns) {
    BuildWorld(luns);
    const std::vector<std::string> nodes = DeviceNodes(luns);
    std::vector<std::unique_ptr<hostsim::SnapItem>> items;
    std::vector<KDSO::SnapInfo *> pointers;
    for (int i = 0; i < luns; ++i) {
        hostsim::ItemData data;
        data.sourceDevice = nodes[i];
        data.snapUUID = "SC_3030_7_" + std::to_string(i + 1);
        items.emplace_back(new hostsim::SnapItem(data));
        pointers.push_back(items.back().get());
    }
    hostsim::OSUtil util(7000 + luns);
    const std::int16_t count = static_cast<std::int16_t>(luns);
    kdso_prepareDevices(pointers.data(), count, &util);
    kdso_snapDevices(pointers.data(), count, &util);
    for (auto &item : items)
        item->Update([](hostsim::ItemData &d) { d.values[KDSO::GET_VALUE_VOLSNAP_OP_SOURCE] = 0; });

    std::size_t firstCall = 0;
    std::size_t refreshes = 0;
    long long startMs = 0;
    {
        sim::Lock lock(sim::WorldMutex());
        sim::World &world = sim::TheWorld();
        world.hostDevices.refreshesBeforeVisible = 1;
        firstCall = world.counters.log.size();
        refreshes = world.hostDevices.refreshes.size();
        startMs = world.clock.nowMs;
    }
    MountCost cost;
    const double start = ThreadCpuMs();
    cost.result = kdso_mapSnaps(pointers.data(), count, &util);
    cost.cpuMs = ThreadCpuMs() - start;
    sim::Lock lock(sim::WorldMutex());
    const sim::World &world = sim::TheWorld();
    for (std::size_t i = firstCall; i < world.counters.log.size(); ++i)
        ++cost.byMethod[world.counters.log[i].method];
    cost.roundTrips = sim::RoundTripCount("", firstCall);
    cost.localAnswers = sim::LocalAnswerCount("", firstCall);
    cost.refreshes = world.hostDevices.refreshes.size() - refreshes;
    cost.waitMs = world.clock.nowMs - startMs;
    for (const auto &item : items)
        cost.mapped += item->Status() == KDSO::SNAP_STATUS_MAPPED ? 1 : 0;
    return cost;
}

void RunSize(int luns) {
    std::vector<double> cpu;
    MountCost cost;
    for (int run = 0; run < kRuns; ++run) {
        cost = MountOnce(luns);
        cpu.push_back(cost.cpuMs);
    }
    std::sort(cpu.begin(), cpu.end());
    std::printf("%d LUN snapshot(s): result %d, %d mapped, cpu min %.2f ms median %.2f ms "
                "(%.1f us/item)\n",
                luns, cost.result, cost.mapped, cpu.front(), cpu[cpu.size() / 2],
                cpu[cpu.size() / 2] * 1e3 / luns);
    std::printf("  array calls: %d round trips (%.2f/item), %d answered by the library "
                "(%.2f/item); bus refreshes %zu; device wait %lld ms virtual\n",
                cost.roundTrips, static_cast<double>(cost.roundTrips) / luns, cost.localAnswers,
                static_cast<double>(cost.localAnswers) / luns, cost.refreshes, cost.waitMs);
    std::printf("  by method:");
    for (const auto &entry : cost.byMethod)
        std::printf(" %s=%d", entry.first.c_str(), entry.second);
    std::printf("\n");
}

} // namespace

int main() {
    for (int luns : {1, 10, 100, 500})
        RunSize(luns);
    return 0;
}

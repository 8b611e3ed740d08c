// The cost of deleting and of reconciling snapshots by job size: N snapshots (one item each)
// spread over the volumes of one or four file servers (vservers). For each size it prints the
// array calls by method from the world's counters, the calls per snapshot, the real connects,
// and the CPU time of the call (minimum and median of the repeats; the world is rebuilt
// outside the timing). Compare the calls and the CPU time per snapshot across sizes: the calls
// grow linearly with the snapshots; reconciliation lists the volume once per snapshot, so its
// time per snapshot also grows with the snapshots each volume holds.
#include "BenchCounters.h"
#include "host/HostVocabulary.h"
#include "hostsim/OSUtil.h"
#include "hostsim/SnapItem.h"
#include "kd/EvDebug.h"
#include "sim/Builder.h"
#include "sim/Find.h"
#include "sim/World.h"
#include "snapshot/delete/DeleteSnaps.h"
#include "snapshot/delete/ReconcileSnaps.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

const int kRepeats = 5;

struct JobSize {
    int fileServers;
    int volumes; // in all, spread over the file servers
    int snapshots;
};

typedef bench::CallCost Cost;

std::string VserverName(int index) {
    return "svm" + std::to_string(index + 1);
}

// Snapshot i lies on volume i % V; volume v on file server v % F.
int VolumeOf(const JobSize &size, int i) {
    return i % size.volumes;
}

void BuildWorld(const JobSize &size) {
    sim::ResetWorld();
    kdlog::SetLogFile(std::string());
    sim::Builder builder;
    builder.Cluster("bench").Address("10.9.0.1").Login("admin", "Bench-Admin-Pass").Version(9, 8);
    for (int f = 0; f < size.fileServers; ++f)
        builder.Vserver(VserverName(f)).Login("vsadmin", "Bench-Vs-Pass").Register(100 + f);
    for (int v = 0; v < size.volumes; ++v)
        builder.Vserver(VserverName(v % size.fileServers)).Volume("vol" + std::to_string(v));
    sim::Lock lock(sim::WorldMutex());
    for (int i = 0; i < size.snapshots; ++i) {
        const int v = VolumeOf(size, i);
        sim::Vserver *system = sim::FindSystem(sim::TheWorld(), VserverName(v % size.fileServers));
        sim::Snapshot snapshot;
        snapshot.name = "SC_3000_" + std::to_string(i);
        sim::FindVolume(*system, "vol" + std::to_string(v))->snapshots.push_back(snapshot);
    }
}

struct Items {
    std::vector<std::unique_ptr<hostsim::SnapItem>> owned;
    std::vector<KDSO::SnapInfo *> pointers;
};

void MakeItems(const JobSize &size, Items &items) {
    for (int i = 0; i < size.snapshots; ++i) {
        const int v = VolumeOf(size, i);
        const std::string array = VserverName(v % size.fileServers);
        const std::string volume = "vol" + std::to_string(v);
        hostsim::ItemData data;
        data.arrayName = array;
        data.sourceDevice = "/dev/bench" + std::to_string(i);
        data.status = KDSO::SNAP_STATUS_SNAPPED;
        data.metadata[SM_MDT_SNAP_UUID] = {array + "|" + volume + "|SC_3000_" + std::to_string(i) +
                                           "|/vol/" + volume + "/lun"};
        items.owned.emplace_back(new hostsim::SnapItem(data));
        items.pointers.push_back(items.owned.back().get());
    }
}

template <typename Call> Cost Measure(const JobSize &size, Call &&call) {
    BuildWorld(size);
    Items items;
    MakeItems(size, items);
    hostsim::OSUtil util(7000);
    return bench::MeasureCall([&] {
        return call(items.pointers.data(), static_cast<std::int16_t>(size.snapshots), &util);
    });
}

template <typename Call> void Report(const char *what, const JobSize &size, Call &&call) {
    std::vector<double> times;
    Cost cost;
    for (int r = 0; r < kRepeats; ++r) {
        cost = Measure(size, call);
        times.push_back(cost.cpuMs);
    }
    std::sort(times.begin(), times.end());
    const double n = size.snapshots;
    std::printf("  %-9s result %d  cpu min %8.2f ms median %8.2f ms (%6.1f us/snapshot)  "
                "connects %d  array calls %d (%.2f/snapshot):",
                what, cost.result, times.front(), times[times.size() / 2],
                times[times.size() / 2] * 1e3 / n, cost.connects, cost.calls, cost.calls / n);
    for (const auto &entry : cost.byMethod)
        std::printf(" %s=%d", entry.first.c_str(), entry.second);
    std::printf("\n");
}

void RunSize(const JobSize &size) {
    std::printf("%d snapshot(s) over %d volume(s) on %d file server(s):\n", size.snapshots,
                size.volumes, size.fileServers);
    Report("reconcile", size, kdso_reconcileSnaps);
    Report("delete", size, kdso_deleteSnaps);
}

} // namespace

int main() {
    for (int fileServers : {1, 4})
        for (int volumes : {1, 10, 100})
            for (int snapshots : {10, 100, 1000})
                if (volumes >= fileServers && snapshots >= volumes)
                    RunSize(JobSize{fileServers, volumes, snapshots});
    return 0;
}

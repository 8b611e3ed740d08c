// The cost of one replication (kdso_prepareRemoteSnaps, then kdso_createRemoteSnaps) by job
// size: 1, 10 and 100 source snapshots (one per source volume) mirrored to 1 or 4 destination
// arrays. For each size it prints the array calls and the database calls per snapshot, the
// worker threads started, and the virtual time of the run against the same run serialised
// (one destination array after the other, each in a call of its own): with the workers
// overlapping, 4 destinations take the time of one. Each measurement is repeated; the CPU
// time of the run is printed as minimum and median.
#include "hostsim/OSUtil.h"
#include "hostsim/SnapItem.h"
#include "kd/EvDebug.h"
#include "mmdb/ReplicaDocuments.h"
#include "replication/CreateRemoteSnaps.h"
#include "replication/PrepareRemoteSnaps.h"
#include "sim/Builder.h"
#include "sim/Counters.h"
#include "sim/VirtualTime.h"
#include "sim/World.h"

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <memory>
#include <numeric>
#include <string>
#include <vector>

namespace {

// Ties the test data together: the mappings in BuildWorld, the mapping text fetched in Items and
// the items' value 16 must all carry the same copy id.
constexpr int kCopyId = 3;
constexpr int kRepeats = 5;

struct Size {
    int snapshots;
    int destinations;
};

// Holds the figures of one Run. The times and the thread count cover the create phase only, while
// arrayCalls also takes in the prepare phase.
struct RunCost {
    int prepareResult = 0;
    int createResult = 0;
    int arrayCalls = 0;
    int databaseCalls = 0;
    int threads = 0;
    std::int64_t virtualMs = 0;
    double cpuMs = 0;
};

// Reads the clock of the whole process rather than of the calling thread, because replication
// starts worker threads whose work would otherwise be missed.
double CpuMs() {
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return now.tv_sec * 1e3 + now.tv_nsec / 1e6;
}

// Names count from one, so index 0 is dst1; Volume does the same with vol1.
std::string Destination(int d) {
    return "dst" + std::to_string(d + 1);
}
std::string Volume(int i) {
    return "vol" + std::to_string(i + 1);
}

// Source volume i goes to destination i % D.
void BuildWorld(const Size &size) {
    sim::ResetWorld();
    kdlog::SetLogFile(std::string());
    sim::Builder builder;
    builder.Cluster("src").Address("10.8.0.1").Login("admin", "Bench-Src-Pass").Version(9, 8);
    builder.Vserver("svmS").Login("vsadmin", "Bench-Vs-Pass").Register(31);
    // The snapshot name must match the one Items writes into the metadata.
    for (int i = 0; i < size.snapshots; ++i)
        builder.Volume(Volume(i)).Snapshot("SP_1_100");
    for (int d = 0; d < size.destinations; ++d) {
        builder.Cluster("dcl" + std::to_string(d + 1))
            .Address("10.8." + std::to_string(d + 1) + ".1")
            .Login("admin", "Bench-Dst-Pass")
            .Version(9, 8);
        builder.Vserver(Destination(d)).Login("vsadmin", "Bench-Vs-Pass").Register(41 + d);
        // Starting at d and stepping by the number of destinations picks the volumes with i % D ==
        // d, the same rule as the relationships below. With 10 snapshots and 4 destinations, d = 1
        // takes i = 1, 5 and 9, so dst2 gets vol2_dst, vol6_dst and vol10_dst.
        for (int i = d; i < size.snapshots; i += size.destinations)
            builder.Volume(Volume(i) + "_dst");
    }
    sim::Lock lock(sim::WorldMutex());
    for (int i = 0; i < size.snapshots; ++i)
        builder.Relationship(3, {"svmS", Volume(i), ""},
                             {Destination(i % size.destinations), Volume(i) + "_dst", ""});
    // One mapping per destination; the array numbers repeat those given to Register above, 31 for
    // the source and 41 + d for the destination.
    for (int d = 0; d < size.destinations; ++d) {
        sim::SvmMapping mapping;
        mapping.copyId = kCopyId;
        mapping.srcArrayName = "svmS";
        mapping.srcArrayNum = 31;
        mapping.tgtArrayName = Destination(d);
        mapping.tgtArrayNum = 41 + d;
        sim::TheWorld().product.replicas.mappings.push_back(mapping);
    }
}

std::vector<std::unique_ptr<hostsim::SnapItem>> Items(const Size &size, hostsim::OSUtil &util) {
    // Fetched once, after BuildWorld has added the mappings, and given to each item alike.
    const std::string mappings = mmdb::SvmMappingJson(kCopyId);
    std::vector<std::unique_ptr<hostsim::SnapItem>> items;
    for (int i = 0; i < size.snapshots; ++i) {
        hostsim::ItemData data;
        data.sourceDevice = "/vol/" + Volume(i) + "/lun1";
        data.arrayName = "svmS";
        // Array, volume, snapshot and LUN path joined by bars; item 0 gets
        // svmS|vol1|SP_1_100|/vol/vol1/lun1.
        data.metadata[82] = {"svmS|" + Volume(i) + "|SP_1_100|/vol/" + Volume(i) + "/lun1"};
        data.values[25] = 5;
        data.values[1] = 7;
        data.values[16] = kCopyId;
        data.values[31] = 1;
        data.valuesJson[26] = "";
        data.valuesJson[27] = mappings;
        items.push_back(std::make_unique<hostsim::SnapItem>(data));
        items.back()->AttachOSUtil(&util);
    }
    return items;
}

// Picks the items for one destination by the i % D rule of BuildWorld, or all of them when
// destination is negative. Order is kept. The pointers do not own the items, so the items must
// outlive the list.
std::vector<KDSO::SnapInfo *> Objects(const std::vector<std::unique_ptr<hostsim::SnapItem>> &items,
                                      int destination, int destinations) {
    std::vector<KDSO::SnapInfo *> objects;
    for (std::size_t i = 0; i < items.size(); ++i)
        if (destination < 0 || static_cast<int>(i) % destinations == destination)
            objects.push_back(items[i].get());
    return objects;
}

int TotalCalls() {
    sim::Lock lock(sim::WorldMutex());
    int total = 0;
    for (const auto &entry : sim::TheWorld().counters.calls)
        total += entry.second;
    return total;
}

// The simulated clock, not the real one, so differences show the time the run would have waited.
std::int64_t Now() {
    sim::Lock lock(sim::WorldMutex());
    return sim::TheWorld().clock.nowMs;
}

// One replication; serialised: one run call per destination array, one after the other.
RunCost Run(const Size &size, bool serialised) {
    BuildWorld(size);
    // Declared before the items that it is attached to, so it is destroyed after them.
    hostsim::OSUtil util(900);
    std::vector<std::unique_ptr<hostsim::SnapItem>> items = Items(size, util);
    RunCost cost;
    std::vector<KDSO::SnapInfo *> all = Objects(items, -1, size.destinations);
    // Prepared once for all items in both modes and before the start values are taken, so the two
    // modes differ only in how the create calls are split.
    cost.prepareResult =
        kdso_prepareRemoteSnaps(all.data(), static_cast<std::int16_t>(all.size()), &util);
    const int threadsBefore = sim::ThreadsStartedSoFar();
    const std::int64_t start = Now();
    const double cpuStart = CpuMs();
    // Not serialised, this is a single pass with all items. Serialised, pass d takes the items of
    // destination d; with 1 snapshot and 4 destinations, passes 1 to 3 hand over an empty list
    // with count 0.
    for (int d = 0; d < (serialised ? size.destinations : 1); ++d) {
        std::vector<KDSO::SnapInfo *> part = Objects(items, serialised ? d : -1, size.destinations);
        // Keeps the highest result, so a later pass that returns 0 does not hide an earlier
        // positive one.
        cost.createResult = std::max(
            cost.createResult,
            kdso_createRemoteSnaps(part.data(), static_cast<std::int16_t>(part.size()), &util));
    }
    cost.cpuMs = CpuMs() - cpuStart;
    cost.virtualMs = Now() - start;
    cost.threads = sim::ThreadsStartedSoFar() - threadsBefore;
    // A plain total without a start value to subtract, which is why the calls of the prepare phase
    // are in it.
    cost.arrayCalls = TotalCalls();
    {
        sim::Lock lock(sim::WorldMutex());
        cost.databaseCalls = static_cast<int>(sim::TheWorld().product.replicas.updates.size());
    }
    return cost;
}

// Takes a copy, so sorting leaves the caller's order alone. The list must not be empty; five
// values give index 2, the middle one, and an even count gives the upper of the two middle ones.
double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

} // namespace

int main() {
    std::printf("%-10s %-6s %-8s %-12s %-12s %-8s %-12s %-12s %-16s\n", "snapshots", "dests",
                "result", "calls/snap", "db/snap", "threads", "virtual s", "serial s",
                "cpu ms min/med");
    for (int snapshots : {1, 10, 100}) {
        for (int destinations : {1, 4}) {
            const Size size{snapshots, destinations};
            std::vector<double> cpu;
            RunCost cost;
            // CPU time is collected from each repeat, while the other printed figures come from
            // the last one.
            for (int r = 0; r < kRepeats; ++r) {
                cost = Run(size, false);
                cpu.push_back(cost.cpuMs);
            }
            // Run once, since only its virtual time is printed, for comparison with the
            // overlapping run.
            const RunCost serial = Run(size, true);
            // Virtual times are cut to whole seconds by integer division: 1999 ms prints as 1. The
            // calls are divided as doubles to keep fractions.
            std::printf("%-10d %-6d %d/%-6d %-12.1f %-12.2f %-8d %-12lld %-12lld %.2f/%.2f\n",
                        snapshots, destinations, cost.prepareResult, cost.createResult,
                        static_cast<double>(cost.arrayCalls) / snapshots,
                        static_cast<double>(cost.databaseCalls) / snapshots, cost.threads,
                        static_cast<long long>(cost.virtualMs / 1000),
                        static_cast<long long>(serial.virtualMs / 1000),
                        *std::min_element(cpu.begin(), cpu.end()), Median(cpu));
        }
    }
    return 0;
}

// The cost of one array report (kdso_getArrayInfo) by world size: 10 arrays whose volumes
// and LUNs the product database already holds nine in ten of. For each size it prints the
// array calls and the record look-ups (FindStoragePool, FindVolume, FindLun) per volume and
// the CPU time of the call, minimum and median of five runs (the world and the records are
// built outside the timing). Calls and look-ups per volume stay flat and the CPU time per
// volume and LUN should too: the plug-in keeps what the array listed in hash sets, so no
// record is searched for per volume.
#include "hostsim/OSUtil.h"
#include "hostsim/VolSnapArrayInfoRecorder.h"
#include "kd/EvDebug.h"
#include "reporting/ArrayReport.h"
#include "sim/Builder.h"
#include "sim/World.h"

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int kArrays = 10;
constexpr int kLunsPerVolume = 10;
constexpr int kRuns = 5;

double ThreadCpuMs() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return now.tv_sec * 1e3 + now.tv_nsec / 1e6;
}

std::string Filer(int a) {
    return "bfiler" + std::to_string(a);
}

void BuildWorld(int volumesPerArray) {
    sim::ResetWorld();
    kdlog::SetLogFile(std::string());
    sim::Builder builder;
    for (int a = 0; a < kArrays; ++a)
        builder.Filer(Filer(a))
            .Address("10.8." + std::to_string(a) + ".1")
            .Login("root", "Bench-Root-Pass")
            .Aggregate("aggr0")
            .Register(100 + a);
    sim::Lock lock(sim::WorldMutex());
    for (sim::Array &array : sim::TheWorld().arrays) {
        std::vector<sim::Volume> &volumes = array.vservers.at(0).volumes;
        for (int v = 0; v < volumesPerArray; ++v) {
            sim::Volume volume;
            volume.name = "v" + std::to_string(v);
            volume.aggregate = "aggr0";
            for (int l = 0; l < kLunsPerVolume; ++l) {
                sim::Lun lun;
                lun.path = "/vol/" + volume.name + "/l" + std::to_string(l);
                lun.sizeBytes = sim::kGiB;
                lun.serial = "BENCHSERIAL0";
                volume.luns.push_back(lun);
            }
            volumes.push_back(volume);
        }
    }
}

// Nine in ten volumes and LUNs known to the database already.
void SeedRecords(hostsim::VolSnapArrayInfoRecorder &report, int volumesPerArray) {
    for (int a = 0; a < kArrays; ++a) {
        report.AddKnownPool(100 + a, "aggr0");
        for (int v = 0; v < volumesPerArray; ++v) {
            if (v % 10 == 9)
                continue;
            const std::string name = "v" + std::to_string(v);
            const int id = report.AddKnownVolume(100 + a, name, "/vol/" + name);
            for (int l = 0; l < kLunsPerVolume; ++l)
                report.AddKnownLun(id, "l" + std::to_string(l),
                                   "/vol/" + name + "/l" + std::to_string(l));
        }
    }
}

struct Run {
    double cpuMs = 0;
    int calls = 0;
    int lookups = 0;
};

Run Measure(int volumesPerArray) {
    BuildWorld(volumesPerArray);
    hostsim::VolSnapArrayInfoRecorder report;
    SeedRecords(report, volumesPerArray);
    hostsim::OSUtil util(1);
    const double start = ThreadCpuMs();
    kdso_getArrayInfo(&report, &util);
    Run run;
    run.cpuMs = ThreadCpuMs() - start;
    {
        sim::Lock lock(sim::WorldMutex());
        for (const auto &entry : sim::TheWorld().counters.calls)
            run.calls += entry.second;
    }
    run.lookups = report.Script().Calls(hostsim::Op::FindStoragePool) +
                  report.Script().Calls(hostsim::Op::FindVolume) +
                  report.Script().Calls(hostsim::Op::FindLun);
    kdlog::ClearCapture();
    return run;
}

} // namespace

int main() {
    std::printf("%8s %8s %12s %13s %10s %10s %14s\n", "volumes", "LUNs", "calls/volume",
                "lookups/vol", "cpu min ms", "cpu med ms", "us/(vol+LUN)");
    for (int perArray : {100, 250, 500, 1000}) {
        std::vector<double> cpu;
        Run last;
        for (int i = 0; i < kRuns; ++i) {
            last = Measure(perArray);
            cpu.push_back(last.cpuMs);
        }
        std::sort(cpu.begin(), cpu.end());
        const int volumes = perArray * kArrays;
        const int luns = volumes * kLunsPerVolume;
        std::printf("%8d %8d %12.2f %13.2f %10.1f %10.1f %14.2f\n", volumes, luns,
                    static_cast<double>(last.calls) / volumes,
                    static_cast<double>(last.lookups) / volumes, cpu.front(), cpu[kRuns / 2],
                    cpu[kRuns / 2] * 1000.0 / (volumes + luns));
    }
    return 0;
}

#include "Demo.h"

#include "DemoJob.h"
#include "DemoPhases.h"
#include "DemoReport.h"
#include "DemoWorld.h"
#include "WorldFile.h"

#include "kd/EvDebug.h"
#include "kd/KdSleep.h"
#include "sim/DefaultWorld.h"
#include "sim/Find.h"
#include "sim/World.h"

#include <algorithm>

#include <iostream>
#include <vector>

namespace {

struct PhaseEntry {
    const char *phase;
    const char *entryPoint;
};

// The life cycle in order; a phase runs when the plug-in exports its entry point.
const std::vector<PhaseEntry> &LifeCycle() {
    static const std::vector<PhaseEntry> phases = {
        {"identify", "kdso_processVPDInfo"},  {"prepare", "kdso_prepareDevices"},
        {"backup", "kdso_snapDevices"},       {"replicate", "kdso_createRemoteSnaps"},
        {"report", "kdso_getArrayInfo"},      {"mount", "kdso_mapSnaps"},
        {"unmount", "kdso_unmapSnaps"},       {"revert", "kdso_revertSnaps"},
        {"reconcile", "kdso_reconcileSnaps"}, {"delete", "kdso_deleteSnaps"},
        {"provision", "kdso_createLUNs"},
    };
    return phases;
}

// The host removes what it made itself: the shares the demo made for the CIFS mounts. One
// line per share it found still there.
void RemoveOwnShares(const DemoJob &job, std::ostream &out) {
    sim::Lock lock(sim::WorldMutex());
    for (const DemoJob::OwnShare &own : job.OwnShares()) {
        sim::Vserver *vserver = sim::FindSystem(sim::TheWorld(), own.vserver);
        if (!vserver)
            continue;
        std::vector<sim::CifsShare> &shares = vserver->shares;
        const auto found = std::find_if(shares.begin(), shares.end(), [&](const sim::CifsShare &s) {
            return sim::SameName(s.name, own.name);
        });
        if (found == shares.end())
            continue;
        shares.erase(found);
        out << "   removed the share " << own.vserver << ":" << own.name
            << " the demo made for the CIFS mount\n";
    }
}

// How long the plug-in's waits add up to (threads may wait side by side), and whether it slept
// for real.
void PrintWaits(std::ostream &out) {
    sim::Lock lock(sim::WorldMutex());
    const sim::Clock &clock = sim::TheWorld().clock;
    out << "   the plug-in's waits add up to " << clock.sleptMs / 1000 << "."
        << (clock.sleptMs % 1000) / 100 << " s in " << clock.sleeps << " waits, "
        << (clock.realSleep ? "sleeping for real (--real-sleep)"
                            : "on the simulated clock (no real sleep)")
        << "\n";
}

} // namespace

bool LoadDemoWorld(const std::string &worldFile, std::string &error) {
    sim::ResetWorld();
    if (!worldFile.empty())
        return LoadWorldFile(worldFile, error);
    sim::BuildDefaultWorld();
    return true;
}

int RunDemo(const PluginLibrary &plugin, const DemoSettings &settings, std::ostream &out) {
    kdlog::SetLogFile(settings.logFile);
    // The world is built: the clock it holds now is the one the plug-in's waits use.
    kdclock::SetRealSleep(settings.realSleep);
    PrintWorld(out);

    DemoJob job(1001);
    job.CollectSources();
    std::vector<PhaseResult> results;
    int failures = 0;
    for (const PhaseEntry &entry : LifeCycle()) {
        PhaseResult result;
        result.phase = entry.phase;
        result.entryPoint = entry.entryPoint;
        const DemoPhaseRun run = FindDemoPhase(entry.phase);
        result.built = run && plugin.Symbol(entry.entryPoint) != nullptr;
        if (result.built) {
            CallMeter meter;
            result.resultCode = run(job, plugin, result);
            meter.Finish(result);
            if (result.resultCode != 0) // a phase that was not called returned 0
                ++failures;
        }
        PrintPhase(out, result);
        results.push_back(result);
    }
    out << "\n== left on the arrays\n";
    RemoveOwnShares(job, out);
    PrintLeftOnArrays(out, job.SnapshotNames());
    PrintSummary(out, results);
    PrintWaits(out);
    return failures ? 1 : 0;
}

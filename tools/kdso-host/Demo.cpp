#include "Demo.h"

#include "DemoJob.h"
#include "DemoPhases.h"
#include "DemoReport.h"
#include "DemoWorld.h"
#include "WorldFile.h"

#include "kd/EvDebug.h"
#include "sim/DefaultWorld.h"
#include "sim/World.h"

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

} // namespace

int RunDemo(const PluginLibrary &plugin, const std::string &worldFile, const std::string &logFile,
            std::ostream &out) {
    sim::ResetWorld();
    kdlog::SetLogFile(logFile);
    std::string error;
    if (worldFile.empty())
        sim::BuildDefaultWorld();
    else if (!LoadWorldFile(worldFile, error)) {
        std::cerr << "kdso-host: " << error << "\n";
        return 1;
    }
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
            if (result.resultCode != 0)
                ++failures;
        }
        PrintPhase(out, result);
        results.push_back(result);
    }
    PrintSnapshots(out);
    PrintSummary(out, results);
    return failures ? 1 : 0;
}

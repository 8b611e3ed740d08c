// The demo's phases. Each phase lives in a file of its own (DemoPhase*.cpp) and registers the
// function that runs it under its name; the life cycle (Demo.cpp) runs the registered phases
// whose entry point the plug-in exports, in its own order.
#pragma once
#include "DemoReport.h"
#include "PluginLibrary.h"

#include <string>

class DemoJob;

// Runs one phase over the job; returns the entry point's result code.
typedef int (*DemoPhaseRun)(DemoJob &job, const PluginLibrary &plugin, PhaseResult &result);

// Registers a phase at start-up: `static const DemoPhaseRegistrar registrar("mount", Run);`
struct DemoPhaseRegistrar {
    DemoPhaseRegistrar(const char *phase, DemoPhaseRun run);
};

// The function registered for the phase, or null.
DemoPhaseRun FindDemoPhase(const std::string &phase);

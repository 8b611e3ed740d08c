// The demo job: every phase of a snapshot's life cycle that the plug-in exports, over the
// embedded default world or a world file.
#pragma once
#include "PluginLibrary.h"

#include <ostream>
#include <string>

struct DemoSettings {
    std::string worldFile;  // empty: the embedded default world
    std::string logFile;    // where the plug-in's log lines go
    bool realSleep = false; // the plug-in's waits sleep for real
};

// Runs the demo job. 0 when every built phase succeeded; 1 when one failed or the world file
// is bad.
int RunDemo(const PluginLibrary &plugin, const DemoSettings &settings, std::ostream &out);

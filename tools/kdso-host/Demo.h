// The demo job: every phase of a snapshot's life cycle that the plug-in exports, over the
// embedded default world or a world file.
#pragma once
#include "PluginLibrary.h"

#include <ostream>
#include <string>

// Resets the simulated world and builds the one the demo runs over: the world file's, or the
// embedded default world when worldFile is empty. False with error when the file is bad.
bool LoadDemoWorld(const std::string &worldFile, std::string &error);

struct DemoSettings {
    std::string logFile;    // where the plug-in's log lines go
    bool realSleep = false; // the plug-in's waits sleep for real
};

// Runs the demo job over the world LoadDemoWorld built. 0 when every phase that was called
// returned 0; 1 when one did not.
int RunDemo(const PluginLibrary &plugin, const DemoSettings &settings, std::ostream &out);

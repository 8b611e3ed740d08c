// The demo job: every phase of a snapshot's life cycle that the plug-in exports, over the
// embedded default world or a world file.
#pragma once
#include "PluginLibrary.h"

#include <ostream>
#include <string>

// Runs over the world of worldFile, or the embedded default world when it is empty; the
// plug-in's log lines go to logFile. 0 when every built phase succeeded; 1 when one failed or
// the world file is bad.
int RunDemo(const PluginLibrary &plugin, const std::string &worldFile, const std::string &logFile,
            std::ostream &out);

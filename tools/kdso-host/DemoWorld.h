// The demo's view of the world and its phases.
#pragma once
#include "DemoReport.h"
#include "PluginLibrary.h"

#include <ostream>
#include <string>

// A short description of the arrays, servers and host of the world.
void PrintWorld(std::ostream &out);

// Runs one phase through the plug-in; the phase's result code (-1 when the demo cannot run it).
int RunPhase(const PluginLibrary &plugin, const std::string &phase, PhaseResult &result);

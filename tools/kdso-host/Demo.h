// The demo job: every phase of a snapshot's life cycle that the plug-in exports, over the
// embedded default world.
#pragma once
#include "PluginLibrary.h"

#include <ostream>

// 0 when every built phase succeeded.
int RunDemo(const PluginLibrary &plugin, std::ostream &out);

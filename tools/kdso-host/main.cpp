// kdso-host: plays the host. Loads the plug-in with dlopen, builds the simulated world and
// runs jobs through the exported entry points.
//
//   kdso-host demo [--plugin PATH] [--world FILE] [--real-sleep]
#include "Demo.h"
#include "PluginLibrary.h"

#include "kd/KdSleep.h"

#include <cstring>
#include <iostream>
#include <string>

namespace {

struct Options {
    std::string command;
    std::string plugin = "libKdSnapNetApp.so";
    std::string worldFile; // empty: the embedded default world
    bool realSleep = false;
};

void Usage() {
    std::cerr << "usage: kdso-host demo [--plugin PATH] [--world FILE] [--real-sleep]\n";
}

bool ParseOptions(int argc, char **argv, Options &options) {
    if (argc < 2)
        return false;
    options.command = argv[1];
    for (int i = 2; i < argc; ++i) {
        std::string arg = argv[i];
        if (arg == "--plugin" && i + 1 < argc)
            options.plugin = argv[++i];
        else if (arg == "--world" && i + 1 < argc)
            options.worldFile = argv[++i];
        else if (arg == "--real-sleep")
            options.realSleep = true;
        else {
            std::cerr << "kdso-host: unknown argument '" << arg << "'\n";
            return false;
        }
    }
    return options.command == "demo";
}

} // namespace

int main(int argc, char **argv) {
    Options options;
    if (!ParseOptions(argc, argv, options)) {
        Usage();
        return 2;
    }
    PluginLibrary plugin;
    if (!plugin.Open(options.plugin)) {
        std::cerr << "kdso-host: cannot load the plug-in: " << plugin.Error() << "\n";
        return 1;
    }
    kdclock::SetRealSleep(options.realSleep);
    return RunDemo(plugin, options.worldFile, std::cout);
}

// kdso-host: plays the host. Loads the plug-in with dlopen, builds the simulated world and
// runs jobs through the exported entry points.
#include "Demo.h"
#include "PluginLibrary.h"
#include "PluginLocation.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <string>

namespace {

const char *const kUsage =
    "usage: kdso-host demo [--world FILE] [--plugin PATH] [--log FILE] [--real-sleep]\n"
    "       kdso-host --help\n"
    "\n"
    "demo          run identification, preparation, backup and every later phase the plug-in\n"
    "              exports over one job of the machine's sources (its NetApp LUNs and the\n"
    "              NFS exports and CIFS shares the world says it uses)\n"
    "--world FILE  the world to run on, described in JSON (see examples/world.json);\n"
    "              without it the embedded default world\n"
    "--plugin PATH the plug-in to load; without it libKdSnapNetApp.so beside kdso-host, in\n"
    "              ../lib or in the build tree's plugin/ folder\n"
    "--log FILE    where the plug-in's log lines go; without it kdso-host.log beside\n"
    "              kdso-host. Each run starts the log afresh; its folder must exist\n"
    "--real-sleep  sleep for real where the plug-in waits (otherwise the wait only moves\n"
    "              the simulated world's clock on)\n"
    "Options also take the form --world=FILE.\n"
    "\n"
    "exit codes:\n"
    "0  every phase that ran returned 0\n"
    "1  the world file, the log file or the plug-in could not be used (nothing ran), or a\n"
    "   phase did not return 0 (its block and the summary say which)\n"
    "2  a mistake in the command line: the usage goes to standard error\n";

struct Options {
    bool help = false;
    std::string command;
    std::string plugin;    // empty: found beside kdso-host
    std::string worldFile; // empty: the embedded default world
    std::string logFile;   // empty: beside kdso-host
    bool realSleep = false;
};

// Starts the log afresh, so that it holds this run only; false with error set when the file
// cannot be written (a folder that does not exist, no permission).
bool StartLog(const std::string &path, std::string &error) {
    std::FILE *file = std::fopen(path.c_str(), "w");
    if (!file) {
        error = "cannot write the log file " + path + ": " + std::strerror(errno);
        return false;
    }
    std::fclose(file);
    return true;
}

// Reads "--name VALUE" or "--name=VALUE" into value; false when arg is not that option.
bool ValueOption(const std::string &name, int argc, char **argv, int &i, std::string &value,
                 std::string &error) {
    const std::string arg = argv[i];
    if (arg.compare(0, name.size() + 1, name + "=") == 0) {
        value = arg.substr(name.size() + 1);
    } else if (arg == name) {
        if (i + 1 >= argc) {
            error = name + " needs a value";
            return true;
        }
        value = argv[++i];
    } else {
        return false;
    }
    if (value.empty())
        error = name + " needs a value";
    return true;
}

bool ParseOptions(int argc, char **argv, Options &options, std::string &error) {
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--help" || arg == "-h") {
            options.help = true;
            return true;
        }
        if (ValueOption("--plugin", argc, argv, i, options.plugin, error) ||
            ValueOption("--world", argc, argv, i, options.worldFile, error) ||
            ValueOption("--log", argc, argv, i, options.logFile, error)) {
            if (!error.empty())
                return false;
        } else if (arg == "--real-sleep") {
            options.realSleep = true;
        } else if (options.command.empty() && arg.compare(0, 1, "-") != 0) {
            options.command = arg;
        } else {
            error = "unknown argument '" + arg + "'";
            return false;
        }
    }
    if (options.command != "demo") {
        error = options.command.empty() ? "no command given"
                                        : "unknown command '" + options.command + "'";
        return false;
    }
    return true;
}

} // namespace

int main(int argc, char **argv) {
    Options options;
    std::string error;
    if (!ParseOptions(argc, argv, options, error)) {
        std::cerr << "kdso-host: " << error << "\n" << kUsage;
        return 2;
    }
    if (options.help) {
        std::cout << kUsage;
        return 0;
    }
    const std::string plugin = options.plugin.empty() ? FindPlugin() : options.plugin;
    PluginLibrary library;
    if (!library.Open(plugin)) {
        std::cerr << "kdso-host: cannot load the plug-in " << plugin << ": " << library.Error()
                  << "\n";
        return 1;
    }
    const std::string logFile =
        options.logFile.empty() ? BesideExecutable("kdso-host.log") : options.logFile;
    if (!StartLog(logFile, error)) {
        std::cerr << "kdso-host: " << error << "\n";
        return 1;
    }
    return RunDemo(library, DemoSettings{options.worldFile, logFile, options.realSleep}, std::cout);
}

// kdso-host: plays the host. Loads the plug-in with dlopen, builds the simulated world and
// runs jobs through the exported entry points.
#include "Demo.h"
#include "PluginLibrary.h"
#include "PluginLocation.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <set>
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
    "              kdso-host. Each run starts the log afresh; its folder must exist, and\n"
    "              it must not be the world file or the plug-in\n"
    "--real-sleep  sleep for real where the plug-in waits (otherwise the wait only moves\n"
    "              the simulated world's clock on)\n"
    "Options also take the form --world=FILE; each is given at most once.\n"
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

// False with error when the log would be the same file as one the run reads (the world file,
// the plug-in): starting the log afresh would empty it. Files that do not exist yet are apart.
bool LogIsApart(const std::string &log, const std::string &world, const std::string &plugin,
                std::string &error) {
    struct stat logInfo {};
    if (stat(log.c_str(), &logInfo) != 0)
        return true;
    const struct {
        const std::string &path;
        const char *what;
    } read[] = {{world, "the world file"}, {plugin, "the plug-in"}};
    for (const auto &file : read) {
        struct stat info {};
        if (!file.path.empty() && stat(file.path.c_str(), &info) == 0 &&
            info.st_dev == logInfo.st_dev && info.st_ino == logInfo.st_ino) {
            error = "the log file " + log + " is " + file.what + " " + file.path +
                    ", which starting the log afresh would empty: name another --log";
            return false;
        }
    }
    return true;
}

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

// False with error when the option is among those given before (the last would win silently).
bool FirstTime(const std::string &name, std::set<std::string> &given, std::string &error) {
    if (given.insert(name).second)
        return true;
    error = "the option " + name + " is given twice";
    return false;
}

// Reads "--name VALUE" or "--name=VALUE" into value; false when arg is not that option. An
// option given a second time is refused (given: the options seen so far).
bool ValueOption(const std::string &name, int argc, char **argv, int &i, std::string &value,
                 std::set<std::string> &given, std::string &error) {
    const std::string arg = argv[i];
    if (arg.compare(0, name.size() + 1, name + "=") != 0 && arg != name)
        return false;
    if (!FirstTime(name, given, error))
        return true;
    if (arg.compare(0, name.size() + 1, name + "=") == 0) {
        value = arg.substr(name.size() + 1);
    } else if (arg == name) {
        if (i + 1 >= argc) {
            error = name + " needs a value";
            return true;
        }
        value = argv[++i];
    }
    if (value.empty())
        error = name + " needs a value";
    return true;
}

bool ParseOptions(int argc, char **argv, Options &options, std::string &error) {
    std::set<std::string> given;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--help" || arg == "-h") {
            options.help = true;
            return true;
        }
        if (ValueOption("--plugin", argc, argv, i, options.plugin, given, error) ||
            ValueOption("--world", argc, argv, i, options.worldFile, given, error) ||
            ValueOption("--log", argc, argv, i, options.logFile, given, error)) {
            if (!error.empty())
                return false;
        } else if (arg == "--real-sleep") {
            if (!FirstTime(arg, given, error))
                return false;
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
    const std::string logFile =
        options.logFile.empty() ? BesideExecutable("kdso-host.log") : options.logFile;
    if (!LogIsApart(logFile, options.worldFile, plugin, error)) {
        std::cerr << "kdso-host: " << error << "\n" << kUsage;
        return 2;
    }
    PluginLibrary library;
    if (!library.Open(plugin)) {
        std::cerr << "kdso-host: cannot load the plug-in " << plugin << ": " << library.Error()
                  << "\n";
        return 1;
    }
    if (!LoadDemoWorld(options.worldFile, error)) {
        std::cerr << "kdso-host: " << error << "\n";
        return 1;
    }
    // Nothing else refuses the run now: the log may start afresh.
    if (!StartLog(logFile, error)) {
        std::cerr << "kdso-host: " << error << "\n";
        return 1;
    }
    return RunDemo(library, DemoSettings{logFile, options.realSleep}, std::cout);
}

// The run command as a user runs it: kdso-host started as a process, over the embedded world
// and over a world file of one's own.
#include "RunProcess.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#ifndef KDSO_SCRIPT
#error "KDSO_SCRIPT must name the kdso script"
#endif
#ifndef KDSO_OWN_WORLD
#error "KDSO_OWN_WORLD must name tests/tools/worlds/own.json"
#endif
#ifndef KDSO_FAKE_PLUGIN
#error "KDSO_FAKE_PLUGIN must name the test plug-in"
#endif

namespace {

using ::testing::HasSubstr;
using ::testing::Not;

TEST(RunCommand, HelpGoesToStandardOutput) {
    const Outcome run = Start("--help");
    EXPECT_EQ(0, run.exitCode);
    EXPECT_THAT(run.out, HasSubstr("usage: kdso-host demo"));
    EXPECT_TRUE(run.err.empty()) << run.err;
}

// The help names every exit code and what it means.
TEST(RunCommand, HelpListsTheExitCodes) {
    const Outcome run = Start("--help");
    EXPECT_THAT(run.out, HasSubstr("exit codes:\n"
                                   "0  every phase that ran returned 0\n"
                                   "1  the world file, the log file or the plug-in could not be "
                                   "used (nothing ran), or a\n"
                                   "   phase did not return 0"));
    EXPECT_THAT(run.out, HasSubstr("\n2  a mistake in the command line"));
}

// The set-up script: its help on standard output, an unknown command refused with the usage
// on standard error. (Neither builds anything.)
TEST(RunCommand, KdsoScriptHelpAndUnknownCommands) {
    for (const char *help : {"help", "--help", "-h"}) {
        const Outcome run = RunShell(std::string("'") + KDSO_SCRIPT + "' " + help);
        EXPECT_EQ(0, run.exitCode) << help;
        EXPECT_TRUE(run.err.empty()) << help << ": " << run.err;
        for (const char *text : {"\n  demo [OPTIONS]  ", "\n  test  ", "\n  build  ", "\n  bench  ",
                                 "\n  KDSO_JOBS  ", "\n  KDSO_FUZZ_SECONDS  ", "\n  KDSO_TARGET  "})
            EXPECT_THAT(run.out, HasSubstr(text)) << help;
    }
    for (const char *wrong : {"", "frobnicate", "--world"}) {
        const Outcome run = RunShell(std::string("'") + KDSO_SCRIPT + "' " + wrong);
        EXPECT_EQ(2, run.exitCode) << wrong;
        EXPECT_TRUE(run.out.empty()) << wrong << ": " << run.out;
        EXPECT_THAT(run.err, HasSubstr("usage: ./kdso COMMAND")) << wrong;
    }
}

TEST(RunCommand, MistakesGiveTheUsageOnStandardError) {
    for (const char *arguments : {"", "mount", "demo --world", "demo --colour"}) {
        const Outcome run = Start(arguments);
        EXPECT_EQ(2, run.exitCode) << arguments;
        EXPECT_THAT(run.err, HasSubstr("usage: kdso-host demo")) << arguments;
        EXPECT_TRUE(run.out.empty()) << arguments;
    }
}

// The embedded world: every source is snapped, and the log goes beside kdso-host.
TEST(RunCommand, DefaultWorldLogsBesideKdsoHost) {
    std::string log = KDSO_HOST_PATH;
    log = log.substr(0, log.rfind('/')) + "/kdso-host.log";
    std::remove(log.c_str());
    const Outcome run = Start("demo");
    EXPECT_EQ(0, run.exitCode) << run.out << run.err;
    const std::string backup = run.out.substr(run.out.find("== backup"));
    EXPECT_THAT(backup,
                HasSubstr("targethostname:svm1}\n      state 5 snapped  snapshot svm1|vol_nfs|"));
    EXPECT_THAT(backup, HasSubstr("UNC-NT_svm2\\\\share1,type:unc}\n      state 5 snapped"));
    EXPECT_THAT(backup, Not(HasSubstr("snap failed")));
    struct stat info {};
    EXPECT_EQ(0, stat(log.c_str(), &info)) << log;
}

// A world of one's own: its LUN, its filer's export and the share of a vserver that the
// plug-in registers itself are the job; the plug-in is found beside the build without
// --plugin; the log goes where --log says.
TEST(RunCommand, BacksUpTheSourcesOfAWorldFile) {
    const std::string log = TempPath("own.log");
    const Outcome run =
        Start(std::string("demo --world=") + KDSO_OWN_WORLD + " --log '" + log + "'");
    EXPECT_EQ(0, run.exitCode) << run.out << run.err;
    EXPECT_THAT(run.out, HasSubstr("{lunuuid:\\/vol\\/home,type:nfs,targethostname:nas1}\n"
                                   "      state 5 snapped  snapshot nas1|home|"));
    EXPECT_THAT(run.out, HasSubstr("{lunuuid:\\\\UNC-NT_svmx-cifs\\\\docs,type:unc}\n"
                                   "      state 5 snapped"));
    EXPECT_THAT(run.out, HasSubstr("state 1 prepared"));
    EXPECT_THAT(run.out, Not(HasSubstr("svm1"))) << "nothing of the default world";
    struct stat info {};
    EXPECT_EQ(0, stat(log.c_str(), &info));
    EXPECT_GT(info.st_size, 0);
    std::remove(log.c_str());
}

// Only a snapped item shows a snapshot in the backup block; every other one has its reason
// below it. The lines that break this rule.
std::vector<std::string> UnsnappedWithSnapshotOrNoReason(const std::string &backup) {
    std::vector<std::string> wrong;
    std::istringstream lines(backup);
    for (std::string line, next; std::getline(lines, line);) {
        if (line.compare(0, 12, "      state ") != 0 ||
            line.find(" snapped  snapshot ") != std::string::npos)
            continue;
        std::getline(lines, next);
        if (line.find("snapshot") != std::string::npos || next.compare(0, 12, "      error ") != 0)
            wrong.push_back(line + " / " + next);
    }
    return wrong;
}

// A source that is not snapped shows its reason, never a snapshot: one whose export is gone
// (preparation fails), and one whose volume holds as many snapshots as it may (preparation
// succeeds and records the snapshot it will take, the snapshot fails).
TEST(RunCommand, ItemsNotSnappedShowNoSnapshot) {
    const std::string own = ReadFile(KDSO_OWN_WORLD);
    const Outcome gone = DemoOver("gone", Replaced(own, R"("path": "/vol/home", "rwHosts")",
                                                   R"("path": "/vol/gone", "rwHosts")"));
    EXPECT_EQ(1, gone.exitCode);
    const std::string backup = Block(gone.out, "backup");
    EXPECT_THAT(backup, HasSubstr("targethostname:nas1}\n      state 2 prepare failed\n"
                                  "      error 60505 left from the prepare phase\n"));
    EXPECT_THAT(backup, Not(HasSubstr("snapshot nas1|home|")));
    EXPECT_THAT(UnsnappedWithSnapshotOrNoReason(backup), ::testing::IsEmpty());

    std::string snapshots;
    for (int i = 0; i < 255; ++i)
        snapshots += (i ? ", \"s" : "\"s") + std::to_string(i) + "\"";
    const Outcome full =
        DemoOver("full", Replaced(own, R"({ "name": "home", "aggregate": "aggr0",)",
                                  R"({ "name": "home", "aggregate": "aggr0", "snapshots": [)" +
                                      snapshots + "],"));
    const std::string fullBackup = Block(full.out, "backup");
    EXPECT_THAT(fullBackup, HasSubstr("targethostname:nas1}\n      state 6 snap failed\n"
                                      "      error 60504: "));
    EXPECT_THAT(UnsnappedWithSnapshotOrNoReason(fullBackup), ::testing::IsEmpty());
}

} // namespace

namespace {

// A log that cannot be written is refused before anything runs: no world, no phase.
TEST(RunCommand, LogIntoAMissingFolderIsRefused) {
    const Outcome run = Start("demo --log /nonexistent-folder-of-kdso/run.log");
    EXPECT_EQ(1, run.exitCode);
    EXPECT_TRUE(run.out.empty()) << run.out;
    EXPECT_THAT(run.err, HasSubstr("kdso-host: cannot write the log file "
                                   "/nonexistent-folder-of-kdso/run.log: "));
}

// Each run starts its log afresh: nothing of an earlier run is left in it.
TEST(RunCommand, EachRunStartsItsLogAfresh) {
    const std::string log = TempPath("fresh.log");
    std::ofstream(log) << "a line of an earlier run\n";
    const Outcome run =
        Start(std::string("demo --world '") + KDSO_OWN_WORLD + "' --log '" + log + "'");
    EXPECT_EQ(0, run.exitCode) << run.err;
    const std::string text = ReadFile(log);
    EXPECT_THAT(text, Not(HasSubstr("a line of an earlier run")));
    EXPECT_FALSE(text.empty());
    std::remove(log.c_str());
}

} // namespace

namespace {

// A file's size, or -1 when it is not there.
long long SizeOf(const std::string &path) {
    struct stat info {};
    return stat(path.c_str(), &info) == 0 ? static_cast<long long>(info.st_size) : -1;
}

// A copy of the file at from, at to; false when it could not be made.
bool CopyFile(const std::string &from, const std::string &to) {
    std::ofstream(to, std::ios::binary) << ReadFile(from);
    return SizeOf(to) == SizeOf(from) && SizeOf(to) > 0;
}

// A log that is the world file or the plug-in (by another name too, or the plug-in found
// without --plugin) is refused before anything is loaded or emptied. The plug-in is a copy of
// the test plug-in: a failure here must not empty the one the other tests load.
TEST(RunCommand, LogThatIsTheWorldOrThePluginIsRefused) {
    const std::string folder = TempPath("same-file");
    ASSERT_EQ(0, RunShell("mkdir -p '" + folder + "'").exitCode);
    const std::string world = folder + "/w.json";
    const std::string plugin = folder + "/libKdSnapNetApp.so";
    const std::string host = folder + "/kdso-host";
    const std::string link = folder + "/link.json";
    ASSERT_TRUE(CopyFile(KDSO_OWN_WORLD, world));
    ASSERT_TRUE(CopyFile(KDSO_FAKE_PLUGIN, plugin));
    ASSERT_TRUE(CopyFile(KDSO_HOST_PATH, host));
    ASSERT_EQ(0, RunShell("chmod +x '" + host + "' && ln -sf w.json '" + link + "'").exitCode);
    const long long worldSize = SizeOf(world);
    const long long pluginSize = SizeOf(plugin);
    const struct {
        std::string arguments;
        std::string message;
    } cases[] = {
        {"demo --world '" + world + "' --log '" + world + "'",
         "kdso-host: the log file " + world + " is the world file " + world},
        {"demo --world '" + world + "' --log '" + link + "'",
         "kdso-host: the log file " + link + " is the world file " + world},
        {"demo --world '" + world + "' --plugin '" + plugin + "' --log '" + plugin + "'",
         "kdso-host: the log file " + plugin + " is the plug-in " + plugin},
        // Without --plugin: the plug-in beside this kdso-host.
        {"demo --log '" + plugin + "'", "kdso-host: the log file " + plugin + " is the plug-in "},
    };
    for (const auto &c : cases) {
        const Outcome run = RunShell("'" + host + "' " + c.arguments);
        EXPECT_EQ(2, run.exitCode) << c.arguments;
        EXPECT_TRUE(run.out.empty()) << c.arguments << ": " << run.out;
        EXPECT_THAT(run.err, HasSubstr(c.message)) << c.arguments;
        EXPECT_EQ(worldSize, SizeOf(world)) << c.arguments;
        EXPECT_EQ(pluginSize, SizeOf(plugin)) << c.arguments;
    }
    RunShell("rm -rf '" + folder + "'");
}

// A run refused before it starts (a bad world file, a plug-in that does not load) leaves the
// log of the run before as it was.
TEST(RunCommand, RefusedRunLeavesTheLogAsItWas) {
    const std::string log = TempPath("kept.log");
    const std::string bad = TempPath("bad.json");
    std::ofstream(bad) << "{\"arrays\": [";
    for (const std::string &arguments :
         {"--world '" + bad + "'", std::string("--plugin /nonexistent/libKdSnapNetApp.so")}) {
        std::ofstream(log) << "a line of an earlier run\n";
        const Outcome run = Start("demo " + arguments + " --log '" + log + "'");
        EXPECT_EQ(1, run.exitCode) << arguments;
        EXPECT_EQ("a line of an earlier run\n", ReadFile(log)) << arguments;
    }
    std::remove(bad.c_str());
    std::remove(log.c_str());
}

// An option given twice is refused with its name: the last would otherwise win silently.
TEST(RunCommand, OptionGivenTwiceIsRefused) {
    const std::string own = KDSO_OWN_WORLD;
    const std::string log = TempPath("twice.log");
    const struct {
        std::string arguments;
        const char *option;
    } cases[] = {
        {"demo --world /nonexistent.json --world '" + own + "' --log '" + log + "'", "--world"},
        {"demo --world='" + own + "' --world '" + own + "' --log '" + log + "'", "--world"},
        {"demo --world '" + own + "' --log '" + log + "' --log=" + log, "--log"},
        {"demo --plugin x.so --world '" + own + "' --plugin=y.so --log '" + log + "'", "--plugin"},
        {"demo --real-sleep --world '" + own + "' --log '" + log + "' --real-sleep",
         "--real-sleep"},
    };
    for (const auto &c : cases) {
        const Outcome run = Start(c.arguments);
        EXPECT_EQ(2, run.exitCode) << c.arguments;
        EXPECT_TRUE(run.out.empty()) << c.arguments << ": " << run.out;
        EXPECT_THAT(run.err, HasSubstr(std::string("kdso-host: the option ") + c.option +
                                       " is given twice\n"))
            << c.arguments;
    }
    std::remove(log.c_str());
}

} // namespace

// The run command as a user runs it: kdso-host started as a process, over the embedded world
// and over a world file of one's own.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <unistd.h>

#ifndef KDSO_HOST_PATH
#error "KDSO_HOST_PATH must name the built kdso-host"
#endif
#ifndef KDSO_OWN_WORLD
#error "KDSO_OWN_WORLD must name tests/tools/worlds/own.json"
#endif

namespace {

using ::testing::HasSubstr;
using ::testing::Not;

struct Outcome {
    int exitCode = -1;
    std::string out; // standard output (standard error goes to err)
    std::string err;
};

std::string ReadFile(const std::string &path) {
    std::ifstream in(path);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string TempPath(const std::string &name) {
    const char *dir = std::getenv("TMPDIR");
    return std::string(dir && *dir ? dir : "/tmp") + "/kdso-run-" + std::to_string(getpid()) + "-" +
           name;
}

Outcome Start(const std::string &arguments) {
    const std::string errFile = TempPath("stderr");
    const std::string command =
        std::string("'") + KDSO_HOST_PATH + "' " + arguments + " 2>'" + errFile + "'";
    Outcome run;
    std::unique_ptr<FILE, int (*)(FILE *)> pipe(popen(command.c_str(), "r"), pclose);
    if (!pipe)
        return run;
    char buffer[4096];
    std::size_t got = 0;
    while ((got = fread(buffer, 1, sizeof buffer, pipe.get())) > 0)
        run.out.append(buffer, got);
    const int status = pclose(pipe.release());
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    run.err = ReadFile(errFile);
    std::remove(errFile.c_str());
    return run;
}

TEST(RunCommand, HelpGoesToStandardOutput) {
    const Outcome run = Start("--help");
    EXPECT_EQ(0, run.exitCode);
    EXPECT_THAT(run.out, HasSubstr("usage: kdso-host demo"));
    EXPECT_TRUE(run.err.empty()) << run.err;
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

// A source that is not snapped shows its reason, never a snapshot.
TEST(RunCommand, ItemsNotSnappedShowNoSnapshot) {
    const std::string world = TempPath("broken.json");
    std::string text = ReadFile(KDSO_OWN_WORLD);
    const std::string exportPath = "\"path\": \"/vol/home\", \"rwHosts\"";
    text.replace(text.find(exportPath), exportPath.size(), "\"path\": \"/vol/gone\", \"rwHosts\"");
    std::ofstream(world) << text;
    const std::string log = TempPath("broken.log");
    const Outcome run = Start("demo --world '" + world + "' --log '" + log + "'");
    EXPECT_EQ(1, run.exitCode);
    const std::string backup = run.out.substr(run.out.find("== backup"));
    EXPECT_THAT(backup, HasSubstr("targethostname:nas1}\n      state 2 prepare failed error"));
    // The CIFS share after it was never reached by the preparation: it is not snapped either.
    EXPECT_THAT(backup, HasSubstr("docs,type:unc}\n      state 2 prepare failed error 60505  "
                                  "Not prepared: preparation stopped at device"));
    EXPECT_THAT(backup, Not(HasSubstr("snapshot nas1|home|")));
    EXPECT_THAT(backup, Not(HasSubstr("snapshot svmx|")));
    // The LUN prepared before the failure is snapped, and only it shows a snapshot.
    EXPECT_THAT(backup, HasSubstr("state 5 snapped  snapshot nas1|db|"));
    std::remove(world.c_str());
    std::remove(log.c_str());
}

} // namespace

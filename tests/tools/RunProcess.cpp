/*
 * Runs commands through the shell for the tests and cuts their output into parts to check. The
 * other runners end in RunShell, which waits for the command to finish and removes its stderr
 * file. Temporary paths depend only on the process id and a name, so parallel test processes stay
 * apart, but one name gives one path within a process.
 */
#include "RunProcess.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>

#ifndef KDSO_HOST_PATH
#error "KDSO_HOST_PATH must name the built kdso-host"
#endif

// A file that cannot be opened reads as an empty string.
std::string ReadFile(const std::string &path) {
    std::ifstream in(path);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string TempPath(const std::string &name) {
    const char *dir = std::getenv("TMPDIR");
    return std::string(dir && *dir ? dir : "/tmp") + "/kdso-run-" + std::to_string(getpid()) + "-" +
           name;
}

Outcome RunShell(const std::string &commandLine) {
    const std::string errFile = TempPath("stderr");
    // In a chain such as a && b the redirection binds to b alone.
    const std::string command = commandLine + " 2>'" + errFile + "'";
    Outcome run;
    std::unique_ptr<FILE, int (*)(FILE *)> pipe(popen(command.c_str(), "r"), pclose);
    if (!pipe)
        return run;
    char buffer[4096];
    std::size_t got = 0;
    while ((got = fread(buffer, 1, sizeof buffer, pipe.get())) > 0)
        run.out.append(buffer, got);
    // release() keeps the deleter from closing the stream a second time; the exit status comes
    // only from this call.
    const int status = pclose(pipe.release());
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    run.err = ReadFile(errFile);
    std::remove(errFile.c_str());
    return run;
}

// The arguments reach the shell as they are, so the caller quotes paths.
Outcome Start(const std::string &arguments) {
    return RunShell(std::string("'") + KDSO_HOST_PATH + "' " + arguments);
}

Outcome DemoOver(const std::string &name, const std::string &worldText, const std::string &extra) {
    const std::string world = TempPath(name + ".json");
    const std::string log = TempPath(name + ".log");
    // The temporary stream closes at the end of this statement, so the world is fully written
    // before the run.
    std::ofstream(world) << worldText;
    Outcome run = Start("demo --world '" + world + "' --log '" + log + "' " + extra);
    std::remove(world.c_str());
    std::remove(log.c_str());
    return run;
}

// The heading must end at a space, a newline or the end of the output: "backup" passes over "==
// backups".
std::string Block(const std::string &out, const std::string &phase) {
    const std::string heading = "\n== " + phase;
    std::size_t start = out.find(heading);
    while (start != std::string::npos && start + heading.size() < out.size() &&
           out[start + heading.size()] != ' ' && out[start + heading.size()] != '\n')
        start = out.find(heading, start + 1);
    if (start == std::string::npos) {
        // A check on a block that is not there would pass for nothing.
        ADD_FAILURE() << "no block headed \"== " << phase << "\" in the output:\n" << out;
        return std::string();
    }
    const std::size_t end = out.find("\n== ", start + 1);
    return out.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

// Replaces the first match only.
std::string Replaced(std::string text, const std::string &from, const std::string &to) {
    const std::size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos)
        text.replace(at, from.size(), to);
    return text;
}

// kdso-host and the kdso script run as processes, the way a user runs them.
#pragma once
#include <string>

struct Outcome {
    int exitCode = -1;
    std::string out; // standard output (standard error goes to err)
    std::string err;
};

std::string ReadFile(const std::string &path);
// A path in the temporary folder, unique to this test process.
std::string TempPath(const std::string &name);

// Runs the shell command line; its standard error is kept apart.
Outcome RunShell(const std::string &commandLine);
// Runs the built kdso-host with the arguments.
Outcome Start(const std::string &arguments);
// Runs the demo over a world file written from text, with its log in a temporary file.
Outcome DemoOver(const std::string &name, const std::string &worldText,
                 const std::string &extra = "");

// The block of one phase ("== backup ..." up to the next block); "" and a failure of the
// calling test when the output has no such block.
std::string Block(const std::string &out, const std::string &phase);
// The text with its first `from` replaced by `to` (the calling test fails when it is not there).
std::string Replaced(std::string text, const std::string &from, const std::string &to);

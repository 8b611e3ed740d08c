// The calls a fault sweep fails one at a time: the array and server calls of the world's log
// since a mark, each named so that a fault rule can pick it again (the nth call of its method).
#pragma once
#include <cstddef>
#include <string>
#include <vector>

namespace sweeptest {

struct CallId {
    std::string method;
    int nth = 0;
    bool serverClose = false; // the close of a management server's connection
};

// The size of the world's call log: the mark CallsSince starts from.
std::size_t LogSize();
std::vector<CallId> CallsSince(std::size_t first);

// Fails the call with the error given and a text naming the method.
void FailCall(const CallId &call, int error = 13);

// Whether the last fault rule added took effect; then no rule is left.
bool RuleFiredAndClear();

// Every finding of a sweep, one after another ("" when the sweep broke no rule).
std::string Joined(const std::vector<std::string> &findings);

// With the environment variable set, prints the sweep's headline and every finding.
void PrintFigures(const char *variable, const std::string &headline,
                  const std::vector<std::string> &findings);

} // namespace sweeptest

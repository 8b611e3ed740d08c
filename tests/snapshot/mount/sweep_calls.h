// The calls a fault sweep fails one at a time: the array and server calls a run made, each
// named so that a fault rule can pick it again in a fresh world.
#pragma once
#include <cstddef>
#include <string>
#include <vector>

namespace sweeptest {

// The nth call of method, counted from the mark it was listed from.
struct CallId {
    std::string method;
    int nth = 0;
    bool serverClose = false; // the close of a management server's connection
};

// The size of the world's call log: a mark to list the calls made after it.
std::size_t LogSize();
std::vector<CallId> CallsSince(std::size_t first);

// Whether the last fault rule added took effect; no rule is left afterwards.
bool RuleFiredAndClear();

// The call fails with error 13 and the text "Injected failure of <method>".
void FailCall(const CallId &call);

} // namespace sweeptest

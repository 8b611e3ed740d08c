/*
 * Turns the world's call log into a list of calls to fail, and plants and checks the fault rule
 * for each. A sweep takes LogSize as its mark before the work, reads CallsSince afterwards, then
 * pairs each FailCall with a RuleFiredAndClear.
 */
#include "fault_sweep_calls.h"

#include "sim/Counters.h"
#include "sim/Faults.h"
#include "sim/Find.h"
#include "sim/World.h"

#include <cstdio>
#include <cstdlib>
#include <map>

namespace sweeptest {

std::size_t LogSize() {
    sim::Lock lock(sim::WorldMutex());
    return sim::TheWorld().counters.log.size();
}

std::vector<CallId> CallsSince(std::size_t first) {
    sim::Lock lock(sim::WorldMutex());
    const std::vector<sim::CallRecord> &log = sim::TheWorld().counters.log;
    std::map<std::string, int> seen;
    std::vector<CallId> calls;
    // The count per method starts at 1 from the mark, not from the start of the log: methods A, B,
    // A give A 1, B 1, A 2.
    for (std::size_t i = first; i < log.size(); ++i)
        calls.push_back(CallId{log[i].method, ++seen[log[i].method],
                               log[i].method == "CloseConnection" &&
                                   sim::FindServer(sim::TheWorld(), log[i].array) != nullptr});
    return calls;
}

void FailCall(const CallId &call, int error) {
    sim::FailNth(call.method, call.nth, error, "Injected failure of " + call.method);
}

bool RuleFiredAndClear() {
    sim::Lock lock(sim::WorldMutex());
    std::vector<sim::FaultRule> &rules = sim::TheWorld().faults.rules;
    // Read before the clear, which discards the count; with no rule planted the answer is false.
    const bool fired = !rules.empty() && rules.back().fired > 0;
    rules.clear();
    return fired;
}

std::string Joined(const std::vector<std::string> &findings) {
    std::string text;
    for (const std::string &finding : findings)
        text += finding;
    return text;
}

void PrintFigures(const char *variable, const std::string &headline,
                  const std::vector<std::string> &findings) {
    if (std::getenv(variable))
        std::printf("%s\n%s", headline.c_str(), Joined(findings).c_str());
}

} // namespace sweeptest

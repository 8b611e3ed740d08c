// Round trips and local answers of the counters' call log.
#include "sim/Counters.h"

#include "sim/World.h"

namespace sim {

namespace {

// Counts the log records from index first onwards that have the requested local flag. An empty
// method matches any method, and a first at or past the end gives 0. Passing the log size noted
// before an action counts just the calls logged since.
int CountCalls(const std::string &method, std::size_t first, bool local) {
    Lock lock(WorldMutex());
    const std::vector<CallRecord> &log = TheWorld().counters.log;
    int count = 0;
    for (std::size_t i = first; i < log.size(); ++i)
        if (log[i].local == local && (method.empty() || log[i].method == method))
            ++count;
    return count;
}

} // namespace

int RoundTripCount(const std::string &method, std::size_t first) {
    return CountCalls(method, first, false);
}

int LocalAnswerCount(const std::string &method, std::size_t first) {
    return CountCalls(method, first, true);
}

} // namespace sim

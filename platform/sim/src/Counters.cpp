/*
 * Answers how many calls and connections the world's counters hold, scanning them under the world
 * lock so that the figures come from one state.
 */
#include "sim/Counters.h"

#include "sim/Find.h"
#include "sim/World.h"

namespace sim {

int CallCount(const std::string &method, const std::string &system) {
    Lock lock(WorldMutex());
    int count = 0;
    for (const CallRecord &call : TheWorld().counters.log)
        if (call.method == method &&
            (system.empty() || SameName(call.system, system) || SameName(call.array, system)))
            ++count;
    return count;
}

int ConnectCount(const std::string &system) {
    Lock lock(WorldMutex());
    int count = 0;
    // Several keys can match under SameName, so their counts are added up.
    for (const auto &entry : TheWorld().counters.connectsPerSystem)
        if (SameName(entry.first, system))
            count += entry.second;
    return count;
}

} // namespace sim

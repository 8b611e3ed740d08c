/*
 * Keeps the map of phase functions that registrars fill and FindDemoPhase reads.
 */
#include "DemoPhases.h"

#include <map>

namespace {

std::map<std::string, DemoPhaseRun> &Registry() {
    // Built on first use, so registrars in other files may run in any order.
    static std::map<std::string, DemoPhaseRun> phases;
    return phases;
}

} // namespace

DemoPhaseRegistrar::DemoPhaseRegistrar(const char *phase, DemoPhaseRun run) {
    Registry()[phase] = run;
}

DemoPhaseRun FindDemoPhase(const std::string &phase) {
    const auto found = Registry().find(phase);
    return found == Registry().end() ? nullptr : found->second;
}

/*
 * Keeps scripted failures for simulated calls and decides, call by call, whether one strikes. The
 * functions that add rules fill in a FaultRule and append it to the world's list under the world's
 * lock. TakeFault walks that list in the order of adding, counts the call against each rule it
 * concerns and lets at most one fire. Rules stay in the list after firing, and their counters tell
 * whether they can fire again.
 */
#include "sim/Faults.h"

#include "sim/Find.h"
#include "sim/World.h"

#include <algorithm>

namespace sim {

void AddFault(const FaultRule &rule) {
    Lock lock(WorldMutex());
    TheWorld().faults.rules.push_back(rule);
}

namespace {

void AddRule(const std::string &method, FaultWhen when, int nth, int error, const std::string &text,
             const std::string &target) {
    FaultRule rule;
    rule.method = method;
    rule.target = target;
    rule.when = when;
    rule.nth = nth;
    rule.error = error;
    rule.text = text;
    AddFault(rule);
}

bool Concerns(const FaultRule &rule, const std::string &method,
              const std::vector<std::string> &targets) {
    if (rule.method != method)
        return false;
    if (rule.target.empty())
        return true;
    return std::any_of(targets.begin(), targets.end(),
                       [&](const std::string &target) { return SameName(target, rule.target); });
}

bool Fires(const FaultRule &rule) {
    switch (rule.when) {
    case FaultWhen::Next:
        return rule.fired == 0;
    case FaultWhen::Nth:
        // TakeFault raises matched before asking, so nth counts from 1.
        return rule.matched == rule.nth;
    case FaultWhen::Every:
        return true;
    }
    return false;
}

} // namespace

void FailNext(const std::string &method, int error, const std::string &text,
              const std::string &target) {
    AddRule(method, FaultWhen::Next, 1, error, text, target);
}

void FailNth(const std::string &method, int nth, int error, const std::string &text,
             const std::string &target) {
    AddRule(method, FaultWhen::Nth, nth, error, text, target);
}

void FailEvery(const std::string &method, int error, const std::string &text,
               const std::string &target) {
    AddRule(method, FaultWhen::Every, 1, error, text, target);
}

void AbandonAt(const std::string &method, int nth) {
    FaultRule rule;
    rule.method = method;
    rule.when = FaultWhen::Nth;
    rule.nth = nth;
    rule.abandon = true;
    AddFault(rule);
}

const FaultRule *TakeFault(World &world, const std::string &method,
                           const std::vector<std::string> &targets) {
    const FaultRule *firing = nullptr;
    for (FaultRule &rule : world.faults.rules) {
        if (!Concerns(rule, method, targets))
            continue;
        ++rule.matched;
        // Counting goes on after a rule has been picked, so later Nth rules still see this call.
        // Two Next rules for one method fail the first two calls: the second rule has not fired
        // after call one and is picked at call two.
        if (!firing && Fires(rule)) {
            ++rule.fired;
            firing = &rule;
        }
    }
    if (firing && firing->abandon)
        throw Abandoned{firing->method};
    // Points into the rule list, so it holds only until a rule is added.
    return firing;
}

} // namespace sim

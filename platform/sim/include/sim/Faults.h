// Fault rules: make a chosen call of a platform method fail with a chosen error.
//
// A rule names a method ("OpenConnection", "GetAliasList", "getInstance", ...), optionally a
// target (an array, vserver, server, volume or path the call concerns, compared without
// regard to case), which of the matching calls fails (the next one, the n-th one, every one),
// and the error number and text. A call that a rule fails changes nothing in the world.
#pragma once
#include <string>
#include <vector>

namespace sim {

struct World;

enum class FaultWhen { Next, Nth, Every };

struct FaultRule {
    std::string method;
    std::string target; // empty: any target
    FaultWhen when = FaultWhen::Next;
    int nth = 1; // FaultWhen::Nth: the matching call that fails, counting from 1 when added
    int error = 0;
    std::string text;
    int matched = 0; // matching calls seen so far
    int fired = 0;   // calls failed so far
    // The process stops at this call instead: TakeFault throws Abandoned, nothing of the call
    // is done and no error path of the caller runs (a process that died part-way).
    bool abandon = false;
};

// Thrown by TakeFault for a rule with abandon set.
struct Abandoned {
    std::string method;
};

struct Faults {
    std::vector<FaultRule> rules;
};

// Adds a rule (under the world lock).
void AddFault(const FaultRule &rule);
// The three usual forms.
void FailNext(const std::string &method, int error, const std::string &text,
              const std::string &target = std::string());
void FailNth(const std::string &method, int nth, int error, const std::string &text,
             const std::string &target = std::string());
void FailEvery(const std::string &method, int error, const std::string &text,
               const std::string &target = std::string());

// The nth call of method (counting from 1 when added) never happens: the process stops there.
void AbandonAt(const std::string &method, int nth);

// Called by the stand-ins for each call: the rule that fails this call of method on any of
// targets, or null. Counts the call against every matching rule. Hold the world lock.
const FaultRule *TakeFault(World &world, const std::string &method,
                           const std::vector<std::string> &targets);

} // namespace sim

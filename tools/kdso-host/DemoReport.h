// What the run command prints: one block per phase (items, states, array calls it cost) and a
// summary table at the end.
#pragma once
#include <map>
#include <ostream>
#include <string>
#include <vector>

struct PhaseItem {
    std::string name; // what the item stands for (device, snapshot, LUN)
    int state = 0;
    int errorCode = 0;
    std::string detail;    // what the phase found or made
    std::string stateName; // the state in words when it is not a snapshot item's state
    std::string errorText; // the reason the plug-in gave
    // The earlier phase that set the code and text when this phase did not: they are shown as
    // left from it, not as this phase's.
    std::string leftFrom;
    // This phase set the item's state (it differs from the one the item had before).
    bool stateSetHere = false;
    // For a state given in words (stateName): the item was not done and owes a reason.
    bool undone = false;
    // A line about the phase itself (a step the administrator took, or why there was nothing
    // to ask), not an item: the summary does not count it.
    bool note = false;
};

// A note line of a phase block: "name", then "state <state> -  detail".
PhaseItem NoteLine(const std::string &name, const std::string &detail, int state = 0);

struct PhaseResult {
    std::string phase;
    std::string entryPoint;
    bool built = true; // false: the plug-in does not export the entry point yet
    int resultCode = -1;
    // Whether the phase called an entry point; one that called none and returned 0 had nothing
    // to ask (notCalled says why) and counts neither way.
    bool called = false;
    std::string notCalled = "no items";
    std::vector<PhaseItem> items;
    std::vector<std::string> table;        // lines a phase prints after its items (a report)
    std::map<std::string, int> arrayCalls; // method -> calls during the phase
    int connects = 0;
};

// Counts the array calls and connects made since the mark was taken.
class CallMeter {
  public:
    CallMeter();
    void Finish(PhaseResult &result) const;

  private:
    std::map<std::string, int> m_calls;
    int m_connects = 0;
};

// The host's item state in words ("snapped" for 5, "mounted" for 12).
const char *StateName(int state);

// A phase that called no entry point and returned 0: its result stands for no call.
bool NotCalled(const PhaseResult &result);

void PrintPhase(std::ostream &out, const PhaseResult &result);
void PrintSummary(std::ostream &out, const std::vector<PhaseResult> &results);

// At most a short piece of a text that may be long (a file's contents), quoted, and its size.
std::string ShortPiece(const std::string &text);

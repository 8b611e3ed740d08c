#include "DemoReport.h"

#include "DemoTable.h"
#include "ShortText.h"

#include "host/HostVocabulary.h"
#include "sim/Counters.h"
#include "sim/World.h"

CallMeter::CallMeter() {
    sim::Lock lock(sim::WorldMutex());
    // A copy, not a reference: the world's counters go on counting, and Finish needs the values
    // from this moment.
    m_calls = sim::TheWorld().counters.calls;
    m_connects = sim::TheWorld().counters.connects;
}

void CallMeter::Finish(PhaseResult &result) const {
    sim::Lock lock(sim::WorldMutex());
    const sim::Counters &now = sim::TheWorld().counters;
    for (const auto &entry : now.calls) {
        auto before = m_calls.find(entry.first);
        // A method first called after the mark counts from zero. With 3 calls at the mark and 5
        // now the result is 2; methods with no new calls are left out.
        int delta = entry.second - (before == m_calls.end() ? 0 : before->second);
        if (delta > 0)
            result.arrayCalls[entry.first] = delta;
    }
    result.connects = now.connects - m_connects;
}

const char *StateName(int state) {
    switch (state) {
    case KDSO::SNAP_STATUS_UNKNOWN:
        return "unknown";
    case KDSO::SNAP_STATUS_PREPARED:
        return "prepared";
    case KDSO::SNAP_STATUS_PREPARE_FAILED:
        return "prepare failed";
    case KDSO::SNAP_STATUS_UNPREPARED:
        return "unprepared";
    case KDSO::SNAP_STATUS_SNAPPED:
        return "snapped";
    case KDSO::SNAP_STATUS_SNAP_FAILED:
        return "snap failed";
    case KDSO::SNAP_STATUS_CLONE_UNMAPPED:
        return "clone unmapped";
    case KDSO::SNAP_STATUS_CLONE_MAPPED_TO_HOST:
        return "clone mapped to this host";
    case KDSO::SNAP_STATUS_CLONE_MAPPED_ELSEWHERE:
        return "clone mapped elsewhere";
    case KDSO::SNAP_STATUS_MAP_FAILED:
        return "mount failed";
    case KDSO::SNAP_STATUS_MAPPED:
        return "mounted";
    case KDSO::SNAP_STATUS_UNMAPPED:
        return "unmounted";
    case KDSO::SNAP_STATUS_UNMAP_FAILED:
        return "unmount failed";
    case KDSO::SNAP_STATUS_DELETED:
        return "deleted";
    case KDSO::SNAP_STATUS_DELETE_FAILED:
        return "delete failed";
    case KDSO::SNAP_STATUS_REVERTED:
        return "reverted";
    case KDSO::SNAP_STATUS_REVERT_FAILED:
        return "revert failed";
    case KDSO::SNAP_STATUS_NOT_ON_ARRAY:
        return "not on the array";
    default:
        return "(no such state)";
    }
}

PhaseItem NoteLine(const std::string &name, const std::string &detail, int state) {
    PhaseItem line;
    line.name = name;
    line.state = state;
    line.detail = detail;
    line.stateName = "-";
    line.note = true;
    return line;
}

// The items the phase reported (its note lines aside).
static std::size_t ItemCount(const PhaseResult &result) {
    std::size_t count = 0;
    for (const PhaseItem &item : result.items)
        count += item.note ? 0 : 1;
    return count;
}

static int TotalCalls(const PhaseResult &result) {
    int total = 0;
    for (const auto &entry : result.arrayCalls)
        total += entry.second;
    return total;
}

// A state in which the item was not done: it owes a code and a reason.
static bool IsFailure(int state) {
    switch (state) {
    case KDSO::SNAP_STATUS_UNKNOWN:
    case KDSO::SNAP_STATUS_PREPARE_FAILED:
    case KDSO::SNAP_STATUS_SNAP_FAILED:
    case KDSO::SNAP_STATUS_MAP_FAILED:
    case KDSO::SNAP_STATUS_UNMAP_FAILED:
    case KDSO::SNAP_STATUS_DELETE_FAILED:
    case KDSO::SNAP_STATUS_REVERT_FAILED:
        return true;
    default:
        return false;
    }
}

static void PrintItem(std::ostream &out, const PhaseItem &item) {
    // Words given by the phase replace the ones StateName has for the number.
    out << "   " << item.name << "\n      state " << item.state << " "
        << (item.stateName.empty() ? StateName(item.state) : item.stateName.c_str());
    if (!item.detail.empty())
        out << "  " << item.detail;
    out << "\n";
    // Either a code or a text is enough to count as a reason.
    const bool reason = item.errorCode != 0 || !item.errorText.empty();
    // The undone flag counts just for a state given in words; otherwise the state number itself
    // decides whether the item failed.
    const bool undone = item.stateName.empty() ? IsFailure(item.state) : item.undone;
    // Take a "snap failed" item with code 7 left from the prepare phase. It prints "error 7 left
    // from the prepare phase" without the text, and if this phase set the state, the line about
    // the missing reason follows too. If the state was there before, that line is not printed.
    const bool leftOver = reason && !item.leftFrom.empty();
    if (leftOver)
        out << "      error " << item.errorCode << " left from the " << item.leftFrom << " phase\n";
    else if (reason)
        out << "      error " << item.errorCode << ": " << item.errorText << "\n";
    // A failure this phase set owes a reason of its own: an earlier phase's is not one.
    if (undone && (!reason || (leftOver && item.stateSetHere)))
        out << "      (the plug-in gave no error code or reason)\n";
}

bool NotCalled(const PhaseResult &result) {
    // The code must be 0 as well: a phase that called nothing but returned an error shows that
    // code, and the initial -1 does not count as not called.
    return result.built && !result.called && result.resultCode == 0;
}

void PrintPhase(std::ostream &out, const PhaseResult &result) {
    // A phase the plug-in does not export yet has no block; PrintSummary names it at the end.
    if (!result.built)
        return;
    out << "\n== " << result.phase << " (" << result.entryPoint << ")\n";
    for (const PhaseItem &item : result.items)
        PrintItem(out, item);
    // Blank lines between tables are printed without the indent, so they carry no trailing spaces.
    for (const std::string &line : result.table)
        out << (line.empty() ? "" : "   ") << line << "\n";
    if (NotCalled(result))
        out << "   not called: " << result.notCalled;
    else
        out << "   result " << result.resultCode;
    out << "; array calls " << TotalCalls(result) << ", connects " << result.connects;
    if (!result.arrayCalls.empty()) {
        out << " (";
        // Empty before the first entry and a comma after it. The map is sorted, so the methods
        // come in name order, as in " (a 1, b 2)".
        const char *separator = "";
        for (const auto &entry : result.arrayCalls) {
            out << separator << entry.first << " " << entry.second;
            separator = ", ";
        }
        out << ")";
    }
    out << "\n";
}

void PrintSummary(std::ostream &out, const std::vector<PhaseResult> &results) {
    out << "\n== summary\n";
    DemoTable table({1, 2, 3, 4});
    table.Add({"phase", "result", "items", "calls", "connects"});
    std::string notBuilt;
    for (const PhaseResult &result : results) {
        if (!result.built) {
            notBuilt += (notBuilt.empty() ? "" : ", ") + result.phase;
            continue;
        }
        table.Add({result.phase,
                   NotCalled(result) ? "not called" : std::to_string(result.resultCode),
                   std::to_string(ItemCount(result)), std::to_string(TotalCalls(result)),
                   std::to_string(result.connects)});
    }
    for (const std::string &line : table.Lines())
        out << "   " << line << "\n";
    if (!notBuilt.empty())
        out << "   not built yet: " << notBuilt << "\n";
}

std::string ShortPiece(const std::string &text) {
    // The size is that of the whole text, so two long texts with the same beginning can still be
    // told apart when their lengths differ.
    return "\"" + ShortText(text, 40) + "\" (" + std::to_string(text.size()) + " bytes)";
}

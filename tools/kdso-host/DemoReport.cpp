#include "DemoReport.h"

#include "host/HostVocabulary.h"
#include "sim/Counters.h"
#include "sim/World.h"

#include <iomanip>

CallMeter::CallMeter() {
    sim::Lock lock(sim::WorldMutex());
    m_calls = sim::TheWorld().counters.calls;
    m_connects = sim::TheWorld().counters.connects;
}

void CallMeter::Finish(PhaseResult &result) const {
    sim::Lock lock(sim::WorldMutex());
    const sim::Counters &now = sim::TheWorld().counters;
    for (const auto &entry : now.calls) {
        auto before = m_calls.find(entry.first);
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

static int TotalCalls(const PhaseResult &result) {
    int total = 0;
    for (const auto &entry : result.arrayCalls)
        total += entry.second;
    return total;
}

void PrintPhase(std::ostream &out, const PhaseResult &result) {
    if (!result.built)
        return;
    out << "\n== " << result.phase << " (" << result.entryPoint << ")\n";
    for (const PhaseItem &item : result.items) {
        out << "   " << item.name << "\n      state " << item.state << " "
            << (item.stateName.empty() ? StateName(item.state) : item.stateName.c_str());
        if (item.errorCode)
            out << " error " << item.errorCode;
        if (!item.detail.empty())
            out << "  " << item.detail;
        out << "\n";
    }
    for (const std::string &line : result.table)
        out << "   " << line << "\n";
    out << "   result " << result.resultCode << "; array calls " << TotalCalls(result)
        << ", connects " << result.connects;
    if (!result.arrayCalls.empty()) {
        out << " (";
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
    out << "   " << std::left << std::setw(16) << "phase" << std::setw(8) << "result"
        << std::setw(8) << "items" << std::setw(8) << "calls"
        << "connects\n";
    std::string notBuilt;
    for (const PhaseResult &result : results) {
        if (!result.built) {
            notBuilt += (notBuilt.empty() ? "" : ", ") + result.phase;
            continue;
        }
        out << "   " << std::left << std::setw(16) << result.phase << std::setw(8)
            << result.resultCode << std::setw(8) << result.items.size() << std::setw(8)
            << TotalCalls(result) << result.connects << "\n";
    }
    if (!notBuilt.empty())
        out << "   not built yet: " << notBuilt << "\n";
}

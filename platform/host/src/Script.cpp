/*
 * Decides how each host operation answers, and counts how often it was called. Next takes a queued
 * answer first, then the standing one from Always, and otherwise tells the caller to answer as the
 * host would. One mutex guards the queues, standing answers and counts, so concurrent callers
 * never receive the same queued entry.
 */
#include "hostsim/Script.h"

#include <utility>

namespace hostsim {

Answer Answer::TooSmall(long needed) {
    Answer a;
    a.kind = kTooSmall;
    a.size = needed;
    return a;
}

Answer Answer::Fail(int result) {
    Answer a;
    a.kind = kFail;
    a.result = result;
    return a;
}

Answer Answer::Text(std::string text) {
    Answer a;
    a.kind = kText;
    a.text = std::move(text);
    return a;
}

void ScriptBook::Push(Op op, const Answer &answer, int times) {
    std::lock_guard<std::mutex> lock(m_mutex);
    for (int i = 0; i < times; ++i)
        m_queued[op].push_back(answer);
}

void ScriptBook::Always(Op op, const Answer &answer) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_always[op] = answer;
}

// Drops queued and standing answers but keeps the call count, which ResetCalls clears.
void ScriptBook::Clear(Op op) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_queued.erase(op);
    m_always.erase(op);
}

int ScriptBook::Calls(Op op) const {
    std::lock_guard<std::mutex> lock(m_mutex);
    auto it = m_calls.find(op);
    return it == m_calls.end() ? 0 : it->second;
}

void ScriptBook::ResetCalls() {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_calls.clear();
}

Answer ScriptBook::Next(Op op) {
    std::lock_guard<std::mutex> lock(m_mutex);
    ++m_calls[op];
    auto queued = m_queued.find(op);
    if (queued != m_queued.end() && !queued->second.empty()) {
        Answer answer = queued->second.front();
        queued->second.pop_front();
        return answer;
    }
    auto always = m_always.find(op);
    return always == m_always.end() ? Answer::AsHost() : always->second;
}

} // namespace hostsim

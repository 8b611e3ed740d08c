#include "hostsim/VolSnapArrayInfoRecorder.h"

#include "hostsim/ArrayManagement.h"

namespace hostsim {

std::vector<std::string> VolSnapArrayInfoRecorder::AliasLists() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_aliasLists;
}

int VolSnapArrayInfoRecorder::SetArrayAliases(const char *aliases) {
    const Answer answer = m_script.Next(Op::SetArrayAliases);
    const std::string text = aliases ? aliases : "";
    RecordReceivedText(text);
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_aliasLists.push_back(text);
    }
    return answer.kind == Answer::kFail ? answer.result : 0;
}

} // namespace hostsim

/*
 * Plays the host's side of three kinds of prune request: text getters answer from stored values,
 * and log lines and statuses are kept on the request. Each text getter goes through AnswerText,
 * which takes the next scripted answer for Op::PruneGetText before it considers the stored value.
 * The getters of a request share that one script entry, so a queued answer goes to whichever
 * getter is called next. Log formats a message before storing it, and CountLogs compares against
 * that formatted text.
 */
#include "hostsim/PruneRequests.h"

#include "TextAnswer.h"
#include "hostsim/ArrayManagement.h"

#include <cstdarg>
#include <cstdio>
#include <vector>

namespace hostsim {

namespace {

std::string Format(const char *format, va_list args) {
    if (!format)
        return std::string();
    va_list copy;
    // vsnprintf consumes the list it is given, so the measuring pass runs on a copy and args is
    // still unread for the second pass.
    va_copy(copy, args);
    const int needed = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    if (needed <= 0)
        return std::string();
    // The measured length leaves out the terminating NUL, hence the extra byte: "%d" with 42
    // measures 2 and needs 3.
    std::vector<char> text(static_cast<std::size_t>(needed) + 1);
    std::vsnprintf(text.data(), text.size(), format, args);
    return text.data();
}

} // namespace

void PruneRecord::SetServer(const std::string &serverName) {
    // An unknown server leaves an empty text rather than no text, so GetHostInfo then succeeds
    // with "" instead of returning 1.
    values.hostInfo = ArrayInfoByName(serverName).value_or(std::string());
}

// Matches the whole formatted text exactly; level and tag play no part.
int PruneRecord::CountLogs(const std::string &text) const {
    int count = 0;
    for (const PruneLog &line : m_logs)
        count += line.text == text ? 1 : 0;
    return count;
}

// Returns 0 when the text was copied, 1 when there is no text or no size pointer, and 2 when the
// buffer is too small, with the size needed in *size. A scripted failure returns its own result
// and is checked first, so it works even with a null size.
int PruneRecord::AnswerText(const std::optional<std::string> &value, char *buffer,
                            std::uint32_t *size) {
    const hostsim::Answer answer = m_script.Next(Op::PruneGetText);
    if (answer.kind == hostsim::Answer::kFail)
        return answer.result;
    if (!size)
        return 1;
    std::optional<std::string> text = answer.kind == hostsim::Answer::kText ? answer.text : value;
    if (answer.kind == hostsim::Answer::kTooSmall) {
        *size = static_cast<std::uint32_t>(answer.size);
        return 2;
    }
    if (!text)
        return 1;
    // Sizes count the NUL: "abc" with *size 3 sets *size to 4 and returns 2, and a second call
    // with 4 bytes succeeds. A null buffer takes the same path, so it serves to ask for the size.
    if (!detail::CopyIfFits(*text, buffer, static_cast<long>(*size))) {
        *size = static_cast<std::uint32_t>(text->size() + 1);
        return 2;
    }
    return 0;
}

void PruneRecord::Log(int level, const char *tag, const char *format, va_list args) {
    PruneLog line{level, tag ? tag : "", Format(format, args)};
    RecordReceivedText(line.text);
    m_logs.push_back(line);
}

// Gives the three request classes identical bodies for the calls they share. LogMessage hands its
// arguments on as a va_list, which Log uses up, so va_end follows in the function that called
// va_start.
#define KDSO_PRUNE_LOG_AND_STATUS(Class)                                                           \
    void Class::SetStatus(int status) {                                                            \
        PushStatus(status);                                                                        \
    }                                                                                              \
    void Class::LogMessage(int level, const char *tag, const char *format, ...) {                  \
        va_list args;                                                                              \
        va_start(args, format);                                                                    \
        Log(level, tag, format, args);                                                             \
        va_end(args);                                                                              \
    }                                                                                              \
    bool Class::GetDeleteSecondaryVolumes() {                                                      \
        return DeleteSecondary();                                                                  \
    }                                                                                              \
    int Class::GetHostInfo(char *buffer, std::uint32_t *size) {                                    \
        return AnswerText(values.hostInfo, buffer, size);                                          \
    }                                                                                              \
    int Class::GetStorageServiceId(char *buffer, std::uint32_t *size) {                            \
        return AnswerText(values.storageServiceId, buffer, size);                                  \
    }                                                                                              \
    int Class::GetStorageServiceName(char *buffer, std::uint32_t *size) {                          \
        return AnswerText(values.storageServiceName, buffer, size);                                \
    }

KDSO_PRUNE_LOG_AND_STATUS(DataSetPruneRequest)
KDSO_PRUNE_LOG_AND_STATUS(DataSetMemberPruneRequest)
KDSO_PRUNE_LOG_AND_STATUS(StorageServicePruneRequest)
#undef KDSO_PRUNE_LOG_AND_STATUS

int DataSetPruneRequest::GetDatasetId(char *buffer, std::uint32_t *size) {
    return AnswerText(values.datasetId, buffer, size);
}
int DataSetPruneRequest::GetDatasetName(char *buffer, std::uint32_t *size) {
    return AnswerText(values.datasetName, buffer, size);
}
int DataSetMemberPruneRequest::GetDatasetMemberId(char *buffer, std::uint32_t *size) {
    return AnswerText(values.memberId, buffer, size);
}
int DataSetMemberPruneRequest::GetDatasetMemberName(char *buffer, std::uint32_t *size) {
    return AnswerText(values.memberName, buffer, size);
}
int DataSetMemberPruneRequest::GetDatasetId(char *buffer, std::uint32_t *size) {
    return AnswerText(values.datasetId, buffer, size);
}
int DataSetMemberPruneRequest::GetDatasetName(char *buffer, std::uint32_t *size) {
    return AnswerText(values.datasetName, buffer, size);
}
int StorageServicePruneRequest::GetStorageServiceNodeId(char *buffer, std::uint32_t *size) {
    return AnswerText(values.nodeId, buffer, size);
}

} // namespace hostsim

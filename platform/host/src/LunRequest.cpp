/*
 * Plays a LUN request towards a plug-in: getters answer from stored request data and setters write
 * what is reported into that data. The interface operations first ask the script for an answer,
 * which can make many of them fail or replace a stored text. A mutex guards the data; reads work
 * on a copy from Data() and changes go through Update(), so the mutex is not held while a caller's
 * buffer is filled.
 */
#include "hostsim/LunRequest.h"

#include "TextAnswer.h"
#include "hostsim/ArrayManagement.h"

#include <utility>

namespace hostsim {

namespace {

std::string TextOrEmpty(const char *text) {
    return text ? std::string(text) : std::string();
}

} // namespace

LunRequest::LunRequest(LunRequestData data) : m_data(std::move(data)) {}

LunRequestData LunRequest::Data() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_data;
}

// The edit runs with the mutex held, so it must not call Data(), Update() or a getter of the same
// object: std::mutex is not recursive and the thread would block itself.
void LunRequest::Update(const std::function<void(LunRequestData &)> &edit) {
    std::lock_guard<std::mutex> lock(m_mutex);
    edit(m_data);
}

std::optional<int> LunRequest::Status() const {
    return Data().status;
}

int LunRequest::ErrorCode() const {
    // One snapshot serves both the empty check and the read, so another thread cannot change the
    // list in between. The last error reported wins, and 0 means none.
    const LunRequestData data = Data();
    return data.errors.empty() ? 0 : data.errors.back().code;
}

std::string LunRequest::ErrorText() const {
    const LunRequestData data = Data();
    return data.errors.empty() ? std::string() : data.errors.back().text;
}

// The member pointer picks the field, so the text getters share this one path and differ only in
// operation and field.
int LunRequest::AnswerText(Op op, std::string LunRequestData::*field, char *buffer,
                           std::int16_t *size) {
    const Answer answer = m_script.Next(op);
    return detail::AnswerItemText(answer, Data().*field, buffer, size);
}

template <typename T> int LunRequest::AnswerValue(Op op, T LunRequestData::*field, T *out) {
    const Answer answer = m_script.Next(op);
    if (answer.kind == Answer::kFail)
        return answer.result;
    // A null out pointer is accepted and still counts as success. Answers other than a failure do
    // not alter the value, which comes from the stored data.
    if (out)
        *out = Data().*field;
    return 0;
}

// ---- state and reporting

void LunRequest::SetStatus(int state) {
    // The answer is dropped, since a void method has no way to report a failure.
    m_script.Next(Op::SetStatus);
    Update([&](LunRequestData &d) {
        d.status = state;
        // The status holds the latest state and the history keeps all of them, repeats included:
        // 1, 2, 2 leaves status 2 and history 1, 2, 2.
        d.statusHistory.push_back(state);
    });
}

KDUint64 LunRequest::GetJobId() {
    m_script.Next(Op::GetJobId);
    return Data().jobId;
}

void LunRequest::SetErrorCode(int code, const char *text) {
    m_script.Next(Op::SetErrorCode);
    // Done before Update, so the world's lock and this object's mutex are not held together.
    RecordReceivedText(TextOrEmpty(text));
    Update([&](LunRequestData &d) {
        // The flag keeps whether a text was given at all, because null and an empty text are
        // stored alike.
        d.errors.push_back(ErrorSet{code, text != nullptr, TextOrEmpty(text)});
    });
}

// ---- texts

int LunRequest::GetArrayName(char *buffer, std::int16_t *size) {
    return AnswerText(Op::GetArrayName, &LunRequestData::arrayName, buffer, size);
}

int LunRequest::GetPhysicalFilerName(char *buffer, std::int16_t *size) {
    return AnswerText(Op::GetPhysicalFilerName, &LunRequestData::physicalFilerName, buffer, size);
}

int LunRequest::GetVserver(char *buffer, std::int16_t *size) {
    return AnswerText(Op::GetVserver, &LunRequestData::vserver, buffer, size);
}

int LunRequest::GetAlternateCredentialFlag(std::int16_t *flag) {
    return AnswerValue(Op::GetAlternateCredentialFlag, &LunRequestData::alternateCredentialFlag,
                       flag);
}

int LunRequest::GetUserName(char *buffer, std::int16_t *size) {
    return AnswerText(Op::GetUserName, &LunRequestData::userName, buffer, size);
}

int LunRequest::GetPassword(char *buffer, std::int16_t *size) {
    return AnswerText(Op::GetPassword, &LunRequestData::password, buffer, size);
}

int LunRequest::GetAlternateUserName(char *buffer, std::int16_t *size) {
    return AnswerText(Op::GetAlternateUserName, &LunRequestData::alternateUserName, buffer, size);
}

int LunRequest::GetAlternatePassword(char *buffer, std::int16_t *size) {
    return AnswerText(Op::GetAlternatePassword, &LunRequestData::alternatePassword, buffer, size);
}

int LunRequest::GetLunName(char *buffer, std::int16_t *size) {
    return AnswerText(Op::GetLunName, &LunRequestData::lunName, buffer, size);
}

int LunRequest::GetVolumeName(char *buffer, std::int16_t *size) {
    return AnswerText(Op::GetVolumeName, &LunRequestData::volumeName, buffer, size);
}

int LunRequest::GetAggregateName(char *buffer, std::int16_t *size) {
    return AnswerText(Op::GetAggregateName, &LunRequestData::aggregateName, buffer, size);
}

int LunRequest::GetLunSize(KDUint64 *size) {
    return AnswerValue(Op::GetLunSize, &LunRequestData::lunSize, size);
}

int LunRequest::GetOSType(char *buffer, std::int16_t *size) {
    return AnswerText(Op::GetOSType, &LunRequestData::osType, buffer, size);
}

int LunRequest::GetMapInfo(char *buffer, std::int16_t *size) {
    return AnswerText(Op::GetMapInfo, &LunRequestData::mapInfo, buffer, size);
}

// ---- what the plug-in reports

int LunRequest::SetLunPath(const char *path) {
    m_script.Next(Op::SetLunPath);
    // A null path is stored as empty and replaces an earlier one; a scripted failure has no effect
    // here.
    Update([&](LunRequestData &d) { d.lunPath = TextOrEmpty(path); });
    return 0;
}

int LunRequest::SetVolumePath(const char *path) {
    const Answer answer = m_script.Next(Op::SetVolumePath);
    if (answer.kind == Answer::kFail)
        return answer.result;
    int taken = 0;
    // The prepared answer is read and the path stored under one lock. With volumePathAnswer at 5,
    // the call returns 5 and the earlier path stays.
    Update([&](LunRequestData &d) {
        taken = d.volumePathAnswer;
        if (taken == 0)
            d.volumePath = TextOrEmpty(path);
    });
    return taken;
}

int LunRequest::GetVolumeFlags(KDUint64 *flags) {
    return AnswerValue(Op::GetVolumeFlags, &LunRequestData::volumeFlags, flags);
}

int LunRequest::SetVolumeFlags(KDUint64 flags) {
    m_script.Next(Op::SetVolumeFlags);
    Update([&](LunRequestData &d) {
        // Replaces the value GetVolumeFlags reads from, while volumeFlagsSet keeps each value that
        // was set, in order.
        d.volumeFlags = flags;
        d.volumeFlagsSet.push_back(flags);
    });
    return 0;
}

int LunRequest::GetLunPathToResolve(std::string &path) {
    const Answer answer = m_script.Next(Op::GetLunPathToResolve);
    if (answer.kind == Answer::kFail)
        return answer.result;
    // A scripted text takes the place of the stored path. On a failure the caller's string is left
    // untouched.
    path = answer.kind == Answer::kText ? answer.text : Data().pathToResolve;
    return 0;
}

int LunRequest::SetIGroups(std::vector<KDSO::IGroupInfo> &groups, int *endPointId) {
    m_script.Next(Op::SetIGroups);
    Update([&](LunRequestData &d) {
        d.igroups = groups;
        // The pointer is assigned without being dereferenced, so null is accepted.
        d.endPointId = endPointId;
    });
    return 0;
}

} // namespace hostsim

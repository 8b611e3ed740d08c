// The utility object's job id, settings and array-management look-ups. Its device and
// initiator operations are in OSUtilDevices.cpp.
#include "OSUtilState.h"
#include "TextAnswer.h"
#include "hostsim/ArrayManagement.h"

#include <algorithm>
#include <cstring>

namespace hostsim {

using detail::AnswerSizedText;

// Delegates to the constructor below, which counts the handle, and only then fills in the job id
// of the new state.
OSUtil::OSUtil(KDUint64 jobId) : OSUtil(std::make_shared<State>()) {
    m_state->jobId = jobId;
}

// Handles built on the same State share its job id, script and count; the destructor lowers the
// count again.
OSUtil::OSUtil(std::shared_ptr<State> state) : m_state(std::move(state)) {
    ++m_state->liveHandles;
}

OSUtil::~OSUtil() {
    --m_state->liveHandles;
}

void OSUtil::SetJobId(KDUint64 jobId) {
    // The change is seen through all handles that share this state.
    m_state->jobId = jobId;
}

ScriptBook &OSUtil::Script() {
    return m_state->script;
}

// The caller owns the returned object and has to delete it.
OSUtil *OSUtil::NewSharedHandle() const {
    return new OSUtil(m_state);
}

int OSUtil::LiveHandles() const {
    return m_state->liveHandles;
}

Answer OSUtil::Next(Op op) {
    return m_state->script.Next(op);
}

KDUint64 OSUtil::getJobId() {
    // The answer is ignored; the job id comes from the shared state.
    Next(Op::getJobId);
    return m_state->jobId;
}

bool OSUtil::getAdditionalSetting(int /*kind*/, const char *key, char *buffer, int size) {
    const Answer answer = Next(Op::getAdditionalSetting);
    if (answer.kind == Answer::kFail || !key)
        return false;
    // A scripted text takes precedence over the world's setting.
    const std::optional<std::string> value =
        answer.kind == Answer::kText ? answer.text : AdditionalSetting(key);
    if (!value)
        return false;
    // Without a usable buffer the call only tells whether the setting exists.
    if (buffer && size > 0) {
        // A long value is cut, not refused: "abcdef" with size 4 gives "abc" plus the NUL, and the
        // result is still true.
        const std::size_t length = std::min(value->size(), static_cast<std::size_t>(size) - 1);
        std::memcpy(buffer, value->data(), length);
        buffer[length] = '\0';
    }
    return true;
}

std::int16_t OSUtil::getArrayInfoByName(const char *name, char *buffer, std::int16_t *size) {
    const Answer answer = Next(Op::getArrayInfoByName);
    // A null name must not reach ArrayInfoByName, whose std::string parameter cannot be built from
    // null.
    return AnswerSizedText(answer, name ? ArrayInfoByName(name) : std::nullopt, buffer, size);
}

std::int16_t OSUtil::getArrayInfoByControlHostId(int controlHostId, char *buffer,
                                                 std::int16_t *size) {
    const Answer answer = Next(Op::getArrayInfoByControlHostId);
    return AnswerSizedText(answer, ArrayInfoByControlHostId(controlHostId), buffer, size);
}

std::int16_t OSUtil::getAssociatedArrayInfo(int controlHostId, int flags, char *buffer,
                                            std::int16_t *size) {
    const Answer answer = Next(Op::getAssociatedArrayInfo);
    // Other flag values yield no text, even when the array has an associated cluster.
    const detail::HostText text =
        flags == kAssociatedClusterFlags ? AssociatedClusterInfo(controlHostId) : std::nullopt;
    return AnswerSizedText(answer, text, buffer, size);
}

std::int16_t OSUtil::getArrayList(const char *vendor, char separator, int size, char *buffer) {
    const Answer answer = Next(Op::getArrayList);
    // A vendor without arrays gives an empty but present text; only a null vendor counts as
    // absent.
    const detail::HostText text =
        vendor ? detail::HostText(ArrayList(vendor, separator)) : std::nullopt;
    return detail::AnswerSizeResult(answer, text, buffer, size);
}

int OSUtil::getFilerConfig(int controlHostId, int /*reserved*/, const char *name, int *value) {
    const Answer answer = Next(Op::getFilerConfig);
    if (answer.kind == Answer::kFail)
        return answer.result;
    const std::optional<int> found = name ? FilerConfig(controlHostId, name) : std::nullopt;
    // The result 1 covers a null name, an unknown array, an unknown setting and a null value
    // pointer alike.
    if (!found || !value)
        return 1;
    *value = *found;
    return 0;
}

int OSUtil::getFilerConfigString(int controlHostId, int /*reserved*/, const char *name,
                                 char *buffer, int size) {
    const Answer answer = Next(Op::getFilerConfigString);
    if (answer.kind == Answer::kFail)
        return answer.result;
    const std::optional<std::string> found =
        name ? FilerConfigString(controlHostId, name) : std::nullopt;
    if (!found)
        return 1;
    // The result 2 tells a value that could not be copied into the buffer from a missing one,
    // which gives 1.
    return detail::CopyIfFits(*found, buffer, size) ? 0 : 2;
}

int OSUtil::setFilerConfig(int controlHostId, int /*reserved*/, const char *name, int value,
                           int /*kind*/) {
    const Answer answer = Next(Op::setFilerConfig);
    if (answer.kind == Answer::kFail)
        return answer.result;
    // Both conditions must hold for 0. An unknown array gives 1, while a setting name not seen
    // before is simply added.
    return name && SetFilerConfig(controlHostId, name, value) ? 0 : 1;
}

} // namespace hostsim

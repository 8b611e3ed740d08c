#include "TextAnswer.h"

#include <cstring>
#include <limits>

namespace hostsim {
namespace detail {

namespace {

constexpr long kMax16 = std::numeric_limits<std::int16_t>::max();

// The text this call hands out: the scripted one, the host's own, or none.
const std::string *ChosenText(const Answer &answer, const HostText &text) {
    if (answer.kind == Answer::kText)
        return &answer.text;
    return text ? &*text : nullptr;
}

long Needed(const std::string &text) {
    return static_cast<long>(text.size()) + 1;
}

} // namespace

bool CopyIfFits(const std::string &text, char *buffer, long size) {
    if (!buffer || size < Needed(text))
        return false;
    std::memcpy(buffer, text.c_str(), text.size() + 1);
    return true;
}

// A text answered into a buffer whose size goes back through *size: 0 done, tooSmall with
// the size needed written back, none when there is no text (or its size does not fit).
template <typename Size>
int AnswerWithSize(const Answer &answer, const HostText &text, char *buffer, Size *size,
                   long largest, int tooSmall, int none) {
    if (answer.kind == Answer::kFail)
        return answer.result;
    if (!size)
        return none;
    if (answer.kind == Answer::kTooSmall) {
        *size = static_cast<Size>(answer.size);
        return tooSmall;
    }
    const std::string *chosen = ChosenText(answer, text);
    if (!chosen || Needed(*chosen) > largest)
        return none;
    if (CopyIfFits(*chosen, buffer, static_cast<long>(*size)))
        return 0;
    *size = static_cast<Size>(Needed(*chosen));
    return tooSmall;
}

int AnswerItemText(const Answer &answer, const HostText &text, char *buffer, std::int16_t *size) {
    return AnswerWithSize(answer, text, buffer, size, kMax16, 2, 1);
}

std::int16_t AnswerSizedText(const Answer &answer, const HostText &text, char *buffer,
                             std::int16_t *size) {
    return static_cast<std::int16_t>(AnswerWithSize(answer, text, buffer, size, kMax16, 1, -1));
}

std::int16_t AnswerSizedText32(const Answer &answer, const HostText &text, char *buffer,
                               std::uint32_t *size) {
    return static_cast<std::int16_t>(
        AnswerWithSize(answer, text, buffer, size, std::numeric_limits<long>::max(), 1, -1));
}

std::int16_t AnswerSizeResult(const Answer &answer, const HostText &text, char *buffer, int size) {
    if (answer.kind == Answer::kFail)
        return static_cast<std::int16_t>(answer.result);
    if (answer.kind == Answer::kTooSmall)
        return static_cast<std::int16_t>(answer.size);
    const std::string *chosen = ChosenText(answer, text);
    if (!chosen || Needed(*chosen) > kMax16)
        return -1;
    if (CopyIfFits(*chosen, buffer, size))
        return 0;
    return static_cast<std::int16_t>(Needed(*chosen));
}

} // namespace detail
} // namespace hostsim

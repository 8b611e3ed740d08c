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

int AnswerItemText(const Answer &answer, const HostText &text, char *buffer, std::int16_t *size) {
    if (answer.kind == Answer::kFail)
        return answer.result;
    if (!size)
        return 1;
    if (answer.kind == Answer::kTooSmall) {
        *size = static_cast<std::int16_t>(answer.size);
        return 2;
    }
    const std::string *chosen = ChosenText(answer, text);
    if (!chosen || Needed(*chosen) > kMax16)
        return 1;
    if (CopyIfFits(*chosen, buffer, *size))
        return 0;
    *size = static_cast<std::int16_t>(Needed(*chosen));
    return 2;
}

std::int16_t AnswerSizedText(const Answer &answer, const HostText &text, char *buffer,
                             std::int16_t *size) {
    if (answer.kind == Answer::kFail)
        return static_cast<std::int16_t>(answer.result);
    if (!size)
        return -1;
    if (answer.kind == Answer::kTooSmall) {
        *size = static_cast<std::int16_t>(answer.size);
        return 1;
    }
    const std::string *chosen = ChosenText(answer, text);
    if (!chosen || Needed(*chosen) > kMax16)
        return -1;
    if (CopyIfFits(*chosen, buffer, *size))
        return 0;
    *size = static_cast<std::int16_t>(Needed(*chosen));
    return 1;
}

std::int16_t AnswerSizedText32(const Answer &answer, const HostText &text, char *buffer,
                               std::uint32_t *size) {
    if (answer.kind == Answer::kFail)
        return static_cast<std::int16_t>(answer.result);
    if (!size)
        return -1;
    if (answer.kind == Answer::kTooSmall) {
        *size = static_cast<std::uint32_t>(answer.size);
        return 1;
    }
    const std::string *chosen = ChosenText(answer, text);
    if (!chosen)
        return -1;
    if (CopyIfFits(*chosen, buffer, static_cast<long>(*size)))
        return 0;
    *size = static_cast<std::uint32_t>(Needed(*chosen));
    return 1;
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

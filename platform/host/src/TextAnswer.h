// How the host objects hand a text to a caller buffer, in each of the host's size
// conventions. A text needs its length plus one byte for the NUL. A text whose size cannot
// be written in the convention's size type is refused like a missing one.
#pragma once
#include "hostsim/Script.h"

#include <cstdint>
#include <optional>
#include <string>

namespace hostsim {
namespace detail {

// The host's own text, or nothing when it has none to give.
typedef std::optional<std::string> HostText;

// SnapInfo text getters: 0 done; 2 too small with the size needed in *size; 1 no text.
int AnswerItemText(const Answer &answer, const HostText &text, char *buffer, std::int16_t *size);

// 16-bit result with the size needed written back: 0 done; 1 too small; -1 no text.
std::int16_t AnswerSizedText(const Answer &answer, const HostText &text, char *buffer,
                             std::int16_t *size);

// The same over a 32-bit size (SnapInfo::GetArrayInfoByName).
std::int16_t AnswerSizedText32(const Answer &answer, const HostText &text, char *buffer,
                               std::uint32_t *size);

// 16-bit result that is itself the size needed when positive (getArrayList,
// getDeviceList): 0 done; > 0 too small; -1 no text.
std::int16_t AnswerSizeResult(const Answer &answer, const HostText &text, char *buffer, int size);

// Copies text into a caller buffer of size bytes when it fits; false otherwise.
bool CopyIfFits(const std::string &text, char *buffer, long size);

} // namespace detail
} // namespace hostsim

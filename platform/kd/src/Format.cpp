/*
 * Formats into a stack buffer first and repeats the work on the heap only when the text exceeds
 * 511 characters.
 */
#include "Format.h"

#include <cstdio>
#include <vector>

namespace kd {

std::string VFormat(const char *format, va_list args) {
    if (!format)
        return std::string();
    char small[512];
    va_list measure;
    // vsnprintf leaves its va_list indeterminate, so each pass works on its own copy.
    va_copy(measure, args);
    const int length = std::vsnprintf(small, sizeof small, format, measure);
    va_end(measure);
    if (length < 0)
        return std::string();
    if (static_cast<std::size_t>(length) < sizeof small)
        return std::string(small, static_cast<std::size_t>(length));
    std::vector<char> large(static_cast<std::size_t>(length) + 1);
    va_list again;
    va_copy(again, args);
    std::vsnprintf(large.data(), large.size(), format, again);
    va_end(again);
    return std::string(large.data(), static_cast<std::size_t>(length));
}

} // namespace kd

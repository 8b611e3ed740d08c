// printf-style formatting into a string of any length.
#pragma once
#include <cstdarg>
#include <string>

namespace kd {

// Formats like vsnprintf, without a length limit; a null format gives the empty text.
std::string VFormat(const char *format, va_list args);

} // namespace kd

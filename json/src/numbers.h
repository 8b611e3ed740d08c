// Conversions between numbers and text, independent of the global C and C++ locales.
#pragma once

#include <cstddef>

#include "json/kdjson_model.h"

namespace kdjson::detail {

// Reads a number at [begin, end) exactly as the classic-locale floating-point extraction
// of a stream does: an optional sign, digits with an optional decimal point, an optional
// exponent. `consumed` is set to the bytes that extraction takes, also when it fails.
// Fails on a malformed number and on one beyond the range of Number.
bool read_number(const char *begin, const char *end, std::size_t &consumed, Number &out);

// Reads the four characters of a \u escape as the classic-locale hexadecimal extraction
// of an int does (leading blanks, a sign and a 0x prefix included); false when that
// extraction fails. `byte` is the low eight bits of the number.
bool read_hex4(const char *four, unsigned char &byte);

// Appends `x` as printf "%.<precision>Lg" writes it in the C locale (a negative
// precision means 6). `precision` must not exceed max_fast_precision.
constexpr int max_fast_precision = 40;
void append_number(String &out, Number x, int precision);

// The same, written at `out`, which has room for max_number_length bytes; returns the end.
constexpr std::size_t max_number_length = 128;
char *format_number(char *out, Number x, int precision);

} // namespace kdjson::detail

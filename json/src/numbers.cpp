#include "numbers.h"

#include <charconv>
#include <clocale>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <locale.h>
#include <locale>
#include <sstream>
#include <string>

namespace kdjson::detail {
namespace {

// Powers of ten that a long double holds exactly (5^27 needs 63 bits).
constexpr int max_exact_power = 27;
constexpr Number powers_of_ten[max_exact_power + 1] = {
    1e0L,  1e1L,  1e2L,  1e3L,  1e4L,  1e5L,  1e6L,  1e7L,  1e8L,  1e9L,
    1e10L, 1e11L, 1e12L, 1e13L, 1e14L, 1e15L, 1e16L, 1e17L, 1e18L, 1e19L,
    1e20L, 1e21L, 1e22L, 1e23L, 1e24L, 1e25L, 1e26L, 1e27L};

// At most this many significant digits are gathered into a 64-bit integer.
constexpr int max_gathered_digits = 19;

locale_t c_numeric_locale() {
    static const locale_t loc = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    return loc;
}

inline bool is_digit(char c) {
    return c >= '0' && c <= '9';
}

inline int hex_digit(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Whether `magnitude` (not negative) is an integer below `limit` and below 2^63; `n`
// is then that integer. Avoids the conversion to an integer type, which costs two
// rounding-mode switches on x87.
bool integer_below(Number magnitude, Number limit, std::uint64_t &n) {
    constexpr Number two_63 = 0x1p63L;
    if (!(magnitude < limit && magnitude < two_63)) // false for infinities and NaN
        return false;
    if constexpr (std::numeric_limits<Number>::digits == 64 && sizeof(Number) >= 10) {
        // 2^63 plus the magnitude, rounded to an integer, is the sum's 64-bit significand.
        const Number shifted = magnitude + two_63;
        std::uint64_t significand = 0;
        std::memcpy(&significand, &shifted, sizeof significand);
        n = significand - (std::uint64_t(1) << 63);
    } else {
        n = static_cast<std::uint64_t>(magnitude);
    }
    return static_cast<Number>(static_cast<std::int64_t>(n)) == magnitude;
}

} // namespace

bool read_number(const char *begin, const char *end, std::size_t &consumed, Number &out) {
    const char *p = begin;
    bool negative = false;
    if (p != end && (*p == '+' || *p == '-')) {
        negative = *p == '-';
        ++p;
    }
    bool mantissa = false; // a digit before the exponent
    while (p != end && *p == '0') {
        mantissa = true;
        ++p;
    }

    std::uint64_t digits = 0;  // the significant digits gathered
    int gathered = 0;          // how many
    std::int64_t exponent = 0; // power of ten that applies to `digits`
    bool exact = true;         // no non-zero digit was left out of `digits`
    bool point = false, scientific = false, exponent_digit = false, exponent_negative = false;
    std::int64_t exponent_value = 0;

    for (; p != end; ++p) {
        const char c = *p;
        if (is_digit(c)) {
            const int d = c - '0';
            if (scientific) {
                exponent_digit = true;
                if (exponent_value < 100000000)
                    exponent_value = exponent_value * 10 + d;
            } else {
                mantissa = true;
                if (digits == 0 && d == 0) {
                    if (point)
                        --exponent; // a zero between the point and the first digit
                } else if (gathered < max_gathered_digits) {
                    digits = digits * 10 + static_cast<std::uint64_t>(d);
                    ++gathered;
                    if (point)
                        --exponent;
                } else {
                    if (d != 0)
                        exact = false;
                    if (!point)
                        ++exponent;
                }
            }
        } else if (c == '.' && !point && !scientific) {
            point = true;
        } else if ((c == 'e' || c == 'E') && !scientific && mantissa) {
            scientific = true;
            if (p + 1 == end) {
                ++p;
                break;
            }
            if (p[1] == '+' || p[1] == '-') {
                exponent_negative = p[1] == '-';
                ++p;
            }
        } else {
            break;
        }
    }
    consumed = static_cast<std::size_t>(p - begin);
    if (!mantissa || (scientific && !exponent_digit))
        return false;

    if (digits == 0) {
        out = negative ? -0.0L : 0.0L;
        return true;
    }
    exponent += exponent_negative ? -exponent_value : exponent_value;
    if (exact && exponent >= -max_exact_power && exponent <= max_exact_power) {
        // One correctly rounded operation on two exact operands: the same result as strtold.
        const Number m = static_cast<Number>(digits);
        const Number v = exponent >= 0 ? m * powers_of_ten[exponent] : m / powers_of_ten[-exponent];
        out = negative ? -v : v;
        return true;
    }
    const std::string text(begin, consumed);
    char *stop = nullptr;
    const Number v = strtold_l(text.c_str(), &stop, c_numeric_locale());
    if (stop != text.c_str() + text.size() || std::isinf(v))
        return false;
    out = v;
    return true;
}

bool read_hex4(const char *four, unsigned char &byte) {
    int value = 0;
    bool all_hex = true;
    for (int i = 0; i < 4 && all_hex; ++i) {
        const int d = hex_digit(four[i]);
        all_hex = d >= 0;
        value = value * 16 + d;
    }
    if (!all_hex) {
        // Blanks, signs, a 0x prefix or a stop inside the four: as the stream reads them.
        std::istringstream hex(std::string(four, 4));
        hex.imbue(std::locale::classic());
        hex >> std::hex >> value;
        if (hex.fail())
            return false;
    }
    byte = static_cast<unsigned char>(static_cast<unsigned>(value) & 0xFFu);
    return true;
}

char *format_number(char *out, Number x, int precision) {
    if (precision < 0)
        precision = 6;
    if (precision == 0)
        precision = 1;
    const int integer_digits = precision < max_gathered_digits ? precision : max_gathered_digits;
    std::uint64_t n = 0;
    if (integer_below(std::fabs(x), powers_of_ten[integer_digits], n)) {
        // An integer of at most `precision` digits: %g writes its digits alone.
        char digits[24];
        char *q = digits + sizeof digits;
        do {
            *--q = static_cast<char>('0' + n % 10);
            n /= 10;
        } while (n != 0);
        if (std::signbit(x))
            *out++ = '-';
        const std::size_t length = static_cast<std::size_t>(digits + sizeof digits - q);
        std::memcpy(out, q, length);
        return out + length;
    }
    return std::to_chars(out, out + max_number_length, x, std::chars_format::general, precision)
        .ptr;
}

void append_number(String &out, Number x, int precision) {
    char buffer[max_number_length];
    out.append(buffer, format_number(buffer, x, precision));
}

} // namespace kdjson::detail

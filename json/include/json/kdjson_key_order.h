// The order of an object's members: plain bytewise comparison of the keys (unsigned
// bytes; a key comes before every longer key that begins with it), as std::string's own
// comparison orders them, written out so that the comparisons of a member look-up stay
// inline. Transparent: a look-up takes anything a std::string_view is made from.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace kdjson::detail {

struct KeyOrder {
    using is_transparent = void;

    bool operator()(std::string_view a, std::string_view b) const noexcept {
        const std::size_t n = a.size() < b.size() ? a.size() : b.size();
        std::size_t i = 0;
        for (; i + 8 <= n; i += 8) {
            std::uint64_t x, y;
            std::memcpy(&x, a.data() + i, sizeof x);
            std::memcpy(&y, b.data() + i, sizeof y);
            if (x != y)
                return big_endian(x) < big_endian(y);
        }
        for (; i < n; ++i) {
            if (a[i] != b[i])
                return static_cast<unsigned char>(a[i]) < static_cast<unsigned char>(b[i]);
        }
        return a.size() < b.size();
    }

  private:
    // The eight bytes as a number whose order is theirs, the first byte the most significant.
    static std::uint64_t big_endian(std::uint64_t w) noexcept {
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
        return __builtin_bswap64(w);
#else
        return w;
#endif
    }
};

} // namespace kdjson::detail

// The two inputs of the parser. Both offer the same small set of stream operations, with
// the state rules of a standard input stream (a failed operation leaves the stream
// failed until it is cleared; reaching the end sets end-of-file):
// - MemorySource reads a byte string in place, as an input string stream opened for
//   reading would: put-back succeeds only with the byte that precedes the position;
// - StreamSource works on a caller's std::istream through its own operations; it never
//   needs to seek, nor to put back more than the one byte it took last, unless a number or
//   a keyword fails part-way (and with it the parse), so any input stream reads as a
//   string does.
// Whitespace is that of the classic locale in both.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <istream>
#include <locale>
#include <streambuf>

#include "numbers.h"
#include "json/kdjson_model.h"

namespace kdjson::detail {

inline bool is_blank(int c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

class MemorySource {
  public:
    // The value parser may pick the one attempt that can succeed from the next byte.
    static constexpr bool literal_order = false;
    using Position = std::ptrdiff_t;

    MemorySource(const char *begin, const char *end) : begin_(begin), cur_(begin), end_(end) {}

    bool good() const { return state_ == 0; }

    void skip_ws() {
        if (!sentry())
            return;
        while (cur_ != end_ && is_blank(static_cast<unsigned char>(*cur_)))
            ++cur_;
        if (cur_ == end_)
            state_ |= eof_bit;
    }

    // Skips bytes up to 32 (the text utilities' leading skip).
    void skip_control() {
        while (cur_ != end_ && static_cast<unsigned char>(*cur_) <= 32)
            ++cur_;
    }

    int get() {
        if (!sentry())
            return eof;
        if (cur_ == end_) {
            state_ |= eof_bit | fail_bit;
            return eof;
        }
        return static_cast<unsigned char>(*cur_++);
    }

    int peek() {
        if (!sentry())
            return eof;
        if (cur_ == end_) {
            state_ |= eof_bit;
            return eof;
        }
        return static_cast<unsigned char>(*cur_);
    }

    void putback(char c) {
        state_ &= ~eof_bit;
        if (!sentry())
            return;
        if (cur_ != begin_ && cur_[-1] == c)
            --cur_;
        else
            state_ |= bad_bit;
    }

    void unget() {
        state_ &= ~eof_bit;
        if (!sentry())
            return;
        if (cur_ != begin_)
            --cur_;
        else
            state_ |= bad_bit;
    }

    void clear() { state_ = 0; }

    Position tell() {
        if (!sentry())
            return -1;
        return cur_ - begin_;
    }

    void seek(Position pos) {
        state_ &= ~eof_bit;
        if (!sentry())
            return;
        if (pos < 0 || pos > end_ - begin_)
            state_ |= fail_bit;
        else
            cur_ = begin_ + pos;
    }

    // The formatted extraction of a number (skipping leading whitespace).
    bool extract_number(Number &out) {
        if (!sentry())
            return false;
        while (cur_ != end_ && is_blank(static_cast<unsigned char>(*cur_)))
            ++cur_;
        if (cur_ == end_) {
            state_ |= eof_bit | fail_bit;
            return false;
        }
        std::size_t consumed = 0;
        Number v = 0;
        const bool ok = read_number(cur_, end_, consumed, v);
        cur_ += consumed;
        if (cur_ == end_)
            state_ |= eof_bit;
        if (!ok) {
            state_ |= fail_bit;
            return false;
        }
        out = v;
        return true;
    }

    // Reads up to four bytes into `four`; fails (leaving the stream failed) when fewer
    // remain.
    bool read4(char *four) {
        if (!sentry())
            return false;
        if (end_ - cur_ < 4) {
            cur_ = end_;
            state_ |= eof_bit | fail_bit;
            return false;
        }
        for (int i = 0; i < 4; ++i)
            four[i] = *cur_++;
        return true;
    }

    // When the rest of a quoted text holds no backslash before its closing `delimiter`:
    // appends the bytes before the delimiter, takes the delimiter too and gives true.
    // Otherwise nothing is taken.
    bool take_quoted(char delimiter, String &out) {
        if (state_ != 0)
            return false;
        const char *stop = find_plain_end(cur_, delimiter);
        if (stop == end_ || *stop != delimiter)
            return false;
        out.append(cur_, static_cast<std::size_t>(stop - cur_));
        cur_ = stop + 1;
        return true;
    }

    // Appends the bytes before the next `delimiter` or backslash and stops before it.
    void take_plain(char delimiter, String &out) {
        if (state_ != 0)
            return;
        const char *run = cur_;
        cur_ = find_plain_end(cur_, delimiter);
        out.append(run, static_cast<std::size_t>(cur_ - run));
    }

    // Skips the body of a line comment, up to the next CR or LF or the end.
    void skip_line() {
        if (!sentry())
            return;
        while (cur_ != end_ && *cur_ != '\n' && *cur_ != '\r')
            ++cur_;
        if (cur_ == end_)
            state_ |= eof_bit;
    }

    // Matches `literal` at once when it stands complete at the position; false means
    // "use the general algorithm", never "no match".
    bool match_fast(const char *literal, std::size_t length) {
        if (state_ != 0 || static_cast<std::size_t>(end_ - cur_) < length)
            return false;
        for (std::size_t i = 0; i < length; ++i)
            if (cur_[i] != literal[i])
                return false;
        cur_ += length;
        return true;
    }

  private:
    static constexpr int eof = std::char_traits<char>::eof();
    static constexpr std::uint8_t eof_bit = 1, fail_bit = 2, bad_bit = 4;

    // The first `delimiter` or backslash at or after p; end_ when there is none. Looks at
    // eight bytes at a time while none of them is one.
    const char *find_plain_end(const char *p, char delimiter) const {
        constexpr std::uint64_t ones = 0x0101010101010101ULL, highs = 0x8080808080808080ULL;
        const std::uint64_t quote = ones * static_cast<unsigned char>(delimiter);
        const std::uint64_t backslash = ones * static_cast<unsigned char>('\\');
        while (end_ - p >= 8) {
            std::uint64_t w;
            std::memcpy(&w, p, sizeof w);
            const std::uint64_t a = w ^ quote, b = w ^ backslash;
            if (((a - ones) & ~a & highs) | ((b - ones) & ~b & highs))
                break;
            p += 8;
        }
        while (p != end_ && *p != delimiter && *p != '\\')
            ++p;
        return p;
    }

    // The check every stream operation starts with: a stream that is not good fails.
    bool sentry() {
        if (state_ != 0) {
            state_ |= fail_bit;
            return false;
        }
        return true;
    }

    const char *begin_;
    const char *cur_;
    const char *end_;
    std::uint8_t state_ = 0;
};

class StreamSource {
  public:
    // As for a byte string, the value parser picks the one attempt that can succeed from the
    // next byte: an attempt that cannot succeed is never made, so nothing has to be given
    // back, and a stream that cannot seek is read as a string is.
    static constexpr bool literal_order = false;
    using Position = std::istream::pos_type;

    explicit StreamSource(std::istream &input) : in_(input) {}

    bool good() const { return in_.good(); }

    void skip_ws() {
        std::istream::sentry ok(in_, true);
        if (!ok)
            return;
        std::streambuf *sb = in_.rdbuf();
        int c = sb->sgetc();
        while (c != eof && is_blank(c))
            c = sb->snextc();
        if (c == eof)
            in_.setstate(std::ios_base::eofbit);
    }

    void skip_control() {
        int c;
        while ((c = in_.peek()) != eof && c <= 32)
            in_.get();
    }

    int get() { return in_.get(); }
    int peek() { return in_.peek(); }
    void putback(char c) { in_.putback(c); }
    void unget() { in_.unget(); }
    void clear() { in_.clear(); }
    Position tell() { return in_.tellg(); }
    // A stream that cannot tell its position cannot go back to it either: it stays failed,
    // and the parse fails where the parse of a string fails after going back.
    void seek(Position pos) {
        if (pos == Position(-1))
            in_.setstate(std::ios_base::failbit);
        else
            in_.seekg(pos);
    }

    // Kept out of line: its locale-bound state must not sit in every recursive frame.
    bool extract_number(Number &out);

    bool read4(char *four) {
        for (int i = 0; i < 4; ++i) {
            const int c = in_.get();
            if (c == eof)
                return false;
            four[i] = static_cast<char>(c);
        }
        return true;
    }

    bool take_quoted(char, String &) { return false; }
    void take_plain(char, String &) {}

    void skip_line() {
        int c;
        while ((c = in_.peek()) != eof && c != '\n' && c != '\r')
            in_.get();
    }

    bool match_fast(const char *, std::size_t) { return false; }

  private:
    static constexpr int eof = std::char_traits<char>::eof();
    std::istream &in_;
};

} // namespace kdjson::detail

// The parser's algorithms, written once for both inputs (source.h).
#pragma once

#include <cstring>
#include <memory>
#include <utility>

#include "access.h"
#include "numbers.h"
#include "source.h"
#include "json/kdjson_model.h"
#include "json/kdjson_parser.h"

namespace kdjson::detail {

constexpr int end_of_input = std::char_traits<char>::eof();

template <class Source> bool comment(Source &in) {
    if (in.peek() != '/')
        return false;
    in.get();
    if (in.peek() == '/') {
        in.get();
        in.skip_line();
        if (in.good())
            in.skip_ws();
        return true;
    }
    // Not a comment: the probe gives back the one byte it took, which any input can.
    in.clear();
    in.unget();
    return false;
}

// The general match, once the literal does not stand complete at the position.
template <class Source>
__attribute__((noinline)) bool match_slow(const char *literal, std::size_t length, Source &in) {
    std::size_t matched = 0;
    while (in.good() && matched < length) {
        // A byte is taken only once it matches, so a mismatch leaves nothing to put back.
        const int c = in.peek();
        if (c == end_of_input) {
            in.get(); // the end of the input first: the input fails, nothing is put back
            return false;
        }
        if (c == static_cast<unsigned char>(literal[matched])) {
            in.get();
            ++matched;
            continue;
        }
        if (comment(in))
            continue;
        while (matched > 0)
            in.putback(literal[--matched]);
        return false;
    }
    return matched == length;
}

template <class Source> inline bool match(const char *literal, std::size_t length, Source &in) {
    in.skip_ws();
    return in.match_fast(literal, length) || match_slow(literal, length, in);
}

template <class Source, std::size_t N> bool match(const char (&literal)[N], Source &in) {
    return match(literal, N - 1, in);
}

template <class Source> bool string(Source &in, String &out) {
    char delimiter;
    if (match("\"", in)) {
        delimiter = '"';
    } else if (in.peek() == '\'') {
        in.get();
        delimiter = '\'';
    } else {
        return false;
    }
    if (in.take_quoted(delimiter, out))
        return true;
    while (in.good()) {
        in.take_plain(delimiter, out);
        int c = in.get();
        if (c == end_of_input)
            break;
        if (c == static_cast<unsigned char>(delimiter))
            return true;
        if (c != '\\') {
            out += static_cast<char>(c);
            continue;
        }
        c = in.get();
        if (c == end_of_input)
            break;
        switch (c) {
        case '\\':
        case '/':
            out += static_cast<char>(c);
            break;
        case 'b':
            out += '\b';
            break;
        case 'f':
            out += '\f';
            break;
        case 'n':
            out += '\n';
            break;
        case 'r':
            out += '\r';
            break;
        case 't':
            out += '\t';
            break;
        case 'u': {
            char four[4];
            unsigned char byte = 0;
            if (in.read4(four) && in.good() && read_hex4(four, byte))
                out += static_cast<char>(byte);
            break;
        }
        default:
            if (c != static_cast<unsigned char>(delimiter))
                out += '\\'; // no escape: the backslash stays
            out += static_cast<char>(c);
            break;
        }
    }
    return false;
}

// False only when the string attempt would fail without any effect but skipping
// whitespace: the next byte is there and begins neither a string nor a comment. (The
// attempt also skips comments and fails the input at its end, so those cases make it.)
template <class Source> bool could_begin_string(Source &in) {
    if constexpr (Source::literal_order) {
        return true;
    } else {
        in.skip_ws();
        if (!in.good())
            return true;
        const int c = in.peek();
        return c == '"' || c == '\'' || c == '/';
    }
}

template <class Source> bool number(Source &in, Number &out) {
    in.skip_ws();
    const auto start = in.tell();
    if (in.extract_number(out))
        return true;
    in.clear();
    in.seek(start);
    return false;
}

template <class Source> bool boolean(Source &in, Boolean &out) {
    if (match("true", in)) {
        out = true;
        return true;
    }
    if (match("false", in)) {
        out = false;
        return true;
    }
    return false;
}

template <class Source> bool null(Source &in) {
    return match("null", in) || in.peek() == ',';
}

template <class Source> bool array(Source &in, Array &result, unsigned depth);
template <class Source> bool object(Source &in, Object &result, unsigned depth);

inline bool number_start(int c) {
    return (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.';
}

// One value of any kind; `depth` counts the arrays and objects around it. A failed
// parse leaves the value's tag as it was, without payload.
template <class Source> bool value(Source &in, Value &result, unsigned depth) {
    result.reset();
    if (could_begin_string(in)) {
        String text;
        if (string(in, text)) {
            Access::adopt(result, Access::make_string(std::move(text)));
            return true;
        }
    }
    int next = end_of_input;
    if constexpr (!Source::literal_order) {
        // The attempts below cannot succeed or consume anything unless the next byte
        // begins them, so only that one is made.
        if (!in.good())
            return false;
        next = in.peek();
    }
    if (Source::literal_order || number_start(next)) {
        Number n = 0;
        if (number(in, n)) {
            Access::set_number(result, n);
            return true;
        }
    }
    if (Source::literal_order || next == 't' || next == 'f') {
        Boolean b = false;
        if (boolean(in, b)) {
            Access::set_boolean(result, b);
            return true;
        }
    }
    if (Source::literal_order || next == 'n' || next == ',') {
        if (null(in)) {
            Access::set_null(result);
            return true;
        }
    }
    if constexpr (!Source::literal_order) {
        if (next != '[' && next != '{')
            return false;
    }
    if (in.peek() == '[') {
        auto nested = std::make_unique<Array>();
        if (array(in, *nested, depth + 1)) {
            Access::adopt(result, std::move(nested));
            return true;
        }
        // A broken array: the object attempt goes on from where it stopped.
    }
    auto nested = std::make_unique<Object>();
    if (object(in, *nested, depth + 1)) {
        Access::adopt(result, std::move(nested));
        return true;
    }
    return false;
}

template <class Source> bool array(Source &in, Array &result, unsigned depth) {
    result.reset();
    if (depth > max_depth)
        return false;
    if (!match("[", in))
        return false;
    if (match("]", in))
        return true;
    Array::Elements &elements = Access::elements(result);
    do {
        auto element = std::make_unique<Value>();
        if (!value(in, *element, depth))
            break; // a trailing comma
        elements.push_back(std::move(element));
    } while (match(",", in));
    return match("]", in);
}

template <class Source> bool object(Source &in, Object &result, unsigned depth) {
    result.reset();
    if (depth > max_depth)
        return false;
    if (!match("{", in))
        return false;
    if (match("}", in))
        return true;
    do {
        String key;
        if (!string(in, key)) {
            if (in.peek() == '}')
                break; // a trailing comma
            return false;
        }
        if (!match(":", in))
            return false;
        Value member;
        if (!value(in, member, depth))
            break; // nothing readable before '}': the member is dropped
        Access::store(result, std::move(key), member);
    } while (match(",", in));
    return match("}", in);
}

template <class Source> bool identifier(Source &in, String &out) {
    in.skip_ws();
    bool first = true;
    int c = end_of_input;
    while (in.good()) {
        c = in.get();
        if (c == end_of_input)
            break;
        if (c == ':') {
            in.putback(':');
            break;
        }
        const bool alpha = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
        const bool word = alpha || (c >= '0' && c <= '9') || c == '_' || c == '$';
        if (first) {
            first = false;
            if (!alpha && c != '_' && c != '$')
                return false;
        }
        if (word)
            out += static_cast<char>(c);
        else if (c == ' ' || c == '\t')
            in.skip_ws();
        // any other byte is dropped
    }
    return in.good() && c == ':';
}

} // namespace kdjson::detail

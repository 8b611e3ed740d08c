/*
 * Binds each public parse call to its template in parser_impl.h, over a string read in place or a
 * caller's stream. Each helper builds a source, runs the parse once and returns its result. Bytes
 * after the parsed item are not examined: "[1] x" succeeds as an array.
 */
#include <istream>

#include "parser_impl.h"
#include "quiet_stream.h"
#include "source.h"
#include "json/kdjson_parser.h"

namespace kdjson {
namespace {

// Runs `parse` on the bytes of `text` in place.
template <class Parse> bool on_text(const String &text, Parse parse) {
    // The source points into `text`, and the parse resets its target before reading, so `text`
    // must not be held by that target.
    detail::MemorySource in(text.data(), text.data() + text.size());
    return parse(in);
}

// Runs `parse` on a caller's stream.
template <class Parse> bool on_stream(std::istream &input, Parse parse) {
    // Declared before the source, hence destroyed after it: the exception mask comes back only
    // once the parse result is computed.
    detail::QuietStream quiet(input);
    detail::StreamSource in(input);
    return parse(in);
}

} // namespace

bool Value::parse(const String &text) {
    return on_text(text, [this](auto &in) { return detail::value(in, *this, 0); });
}

bool Value::parse(std::istream &input) {
    return parse(input, *this);
}

bool Value::parse(std::istream &input, Value &value) {
    return on_stream(input, [&value](auto &in) { return detail::value(in, value, 0); });
}

bool Array::parse(const String &text) {
    // Depth starts at 1 because this array counts itself; Value::parse starts at 0 and value()
    // adds 1 on entering an array, so both meet max_depth at the same nesting.
    return on_text(text, [this](auto &in) { return detail::array(in, *this, 1); });
}

bool Array::parse(std::istream &input) {
    return parse(input, *this);
}

bool Array::parse(std::istream &input, Array &array) {
    return on_stream(input, [&array](auto &in) { return detail::array(in, array, 1); });
}

bool Object::parse(const String &text) {
    return on_text(text, [this](auto &in) { return detail::object(in, *this, 1); });
}

bool Object::parse(std::istream &input) {
    return parse(input, *this);
}

bool Object::parse(std::istream &input, Object &object) {
    return on_stream(input, [&object](auto &in) { return detail::object(in, object, 1); });
}

bool parse_object(std::istream &input, Object &object) {
    return Object::parse(input, object);
}

bool parse_array(std::istream &input, Array &array) {
    return Array::parse(input, array);
}

bool parse_value(std::istream &input, Value &value) {
    return Value::parse(input, value);
}

bool parse_string(std::istream &input, String &out) {
    // detail::string appends, so earlier text must go first; a failed parse may leave a partial
    // string.
    out.clear();
    return on_stream(input, [&out](auto &in) { return detail::string(in, out); });
}

bool parse_number(std::istream &input, Number &out) {
    return on_stream(input, [&out](auto &in) { return detail::number(in, out); });
}

bool parse_bool(std::istream &input, Boolean &out) {
    return on_stream(input, [&out](auto &in) { return detail::boolean(in, out); });
}

bool parse_null(std::istream &input) {
    return on_stream(input, [](auto &in) { return detail::null(in); });
}

bool parse_comment(std::istream &input) {
    return on_stream(input, [](auto &in) { return detail::comment(in); });
}

bool match(const String &literal, std::istream &input) {
    return on_stream(
        input, [&literal](auto &in) { return detail::match(literal.data(), literal.size(), in); });
}

// Succeeds only when ':' follows the name, and leaves it unread; "a b:" gives "ab".
bool parse_identifier(std::istream &input, String &out) {
    out.clear();
    return on_stream(input, [&out](auto &in) { return detail::identifier(in, out); });
}

} // namespace kdjson

// kdjson parser: a lenient recursive-descent reader. Besides standard JSON it accepts
// "//" line comments, single-quoted strings, a trailing comma before a closing bracket
// or brace, an empty value before a comma (read as null) and backslashes before
// characters that are no escape. It reads exactly one value and leaves what follows it
// unread. Whitespace and numbers always follow the classic locale.
//
// A failed Array or Object parse keeps the elements or members completed before the
// failure. Nesting deeper than `max_depth` arrays and objects makes the parse fail.
// Nothing is thrown except std::bad_alloc, whatever the stream's exception mask.
#pragma once

#include <iosfwd>

#include "json/kdjson_model.h"

namespace kdjson {

// The deepest nesting of arrays and objects that a parse accepts.
constexpr unsigned max_depth = 512;

bool parse_object(std::istream &input, Object &object);
bool parse_array(std::istream &input, Array &array);
bool parse_value(std::istream &input, Value &value);

// Building blocks, each on an input stream.
// A string in double or single quotes (whitespace and comments before it are skipped).
bool parse_string(std::istream &input, String &out);
// A number as the standard floating-point extraction reads it (classic locale).
bool parse_number(std::istream &input, Number &out);
// "true" or "false".
bool parse_bool(std::istream &input, Boolean &out);
// "null", or nothing at all before a comma.
bool parse_null(std::istream &input);
// Skips one "//" line comment and the whitespace after it.
bool parse_comment(std::istream &input);
// One literal, skipping whitespace and comments; a failed match consumes nothing else.
bool match(const String &literal, std::istream &input);
// An unquoted key up to ':' (which is left unread).
bool parse_identifier(std::istream &input, String &out);

} // namespace kdjson

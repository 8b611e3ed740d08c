// kdjson writers: the compact writer (operator<< on an output stream, one line, numbers
// with the stream's own settings) and the indented writer (Object::json, Array::json).
#pragma once

#include <iosfwd>

#include "json/kdjson_model.h"

namespace kdjson {

std::ostream &operator<<(std::ostream &output, const Value &value);
std::ostream &operator<<(std::ostream &output, const Array &array);
std::ostream &operator<<(std::ostream &output, const Object &object);

// Writes `text` quoted and escaped.
void stream_string(std::ostream &output, const String &text);

// `text` through the JSON escape table; enclosed in double quotes when `quote` is set.
String escape_string(const String &text, bool quote);

namespace json {

// A copy of `text` whose next-to-last character, when it is ',', becomes a space.
String remove_last_comma(const String &text);

// The indented rendering of one value at `depth`, named `name` when not empty.
String tag(int format, int depth, const String &name, const Value &value);

} // namespace json
} // namespace kdjson

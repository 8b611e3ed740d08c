// Helpers shared by the JSON tests: building values and an independent description of a
// value's structure (not the library's writers, which are under test themselves).
#pragma once

#include <string>

#include "json/kdjson.h"

namespace kdjson_test {

kdjson::Value number(long double n);
kdjson::Value text(const std::string &s);
kdjson::Value boolean(bool b);
kdjson::Value null();
kdjson::Value array(const kdjson::Array &a);

// Parses `json`, which the test expects to be well-formed.
kdjson::Object parsed(const std::string &json);
kdjson::Array parsed_array(const std::string &json);

// Numbers with 18 significant digits, strings in double quotes with bytes outside 0x20 to
// 0x7E as \xNN, members in map order; an invalid value or one without payload as <empty>.
std::string describe(const kdjson::Value &v);
std::string describe(const kdjson::Array &a);
std::string describe(const kdjson::Object &o);

// The text of `n` as an ostringstream with the given precision writes it.
std::string stream_text(long double n, int precision);

} // namespace kdjson_test

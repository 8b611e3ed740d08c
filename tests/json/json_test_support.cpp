/*
 * Builds single values, parses test input and renders values as text that tests compare with
 * literals. The describe overloads call one another: the one for a value picks the kind, and those
 * for arrays and objects come back to it for each element or member. Nothing here keeps state
 * between calls.
 */
#include "json_test_support.h"

#include <cstdio>
#include <gtest/gtest.h>
#include <iomanip>
#include <sstream>

namespace kdjson_test {

kdjson::Value number(long double n) {
    kdjson::Value v;
    v.import(kdjson::Number(n));
    return v;
}

kdjson::Value text(const std::string &s) {
    kdjson::Value v;
    v.import(kdjson::String(s));
    return v;
}

kdjson::Value boolean(bool b) {
    kdjson::Value v;
    v.import(kdjson::Boolean(b));
    return v;
}

kdjson::Value null() {
    kdjson::Value v;
    v.import(kdjson::Null());
    return v;
}

kdjson::Value array(const kdjson::Array &a) {
    kdjson::Value v;
    v.import(a);
    return v;
}

kdjson::Object parsed(const std::string &json) {
    kdjson::Object o;
    // A failed parse is reported here but doesn't stop the caller, which goes on with whatever the
    // object then holds.
    EXPECT_TRUE(o.parse(json)) << json;
    return o;
}

kdjson::Array parsed_array(const std::string &json) {
    kdjson::Array a;
    EXPECT_TRUE(a.parse(json)) << json;
    return a;
}

std::string stream_text(long double n, int precision) {
    std::ostringstream os;
    // Without the classic locale, the global one could change the decimal point or group digits,
    // as in 1,000.
    os.imbue(std::locale::classic());
    os << std::setprecision(precision) << n;
    return os.str();
}

namespace {

std::string quoted(const std::string &s) {
    std::string out = "\"";
    // Unsigned, so that byte 0xE9 compares as 233 and prints as \xE9, not sign-extended to
    // \xFFFFFFE9.
    for (unsigned char c : s) {
        // Quotes and backslashes are written as \x22 and \x5C, so a quote in the output can only
        // be a delimiter.
        if (c >= 0x20 && c < 0x7F && c != '"' && c != '\\') {
            out += static_cast<char>(c);
        } else {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\x%02X", c);
            out += buf;
        }
    }
    return out + "\"";
}

} // namespace

std::string describe(const kdjson::Array &a) {
    std::string out = "[";
    bool first = true;
    for (const kdjson::Value &e : a.values()) {
        out += first ? "" : ",";
        first = false;
        out += describe(e);
    }
    return out + "]";
}

std::string describe(const kdjson::Object &o) {
    std::string out = "{";
    bool first = true;
    for (const auto &[key, value] : o.kv_map()) {
        out += first ? "" : ",";
        first = false;
        out += quoted(key) + ":" + describe(value);
    }
    return out + "}";
}

std::string describe(const kdjson::Value &v) {
    if (v.is<kdjson::Number>())
        return stream_text(v.get<kdjson::Number>(), 18);
    if (v.is<kdjson::String>())
        return quoted(v.get<kdjson::String>());
    if (v.is<kdjson::Boolean>())
        return v.get<kdjson::Boolean>() ? "true" : "false";
    if (v.is<kdjson::Null>())
        return "null";
    if (v.is<kdjson::Array>())
        return describe(v.get<kdjson::Array>());
    if (v.is<kdjson::Object>())
        return describe(v.get<kdjson::Object>());
    return v.empty() ? "<empty>" : "<unknown kind>";
}

} // namespace kdjson_test

// The indented writer: one item per line, TAB indents, each item ending ",\n" except the
// last of its array or object, whose comma becomes a space.
#include "pretty_writer.h"
#include "escape.h"
#include "numbers.h"
#include "json/kdjson_writer.h"

namespace kdjson {
namespace detail {
namespace {

// Significant digits, not decimals: 1e18 is written out in full, while 1e19 becomes 1e+19. It must
// stay within max_fast_precision.
constexpr int pretty_precision = 19;

// The comma of the last item in out[from, end) becomes a space.
void drop_last_comma(String &out, std::size_t from) {
    // An item's comma is the last byte but one, so "1,\n" becomes "1 \n" with its length
    // unchanged. The size test comes first: an empty range has no item, and a very short text
    // could put the index before its start. `from` must not exceed the size, as the subtraction is
    // unsigned.
    if (out.size() - from > 2 && out[out.size() - 2] == ',')
        out[out.size() - 2] = ' ';
}

void line_start(String &out, int depth, const String &name) {
    // A negative depth counts as 0; converted to size_t it would ask for a huge run of tabs.
    out.append(static_cast<std::size_t>(depth > 0 ? depth : 0), '\t');
    if (!name.empty()) {
        out += '"';
        append_json_escaped(out, name);
        out += "\": ";
    }
}

} // namespace

void pretty_array(String &out, int format, int depth, const String &name, const Array &a) {
    line_start(out, depth, name);
    out += "[\n";
    // Taken after the bracket, so only this array's own items can lose a comma. An offset stays
    // valid when `out` reallocates. At depth 0, [1] gives "[\n\t1 \n],\n".
    const std::size_t items = out.size();
    static const String unnamed;
    for (const Value &element : a.values())
        pretty_value(out, format, depth + 1, unnamed, element);
    drop_last_comma(out, items);
    out.append(static_cast<std::size_t>(depth > 0 ? depth : 0), '\t');
    out += "],\n";
}

void pretty_object(String &out, int format, int depth, const String &name, const Object &o) {
    line_start(out, depth, name);
    out += "{\n";
    const std::size_t items = out.size();
    for (const auto &member : o.kv_map())
        pretty_value(out, format, depth + 1, member.first, member.second);
    drop_last_comma(out, items);
    out.append(static_cast<std::size_t>(depth > 0 ? depth : 0), '\t');
    out += "},\n";
}

void pretty_value(String &out, int format, int depth, const String &name, const Value &v) {
    // Arrays and objects return early because they write their own line start and ",\n" ending.
    if (v.is<Array>()) {
        pretty_array(out, format, depth, name, v.get<Array>());
        return;
    }
    if (v.is<Object>()) {
        pretty_object(out, format, depth, name, v.get<Object>());
        return;
    }
    line_start(out, depth, name);
    if (v.is<Number>()) {
        append_number(out, v.get<Number>(), pretty_precision);
    } else if (v.is<String>()) {
        out += '"';
        append_json_escaped(out, v.get<String>());
        out += '"';
    } else if (v.is<Boolean>()) {
        out += v.get<Boolean>() ? "true" : "false";
    } else {
        out += "null"; // null, invalid and empty values
    }
    out += ",\n";
}

} // namespace detail

namespace json {

String remove_last_comma(const String &text) {
    String out(text);
    detail::drop_last_comma(out, 0);
    return out;
}

// The result keeps its ",\n" ending, so pieces can be joined before remove_last_comma treats the
// last one.
String tag(int format, int depth, const String &name, const Value &value) {
    String out;
    detail::pretty_value(out, format, depth, name, value);
    return out;
}

} // namespace json

String Object::json() const {
    String out;
    detail::pretty_object(out, JSON, 0, String(), *this);
    // The root is rendered like any item and ends "},\n"; an empty object finally reads "{\n} \n".
    detail::drop_last_comma(out, 0);
    return out;
}

String Array::json() const {
    String out;
    detail::pretty_array(out, JSON, 0, String(), *this);
    detail::drop_last_comma(out, 0);
    return out;
}

} // namespace kdjson

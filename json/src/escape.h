// The escape tables of the writers and the XML renderings: 256 entries each, indexed by
// the unsigned byte value, filled once per process on first use (thread-safe).
#pragma once

#include <cstddef>

#include "json/kdjson_model.h"

namespace kdjson::detail {

// Appends `text` through the JSON escape table; true when a \u escape was written.
bool append_json_escaped(String &out, const String &text);

// What an escape table writes for one byte; `unicode` for a \u escape.
struct Escaped {
    const char *text;
    std::size_t length;
    bool unicode;
};

// The loop of every escape: hands `emit(const char *, std::size_t)` the runs of `text`
// between the bytes that `next(p, end)` finds, each at once, and each such byte as
// `escape(byte)` writes it. True when a \u escape was written.
template <class Next, class Escape, class Emit>
bool escape_runs(const String &text, Next next, Escape escape, Emit emit) {
    bool unicode = false;
    const char *p = text.data();
    const char *const end = p + text.size();
    while (p != end) {
        const char *const run = p;
        p = next(p, end);
        emit(run, static_cast<std::size_t>(p - run));
        if (p == end)
            break;
        const Escaped e = escape(static_cast<unsigned char>(*p));
        emit(e.text, e.length);
        unicode = unicode || e.unicode;
        ++p;
    }
    return unicode;
}

// The first byte in [p, end) that the JSON escape table replaces; `end` when none is.
const char *next_json_escape(const char *p, const char *end);

// What the JSON escape table writes for `byte`.
Escaped json_escape(unsigned char byte);

// Appends `text` with every byte that is no ASCII letter or digit turned into '_'.
void append_xml_name(String &out, const String &text);

// Appends `text` with '<', '>' and '&' as entities.
void append_xml_text(String &out, const String &text);

// Appends `text` as the content of a double-quoted XML attribute: '"' always becomes
// an entity, '<' and '&' too unless `entities_done` says the text already went through
// the element-text escape.
void append_xml_attribute(String &out, const String &text, bool entities_done);

} // namespace kdjson::detail

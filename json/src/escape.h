// The escape tables of the writers and the XML renderings: 256 entries each, indexed by
// the unsigned byte value, filled once per process on first use (thread-safe).
#pragma once

#include <cstddef>

#include "json/kdjson_model.h"

namespace kdjson::detail {

// Appends `text` through the JSON escape table; true when a \u escape was written.
bool append_json_escaped(String &out, const String &text);

// The first byte in [p, end) that the JSON escape table replaces; `end` when none is.
const char *next_json_escape(const char *p, const char *end);

// What the JSON escape table writes for `byte`; `unicode` for a \u escape.
struct JsonEscape {
    const char *text;
    std::size_t length;
    bool unicode;
};
JsonEscape json_escape(unsigned char byte);

// Appends `text` with every byte that is no ASCII letter or digit turned into '_'.
void append_xml_name(String &out, const String &text);

// Appends `text` with '<', '>' and '&' as entities.
void append_xml_text(String &out, const String &text);

// Appends `text` as the content of a double-quoted XML attribute: '"' always becomes
// an entity, '<' and '&' too unless `entities_done` says the text already went through
// the element-text escape.
void append_xml_attribute(String &out, const String &text, bool entities_done);

} // namespace kdjson::detail

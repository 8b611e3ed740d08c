/*
 * Turns strings into their JSON, XML name, XML text and XML attribute forms by table lookup. A
 * table says for each byte value whether it stands for itself and, if not, what replaces it. The
 * append functions pair a table with a search for the next replaced byte and hand both to
 * escape_runs, which copies untouched stretches whole. JSON has a faster search of its own; the
 * XML forms scan byte by byte.
 */
#include "escape.h"

#include <cstdint>
#include <cstring>
#include <initializer_list>

#include "json/kdjson_writer.h"
#include "json/kdjson_xml.h"

namespace kdjson {
namespace detail {
namespace {

struct EscapeTable {
    char text[256][8];
    std::uint8_t length[256];
    bool plain[256];   // the byte stands for itself
    bool unicode[256]; // written as a \u escape

    // Copies without a bounds check, so a replacement may have at most eight characters. `unicode`
    // is left as it was.
    void set(unsigned byte, const char *replacement) {
        std::uint8_t n = 0;
        while (replacement[n] != '\0') {
            text[byte][n] = replacement[n];
            ++n;
        }
        length[byte] = n;
        plain[byte] = false;
    }

    EscapeTable() {
        for (unsigned byte = 0; byte < 256; ++byte) {
            text[byte][0] = static_cast<char>(byte);
            length[byte] = 1;
            plain[byte] = true;
            unicode[byte] = false;
        }
    }
};

// find_json_escape tests for the same bytes with constants of its own, so a byte added here must
// be added there too, or its eight-byte steps would pass over it. Bytes from 0x80 up stand for
// themselves, which leaves UTF-8 sequences intact.
const EscapeTable &json_table() {
    static const EscapeTable table = [] {
        EscapeTable t;
        static const char hex[] = "0123456789abcdef";
        for (unsigned byte = 0; byte < 0x20; ++byte) {
            const char escape[] = {'\\', 'u', '0', '0', hex[byte >> 4], hex[byte & 15], '\0'};
            t.set(byte, escape);
            t.unicode[byte] = true;
        }
        t.set('\b', "\\b");
        t.set('\t', "\\t");
        t.set('\n', "\\n");
        t.set('\f', "\\f");
        t.set('\r', "\\r");
        for (unsigned byte : {'\b', '\t', '\n', '\f', '\r'})
            t.unicode[byte] = false;
        t.set('"', "\\\"");
        t.set('\\', "\\\\");
        t.set('/', "\\/");
        return t;
    }();
    return table;
}

const EscapeTable &xml_name_table() {
    static const EscapeTable table = [] {
        EscapeTable t;
        for (unsigned byte = 0; byte < 256; ++byte) {
            // Works on bytes, so a two-byte UTF-8 character becomes two underscores.
            const bool alnum = (byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z') ||
                               (byte >= '0' && byte <= '9');
            if (!alnum)
                t.set(byte, "_");
        }
        return t;
    }();
    return table;
}

struct Replacement {
    unsigned char byte;
    const char *text;
};

// A table in which only the listed bytes are replaced.
EscapeTable entity_table(std::initializer_list<Replacement> replacements) {
    EscapeTable t;
    for (const Replacement &r : replacements)
        t.set(r.byte, r.text);
    return t;
}

const EscapeTable &xml_text_table() {
    static const EscapeTable table = entity_table({{'<', "&lt;"}, {'>', "&gt;"}, {'&', "&amp;"}});
    return table;
}

const EscapeTable &xml_attribute_table(bool entities_done) {
    static const EscapeTable raw = entity_table({{'"', "&quot;"}, {'<', "&lt;"}, {'&', "&amp;"}});
    static const EscapeTable quotes_only = entity_table({{'"', "&quot;"}});
    // Text that already went through the element escape holds &amp; for '&'; the raw table would
    // turn that into &amp;amp;.
    return entities_done ? quotes_only : raw;
}

using Bytes = const unsigned char *;

// The first byte at or after `p` that `table` replaces; `end` when there is none.
Bytes next_replaced(Bytes p, Bytes end, const EscapeTable &table) {
    while (p != end && table.plain[*p])
        ++p;
    return p;
}

// The same for the JSON table (a control byte, '"', '/' or the backslash), looking at
// eight bytes at a time.
Bytes find_json_escape(Bytes p, Bytes end) {
    constexpr std::uint64_t ones = 0x0101010101010101ULL, highs = 0x8080808080808080ULL;
    // Non-zero exactly when some byte of w is zero. XOR with a repeated character turns each match
    // into zero, so the same test finds that character.
    auto has_zero = [](std::uint64_t w) { return (w - ones) & ~w & highs; };
    while (end - p >= 8) {
        std::uint64_t w;
        // memcpy because p need not be aligned for a 64-bit read.
        std::memcpy(&w, p, sizeof w);
        // Finds bytes below 0x20: 0x0a minus 0x20 wraps to 0xea, whose high bit is set, while 0x61
        // gives 0x41. `~w` drops bytes that had the high bit from the start.
        const std::uint64_t control = (w - ones * 0x20) & ~w & highs;
        if (control | has_zero(w ^ (ones * '"')) | has_zero(w ^ (ones * '/')) |
            has_zero(w ^ (ones * '\\')))
            break;
        p += 8;
    }
    // The word test only tells that a block holds a match. This scan finds which byte it is, and
    // also covers a tail shorter than eight.
    return next_replaced(p, end, json_table());
}

// The result points into the table, so the table must outlive it.
Escaped entry(const EscapeTable &table, unsigned char byte) {
    return {table.text[byte], table.length[byte], table.unicode[byte]};
}

// Appends `text` through `table`; `next` finds the next replaced byte. True when a \u
// escape was written.
template <class Next>
bool append_through(String &out, const String &text, const EscapeTable &table, Next next) {
    return escape_runs(
        text, next, [&table](unsigned char byte) { return entry(table, byte); },
        [&out](const char *run, std::size_t length) { out.append(run, length); });
}

void append_through(String &out, const String &text, const EscapeTable &table) {
    append_through(out, text, table, [&table](const char *p, const char *end) {
        return reinterpret_cast<const char *>(
            next_replaced(reinterpret_cast<Bytes>(p), reinterpret_cast<Bytes>(end), table));
    });
}

} // namespace

const char *next_json_escape(const char *p, const char *end) {
    return reinterpret_cast<const char *>(
        find_json_escape(reinterpret_cast<Bytes>(p), reinterpret_cast<Bytes>(end)));
}

Escaped json_escape(unsigned char byte) {
    return entry(json_table(), byte);
}

bool append_json_escaped(String &out, const String &text) {
    return append_through(out, text, json_table(), next_json_escape);
}

void append_xml_name(String &out, const String &text) {
    append_through(out, text, xml_name_table());
}

void append_xml_text(String &out, const String &text) {
    append_through(out, text, xml_text_table());
}

void append_xml_attribute(String &out, const String &text, bool entities_done) {
    append_through(out, text, xml_attribute_table(entities_done));
}

} // namespace detail

String escape_string(const String &text, bool quote) {
    String out;
    out.reserve(text.size() * 2 + 2);
    if (quote)
        out += '"';
    detail::append_json_escaped(out, text);
    if (quote)
        out += '"';
    return out;
}

namespace kdjson_xml {

String escape_attrib(const String &text) {
    String out;
    out.reserve(text.size());
    detail::append_xml_name(out, text);
    return out;
}

String escape_tag(const String &text) {
    String out;
    // The longest replacement, &amp;, has five bytes, so appending never has to reallocate.
    out.reserve(text.size() * 5);
    detail::append_xml_text(out, text);
    return out;
}

} // namespace kdjson_xml
} // namespace kdjson

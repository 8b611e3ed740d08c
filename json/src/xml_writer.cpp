// XML renderings of the value model in four dialects (JSONx, JXML, JXMLex, TaggedXML).
#include "xml_writer.h"
#include "escape.h"
#include "numbers.h"
#include "json/kdjson_xml.h"

namespace kdjson {
namespace detail {
namespace {

constexpr int xml_precision = 19;

void check_format(int format) {
    KDJSON_CHECK(format == kdjson::JSONx || format == kdjson::JXML || format == kdjson::JXMLex ||
                     format == kdjson::TaggedXML,
                 "format == kdjson::JSONx || format == kdjson::JXML || format == "
                 "kdjson::JXMLex || format == kdjson::TaggedXML");
}

// Any letter not listed, such as the '0' that append_tag passes for null and invalid values, reads
// as json:null.
const char *tagged_kind(char type) {
    switch (type) {
    case 'n':
        return "json:number";
    case 's':
        return "json:string";
    case 'b':
        return "json:boolean";
    case 'o':
        return "json:object";
    default:
        return "json:null";
    }
}

// An attribute holding `text` through the JSON escape, made safe for XML.
void json_attribute(String &out, const String &text, bool entities_done) {
    // Escapes in two layers, JSON first and XML over the result, so a reader undoes XML before
    // JSON.
    String escaped;
    append_json_escaped(escaped, text);
    append_xml_attribute(out, escaped, entities_done);
}

void indent(String &out, int depth) {
    // A negative depth gives no tabs; cast unclamped, -1 would become a huge count.
    out.append(static_cast<std::size_t>(depth > 0 ? depth : 0), '\t');
}

// The start tag's head in JXML: son="<type>[:<name>]".
void jxml_head(String &out, char type, const String &name) {
    out += "j son=\"";
    out += type;
    if (!name.empty()) {
        out += ':';
        json_attribute(out, name, false);
    }
    out += '"';
}

// Writes one element on its own line. text must already be fit for XML, as it goes out unchanged.
// In JXML, type 'n' with name a and text 5 gives the head j son="n:a", then 5, then the closing j
// tag.
void scalar(String &out, int format, int depth, const String &name, char type, const String &text) {
    indent(out, depth);
    append_open_tag(out, format, type, name, String(), text);
    out += text;
    append_close_tag(out, format, name);
    out += '\n';
}

} // namespace

// attrib goes in verbatim before the closing bracket, so it must bring its own leading space.
// value is used by JXMLex alone, and there only for a named element, which repeats it as an
// attribute.
void append_open_tag(String &out, int format, char type, const String &name, const String &attrib,
                     const String &value) {
    out += '<';
    switch (format) {
    case kdjson::JSONx:
        append_xml_name(out, name);
        break;
    case kdjson::JXML:
        jxml_head(out, type, name);
        break;
    case kdjson::JXMLex:
        jxml_head(out, type, name);
        // For type 'n', name a and value 5 the head grows to j son="n:a" a="5"; without a name
        // there is nothing to call the attribute.
        if (!name.empty()) {
            out += ' ';
            append_xml_name(out, name);
            out += "=\"";
            json_attribute(out, value, true); // the value text is element text already
            out += '"';
        }
        break;
    case kdjson::TaggedXML:
        if (name.empty())
            out += "JsonItem";
        else
            append_xml_name(out, name);
        out += " type=\"";
        out += tagged_kind(type);
        out += '"';
        if (!name.empty()) {
            out += " name=\"";
            json_attribute(out, name, false);
            out += '"';
        }
        break;
    default:
        // Reached only with a format that is none of the four cases, so this check ends the
        // process.
        check_format(format);
    }
    out += attrib;
    out += '>';
}

void append_close_tag(String &out, int format, const String &name) {
    switch (format) {
    case kdjson::JSONx:
        out += "</";
        append_xml_name(out, name);
        out += '>';
        break;
    case kdjson::JXML:
    case kdjson::JXMLex:
        out += "</j>";
        break;
    case kdjson::TaggedXML:
        if (name.empty()) {
            out += "</JsonItem>";
        } else {
            out += "</";
            append_xml_name(out, name);
            out += '>';
        }
        break;
    default:
        check_format(format);
    }
}

// Tests the type and sends the value to the matching writer; arrays and objects recurse back here
// for their contents. attrib reaches object elements only; numbers, strings, booleans and arrays
// drop it.
void append_tag(String &out, int format, int depth, const String &name, const Value &value,
                const String &attrib) {
    if (value.is<Number>()) {
        String text;
        append_number(text, value.get<Number>(), xml_precision);
        scalar(out, format, depth, name, 'n', text);
    } else if (value.is<String>()) {
        String text;
        append_xml_text(text, value.get<String>());
        // Array elements and other unnamed strings get this name in every dialect. An unnamed
        // number or boolean keeps its empty name, which TaggedXML writes as JsonItem.
        static const String no_name("NoTagName");
        scalar(out, format, depth, name.empty() ? no_name : name, 's', text);
    } else if (value.is<Boolean>()) {
        static const String yes("true"), no("false");
        scalar(out, format, depth, name, 'b', value.get<Boolean>() ? yes : no);
    } else if (value.is<Array>()) {
        append_array(out, format, depth, name, value.get<Array>());
    } else if (value.is<Object>()) {
        append_object(out, format, depth, name, value.get<Object>(), attrib);
    } else {
        // null, invalid and empty values close themselves
        indent(out, depth);
        // Passed as attrib, the slash lands just before the closing bracket, so no close tag may
        // follow.
        static const String self_closing(" /");
        append_open_tag(out, format, '0', name, self_closing, String());
        out += '\n';
    }
}

// Writes no element for the array as a whole: each element gets its own wrapper tag named after
// the array, and an empty array writes nothing. At depth 0 the wrappers stand at the margin and
// scalar elements one tab in.
void append_array(String &out, int format, int depth, const String &name, const Array &array) {
    String wrapper;
    append_xml_name(wrapper, name);
    for (const Value &element : array.values()) {
        indent(out, depth);
        out += '<';
        out += wrapper;
        out += ">\n";
        append_tag(out, format, depth + 1, String(), element, String());
        out += '\n';
        indent(out, depth);
        out += "</";
        out += wrapper;
        out += ">\n";
    }
}

void append_object(String &out, int format, int depth, const String &name, const Object &object,
                   const String &attrib) {
    // An unnamed object, such as the root or an array element, has no tag of its own: its members
    // are written directly, still one level deeper, and attrib is unused.
    if (name.empty()) {
        for (const auto &member : object.kv_map())
            append_tag(out, format, depth + 1, member.first, member.second, String());
        return;
    }
    indent(out, depth);
    append_open_tag(out, format, 'o', name, attrib, String());
    out += '\n';
    for (const auto &member : object.kv_map())
        append_tag(out, format, depth + 1, member.first, member.second, String());
    indent(out, depth);
    append_close_tag(out, format, name);
    out += '\n';
}

void check_xml_format(int format) {
    check_format(format);
}

} // namespace detail

namespace kdjson_xml {

String open_tag(int format, char type, const String &name, const String &attrib,
                const String &value) {
    String out;
    detail::append_open_tag(out, format, type, name, attrib, value);
    return out;
}

String close_tag(int format, const String &name) {
    String out;
    detail::append_close_tag(out, format, name);
    return out;
}

String tag(int format, int depth, const String &name, const Value &value, const String &attrib) {
    String out;
    detail::append_tag(out, format, depth, name, value, attrib);
    return out;
}

} // namespace kdjson_xml

String Object::xml(int format, const String &header, const String &attrib) const {
    (void)attrib; // root attributes have no effect: the root object has no element
    detail::check_xml_format(format);
    // The format check above must come first, because format indexes defheader. A header passed by
    // the caller replaces the default one entirely.
    String out = header.empty() ? String(kdjson_xml::defheader[format]) : header;
    detail::append_object(out, format, 0, String(), *this, String());
    return out;
}

String Array::xml(int format, const String &header, const String &attrib) const {
    (void)attrib; // root attributes have no effect: the root array has no element
    detail::check_xml_format(format);
    String out = header.empty() ? String(kdjson_xml::defheader[format]) : header;
    detail::append_array(out, format, 0, String(), *this);
    return out;
}

String Object::write(int format) const {
    // JSON is turned aside before xml, whose check ends the process for anything but the four XML
    // formats.
    if (format == JSON)
        return json();
    return xml(format, String(), String());
}

} // namespace kdjson

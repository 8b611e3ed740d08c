// validate, reformat and xml: the object or array that a text begins with (after its
// bytes up to 32; comments are not skipped here).
#include <istream>

#include "parser_impl.h"
#include "quiet_stream.h"
#include "source.h"
#include "xml_writer.h"
#include "json/kdjson_xml.h"

namespace kdjson {
namespace {

enum class Parsed { nothing, object, array };

// The first byte past the leading control bytes picks the parser: '{' fills object and '[' fills
// array, while the other container is left as it came. Any other byte or a failed parse gives
// nothing. What follows the parsed value is not looked at here.
template <class Source> Parsed read_document(Source &in, Object &object, Array &array) {
    in.skip_control();
    const int next = in.peek();
    if (next == '{')
        return detail::object(in, object, 1) ? Parsed::object : Parsed::nothing;
    if (next == '[')
        return detail::array(in, array, 1) ? Parsed::array : Parsed::nothing;
    return Parsed::nothing;
}

Parsed read_text(const String &text, Object &object, Array &array) {
    detail::MemorySource in(text.data(), text.data() + text.size());
    return read_document(in, object, array);
}

Parsed read_stream(std::istream &input, Object &object, Array &array) {
    // Declared before the source, so it is destroyed after it and is in place for the whole parse.
    detail::QuietStream quiet(input);
    detail::StreamSource in(input);
    return read_document(in, object, array);
}

// Nothing parsed gives an empty string, so whatever a failed parse left in the containers is not
// rendered.
String reformatted(Parsed parsed, const Object &object, const Array &array) {
    switch (parsed) {
    case Parsed::object:
        return object.json();
    case Parsed::array:
        return array.json();
    default:
        return String();
    }
}

// format indexes defheader directly, so callers must have passed it through check_xml_format. When
// nothing was parsed the result is still that format's default header, not an empty string.
String rendered(Parsed parsed, const Object &object, const Array &array, int format) {
    switch (parsed) {
    case Parsed::object:
        return object.xml(format, String(), String());
    case Parsed::array:
        return array.xml(format, String(), String());
    default:
        return kdjson_xml::defheader[format];
    }
}

} // namespace

bool validate(std::istream &input) {
    Object object;
    Array array;
    return read_stream(input, object, array) != Parsed::nothing;
}

bool validate(const String &text) {
    Object object;
    Array array;
    return read_text(text, object, array) != Parsed::nothing;
}

String reformat(std::istream &input) {
    Object object;
    Array array;
    return reformatted(read_stream(input, object, array), object, array);
}

String reformat(const String &text) {
    Object object;
    Array array;
    return reformatted(read_text(text, object, array), object, array);
}

String xml(std::istream &input, int format) {
    // Checked before any input is taken, since rendered may use format as an array index.
    detail::check_xml_format(format);
    Object object;
    Array array;
    return rendered(read_stream(input, object, array), object, array, format);
}

String xml(const String &text, int format) {
    detail::check_xml_format(format);
    Object object;
    Array array;
    return rendered(read_text(text, object, array), object, array, format);
}

} // namespace kdjson

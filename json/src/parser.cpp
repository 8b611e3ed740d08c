#include <istream>

#include "parser_impl.h"
#include "source.h"
#include "json/kdjson_parser.h"

namespace kdjson {
namespace {

// While a caller's stream is read its exception mask is off, so that no failure throws
// out of the parser; the mask is put back afterwards.
class QuietStream {
  public:
    explicit QuietStream(std::istream &input) : input_(input), mask_(input.exceptions()) {
        if (mask_ != std::ios_base::goodbit)
            input_.exceptions(std::ios_base::goodbit);
    }
    ~QuietStream() {
        if (mask_ == std::ios_base::goodbit)
            return;
        try {
            input_.exceptions(mask_);
        } catch (const std::ios_base::failure &) {
            // The state stays as the parse left it; the parse result tells the outcome.
        }
    }
    QuietStream(const QuietStream &) = delete;
    QuietStream &operator=(const QuietStream &) = delete;

  private:
    std::istream &input_;
    std::ios_base::iostate mask_;
};

detail::MemorySource memory(const String &text) {
    return detail::MemorySource(text.data(), text.data() + text.size());
}

} // namespace

bool Value::parse(const String &text) {
    auto in = memory(text);
    return detail::value(in, *this, 0);
}

bool Value::parse(std::istream &input) {
    return parse(input, *this);
}

bool Value::parse(std::istream &input, Value &value) {
    QuietStream quiet(input);
    detail::StreamSource in(input);
    return detail::value(in, value, 0);
}

bool Array::parse(const String &text) {
    auto in = memory(text);
    return detail::array(in, *this, 1);
}

bool Array::parse(std::istream &input) {
    return parse(input, *this);
}

bool Array::parse(std::istream &input, Array &array) {
    QuietStream quiet(input);
    detail::StreamSource in(input);
    return detail::array(in, array, 1);
}

bool Object::parse(const String &text) {
    auto in = memory(text);
    return detail::object(in, *this, 1);
}

bool Object::parse(std::istream &input) {
    return parse(input, *this);
}

bool Object::parse(std::istream &input, Object &object) {
    QuietStream quiet(input);
    detail::StreamSource in(input);
    return detail::object(in, object, 1);
}

bool parse_object(std::istream &input, Object &object) {
    return Object::parse(input, object);
}

bool parse_array(std::istream &input, Array &array) {
    return Array::parse(input, array);
}

bool parse_value(std::istream &input, Value &value) {
    return Value::parse(input, value);
}

bool parse_string(std::istream &input, String &out) {
    QuietStream quiet(input);
    detail::StreamSource in(input);
    out.clear();
    return detail::string(in, out);
}

bool parse_number(std::istream &input, Number &out) {
    QuietStream quiet(input);
    detail::StreamSource in(input);
    return detail::number(in, out);
}

bool parse_bool(std::istream &input, Boolean &out) {
    QuietStream quiet(input);
    detail::StreamSource in(input);
    return detail::boolean(in, out);
}

bool parse_null(std::istream &input) {
    QuietStream quiet(input);
    detail::StreamSource in(input);
    return detail::null(in);
}

bool parse_comment(std::istream &input) {
    QuietStream quiet(input);
    detail::StreamSource in(input);
    return detail::comment(in);
}

bool match(const String &literal, std::istream &input) {
    QuietStream quiet(input);
    detail::StreamSource in(input);
    return detail::match(literal.data(), literal.size(), in);
}

bool parse_identifier(std::istream &input, String &out) {
    QuietStream quiet(input);
    detail::StreamSource in(input);
    out.clear();
    return detail::identifier(in, out);
}

} // namespace kdjson

// Fuzz target for the JSON parser: every input is parsed as an object, an array and a
// value, from the byte string, from a string stream and from a stream that cannot seek and
// hands out one byte at a time; all must agree. What was parsed
// (also the part kept by a failed parse) is written compactly and indented and parsed
// again, copied, and rendered as XML. The process runs under a global locale with ','
// as decimal point, which must change nothing.
#include <cmath>
#include <cstdint>
#include <locale>
#include <sstream>
#include <streambuf>
#include <string>

#include "FuzzRequire.h"
#include "json/kdjson.h"

namespace {

constexpr std::size_t max_input = 64 * 1024;

// A stream buffer that cannot seek and holds one byte at a time.
class NoSeekBuffer : public std::streambuf {
  public:
    explicit NoSeekBuffer(const std::string &text) : text_(text) {}

  protected:
    int_type underflow() override {
        if (next_ == text_.size())
            return traits_type::eof();
        byte_ = text_[next_++];
        setg(&byte_, &byte_, &byte_ + 1);
        return traits_type::to_int_type(byte_);
    }

  private:
    const std::string &text_;
    std::size_t next_ = 0;
    char byte_ = 0;
};

struct CommaDecimal : std::numpunct<char> {
    char do_decimal_point() const override { return ','; }
};

// Numbers equal bit for bit, or (`close`) within what 19 significant digits keep.
bool same_number(kdjson::Number a, kdjson::Number b, bool close) {
    if (!close)
        return a == b && std::signbit(a) == std::signbit(b);
    return std::fabs(a - b) <= std::fabs(a) * 1e-17L + 1e-4940L;
}

bool same(const kdjson::Value &a, const kdjson::Value &b, bool close);

bool same(const kdjson::Array &a, const kdjson::Array &b, bool close) {
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (!same(a.values()[i], b.values()[i], close))
            return false;
    return true;
}

bool same(const kdjson::Object &a, const kdjson::Object &b, bool close) {
    if (a.size() != b.size())
        return false;
    auto j = b.kv_map().begin();
    for (auto i = a.kv_map().begin(); i != a.kv_map().end(); ++i, ++j)
        if (i->first != j->first || !same(i->second, j->second, close))
            return false;
    return true;
}

bool same(const kdjson::Value &a, const kdjson::Value &b, bool close) {
    if (a.is<kdjson::Number>())
        return b.is<kdjson::Number>() &&
               same_number(a.get<kdjson::Number>(), b.get<kdjson::Number>(), close);
    if (a.is<kdjson::String>())
        return b.is<kdjson::String>() && a.get<kdjson::String>() == b.get<kdjson::String>();
    if (a.is<kdjson::Boolean>())
        return b.is<kdjson::Boolean>() && a.get<kdjson::Boolean>() == b.get<kdjson::Boolean>();
    if (a.is<kdjson::Null>())
        return b.is<kdjson::Null>();
    if (a.is<kdjson::Array>())
        return b.is<kdjson::Array>() && same(a.get<kdjson::Array>(), b.get<kdjson::Array>(), close);
    if (a.is<kdjson::Object>())
        return b.is<kdjson::Object>() &&
               same(a.get<kdjson::Object>(), b.get<kdjson::Object>(), close);
    return a.empty() && b.empty();
}

// The indented writer leaves out the name of a member whose key is empty, so such a
// document does not read back from its indented text.
bool has_empty_key(const kdjson::Value &v);

bool has_empty_key(const kdjson::Array &a) {
    for (const kdjson::Value &e : a.values())
        if (has_empty_key(e))
            return true;
    return false;
}

bool has_empty_key(const kdjson::Object &o) {
    for (const auto &member : o.kv_map())
        if (member.first.empty() || has_empty_key(member.second))
            return true;
    return false;
}

bool has_empty_key(const kdjson::Value &v) {
    if (v.is<kdjson::Array>())
        return has_empty_key(v.get<kdjson::Array>());
    if (v.is<kdjson::Object>())
        return has_empty_key(v.get<kdjson::Object>());
    return false;
}

// The compact text with enough digits to give every number back exactly.
template <class T> std::string compact(const T &v) {
    std::ostringstream os;
    os.imbue(std::locale::classic());
    os.precision(21);
    os << v;
    return os.str();
}

template <class T> void render_xml(const T &v) {
    for (int format : {kdjson::JSONx, kdjson::JXML, kdjson::JXMLex, kdjson::TaggedXML})
        REQUIRE(!v.xml(format, "", "").empty());
}

// Parses `text` as a T from the string and from a stream, then checks what it got.
template <class T> bool check_container(const std::string &text) {
    T from_string;
    const bool ok = from_string.parse(text);
    T from_stream;
    std::istringstream in(text);
    REQUIRE(T::parse(in, from_stream) == ok);
    REQUIRE(same(from_string, from_stream, false));
    T from_no_seek;
    NoSeekBuffer buffer(text);
    std::istream no_seek(&buffer);
    REQUIRE(T::parse(no_seek, from_no_seek) == ok);
    REQUIRE(same(from_string, from_no_seek, false));

    T again;
    REQUIRE(again.parse(compact(from_string)));
    REQUIRE(same(again, from_string, false));

    const std::string indented = from_string.json();
    if (!has_empty_key(from_string)) {
        T pretty;
        REQUIRE(pretty.parse(indented));
        REQUIRE(same(pretty, from_string, true));
    }

    T copy(from_string);
    T assigned;
    assigned = copy;
    copy.reset();
    REQUIRE(same(assigned, from_string, false));
    render_xml(from_string);
    return ok;
}

void check_value(const std::string &text) {
    kdjson::Value from_string;
    const bool ok = from_string.parse(text);
    kdjson::Value from_stream;
    std::istringstream in(text);
    REQUIRE(kdjson::Value::parse(in, from_stream) == ok);
    REQUIRE(same(from_string, from_stream, false));
    kdjson::Value from_no_seek;
    NoSeekBuffer buffer(text);
    std::istream no_seek(&buffer);
    REQUIRE(kdjson::Value::parse(no_seek, from_no_seek) == ok);
    REQUIRE(same(from_string, from_no_seek, false));
    if (!ok) {
        REQUIRE(from_string.empty());
        return;
    }
    kdjson::Value again;
    REQUIRE(again.parse(compact(from_string)));
    REQUIRE(same(again, from_string, false));
    kdjson::Value copy(from_string);
    REQUIRE(same(copy, from_string, false));
}

void check_utilities(const std::string &text, bool object_ok, bool array_ok) {
    std::size_t start = 0;
    while (start < text.size() && static_cast<unsigned char>(text[start]) <= 32)
        ++start;
    const char first = start < text.size() ? text[start] : '\0';
    // The utilities skip bytes up to 32 and no comments, the parsers whitespace and
    // comments: they agree whenever the text starts with the bracket or brace itself.
    const bool expected =
        (first == '{' && object_ok && start == 0) || (first == '[' && array_ok && start == 0);
    const bool valid = kdjson::validate(text);
    if (start == 0)
        REQUIRE(valid == expected);
    REQUIRE(kdjson::reformat(text).empty() == !valid);
    std::istringstream in(text);
    REQUIRE(kdjson::validate(in) == valid);
    const std::string rendered = kdjson::xml(text, kdjson::JXML);
    if (!valid)
        REQUIRE(rendered == kdjson::kdjson_xml::defheader[kdjson::JXML]);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    std::locale::global(std::locale(std::locale::classic(), new CommaDecimal));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    if (size > max_input)
        return 0;
    const std::string text(reinterpret_cast<const char *>(data), size);
    const bool object_ok = check_container<kdjson::Object>(text);
    const bool array_ok = check_container<kdjson::Array>(text);
    check_value(text);
    check_utilities(text, object_ok, array_ok);
    return 0;
}

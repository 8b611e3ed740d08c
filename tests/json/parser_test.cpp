// The parser over a table of inputs: every row is parsed from the byte string and from
// an input stream, and both must give the same outcome and the same structure (also the
// part that stays filled after a failure).
#include <gtest/gtest.h>

#include <ext/stdio_filebuf.h>
#include <functional>
#include <iterator>
#include <locale>
#include <memory>
#include <pthread.h>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <unistd.h>

#include "json_test_support.h"
#include "json/kdjson.h"

namespace {

using kdjson_test::describe;

enum class Kind { object, array, value };

// One table row. The structure is compared for failures too, and the types differ there: an Object
// or Array keeps the members read so far, while a failed Value is described as empty. So [1 2]
// leaves [1] as an Array but nothing as a Value. Keys are listed in sorted order, whatever order
// the input has.
struct Case {
    Kind kind;
    std::string input;
    bool ok;
    std::string structure; // describe() of what the parse left
};

// GoogleTest prints a failing row through this operator. describe writes control bytes as escapes,
// so an input with line breaks stays on one line.
std::ostream &operator<<(std::ostream &os, const Case &c) {
    return os << "input " << describe(kdjson_test::text(c.input));
}

// The inputs a parse can read from.
enum class Input { string, string_stream, no_seek, pipe };

// A stream buffer that cannot seek and hands out one byte at a time: nothing can be read
// again except the one byte taken last.
class NoSeekBuffer : public std::streambuf {
  public:
    explicit NoSeekBuffer(const std::string &text) : text_(text) {}

  protected:
    // The get area is the single member byte_, and each refill overwrites it. One unget after a
    // read therefore works and a second does not, so a parser that has to go back further than one
    // character fails on this input.
    int_type underflow() override {
        if (next_ == text_.size())
            return traits_type::eof();
        byte_ = text_[next_++];
        setg(&byte_, &byte_, &byte_ + 1);
        return traits_type::to_int_type(byte_);
    }
    // A position of -1 is the library's sign of failure: tellg reports it and seekg sets failbit,
    // so rewinding by position does not work here.
    pos_type seekoff(off_type, std::ios_base::seekdir, std::ios_base::openmode) override {
        return pos_type(off_type(-1));
    }
    pos_type seekpos(pos_type, std::ios_base::openmode) override { return pos_type(off_type(-1)); }

  private:
    std::string text_;
    std::size_t next_ = 0;
    char byte_ = 0;
};

// The read end of a pipe that holds `text` (small enough for the pipe's buffer).
class PipeInput {
  public:
    // The whole text is written before anything reads, on the same thread. A text larger than the
    // pipe's capacity would block in write forever, which is why the large document below has a
    // writer thread.
    explicit PipeInput(const std::string &text) {
        int ends[2];
        if (pipe(ends) != 0)
            throw std::runtime_error("pipe");
        const ssize_t written = write(ends[1], text.data(), text.size());
        // Without this close the reader would wait for more bytes instead of seeing the end of the
        // input.
        close(ends[1]);
        if (written != static_cast<ssize_t>(text.size()))
            throw std::runtime_error("write");
        // The buffer takes over the descriptor and closes it when it is destroyed.
        buffer_ = std::make_unique<__gnu_cxx::stdio_filebuf<char>>(ends[0], std::ios_base::in);
        stream_ = std::make_unique<std::istream>(buffer_.get());
    }
    std::istream &stream() { return *stream_; }

  private:
    std::unique_ptr<__gnu_cxx::stdio_filebuf<char>> buffer_;
    std::unique_ptr<std::istream> stream_;
};

struct Outcome {
    bool ok;
    std::string structure;
    std::string rest; // what a successful parse left unread
    bool operator==(const Outcome &o) const {
        return ok == o.ok && structure == o.structure && rest == o.rest;
    }
};

std::ostream &operator<<(std::ostream &os, const Outcome &o) {
    return os << (o.ok ? "ok " : "failed ") << o.structure << " rest "
              << describe(kdjson_test::text(o.rest));
}

std::string rest_of(std::istream &in) {
    in.clear();
    // Iterating over the buffer skips no whitespace, so a space right behind the parsed value
    // stays in the result.
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Parses `input` as `kind` from the stream (or, when it is null, from the byte string).
Outcome parse(Kind kind, const std::string &input, std::istream *in) {
    bool ok = false;
    std::string structure;
    switch (kind) {
    case Kind::object: {
        kdjson::Object o;
        ok = in ? kdjson::Object::parse(*in, o) : o.parse(input);
        structure = describe(o);
        break;
    }
    case Kind::array: {
        kdjson::Array a;
        ok = in ? kdjson::Array::parse(*in, a) : a.parse(input);
        structure = describe(a);
        break;
    }
    default: {
        kdjson::Value v;
        ok = in ? kdjson::Value::parse(*in, v) : v.parse(input);
        structure = describe(v);
        break;
    }
    }
    // The rest stays empty after a failure, so where a failed parse leaves its stream is not
    // compared.
    return {ok, structure, ok && in ? rest_of(*in) : std::string()};
}

Outcome parse(Kind kind, const std::string &input, Input from) {
    switch (from) {
    case Input::string_stream: {
        std::istringstream in(input);
        return parse(kind, input, &in);
    }
    case Input::no_seek: {
        NoSeekBuffer buffer(input);
        std::istream in(&buffer);
        return parse(kind, input, &in);
    }
    case Input::pipe: {
        PipeInput in(input);
        return parse(kind, input, &in.stream());
    }
    default:
        return parse(kind, input, nullptr);
    }
}

class ParserTable : public ::testing::TestWithParam<Case> {};

// Every stream, seekable or not, reads as the byte string does, and leaves the same rest
// unread after a successful parse.
TEST_P(ParserTable, StringAndStreamsGiveTheExpectedStructure) {
    const Case &c = GetParam();
    const Outcome from_string = parse(c.kind, c.input, Input::string);
    EXPECT_EQ(from_string.ok, c.ok);
    EXPECT_EQ(from_string.structure, c.structure);
    // An Outcome from the byte string has no rest, so it is compared with the first stream part by
    // part. That stream then serves as the reference for the two others, the rest included.
    const Outcome from_stream = parse(c.kind, c.input, Input::string_stream);
    EXPECT_EQ(from_stream.ok, from_string.ok);
    EXPECT_EQ(from_stream.structure, from_string.structure);
    EXPECT_EQ(parse(c.kind, c.input, Input::no_seek), from_stream) << "a stream that cannot seek";
    EXPECT_EQ(parse(c.kind, c.input, Input::pipe), from_stream) << "a pipe";
}

// Rules the rows below fix: an empty place before a comma becomes null, but before the closing
// bracket it adds nothing, so [1,,2] gives [1,null,2], [,] gives [null] and [1,] gives [1].
// Likewise {'a':,'b':1} stores null under a, and {'a':} stores no member. A repeated key takes the
// last value that parses: {'a':1,'a':2} gives 2, and {'a':1,'a':x} fails with 1 kept. A Value
// stops after its first complete value, so 1.2.3 is accepted as 1.2 there and rejected inside an
// array.
const Kind O = Kind::object, A = Kind::array, V = Kind::value;

// Valid and lenient input.
INSTANTIATE_TEST_SUITE_P(
    Accepted, ParserTable,
    ::testing::Values(
        Case{O, "{'b': 1, 'a': [true, null, 'x']}", true, R"({"a":[true,null,"x"],"b":1})"},
        Case{O, R"({"k": "v", "n": -2})", true, R"({"k":"v","n":-2})"}, Case{O, "{}", true, "{}"},
        Case{A, "[]", true, "[]"}, Case{A, " \t\r\n\v\f[ \v1\f ] ", true, "[1]"},
        Case{A, "[1,,2]", true, "[1,null,2]"}, Case{A, "[,1]", true, "[null,1]"},
        Case{A, "[,]", true, "[null]"}, Case{A, "[,,]", true, "[null,null]"},
        Case{A, "[1,]", true, "[1]"}, Case{O, "{'a':1,}", true, R"({"a":1})"},
        Case{O, "{'a':,'b':1}", true, R"({"a":null,"b":1})"}, Case{O, "{'a':}", true, "{}"},
        Case{O, "{'b':1,'a':}", true, R"({"b":1})"}, Case{O, "{'a':1,'a':2}", true, R"({"a":2})"},
        Case{O, "//c\n{'a':1}", true, R"({"a":1})"},
        Case{O, "// one\r// two\n  {'a' // three\n : 1}", true, R"({"a":1})"},
        Case{A, "[1, // c\n2]", true, "[1,2]"},
        Case{A, "[t//c\nrue, nu//c\nll]", true, "[true,null]"},
        Case{O, "{'a':1} further words", true, R"({"a":1})"},
        Case{A, R"(['a\'b', "a\'b", 'a"b', "\x", "\/", "\\"])", true,
             R"(["a'b","a\x5C'b","a\x22b","\x5Cx","/","\x5C"])"},
        Case{A, R"(["\b\f\n\r\t"])", true, R"(["\x08\x0C\x0A\x0D\x09"])"},
        Case{A, R"(['\u0041', '\u004G', '\u00e9', '\u20ac', '\u0000'])", true,
             R"(["A","\x04","\xE9","\xAC","\x00"])"},
        Case{A, "['raw\x01\n\xff']", true, R"(["raw\x01\x0A\xFF"])"},
        Case{A, "[-1.5e3, +7, 007, .5, 5., -.5e-3, 1E+05, -0]", true,
             "[-1500,7,7,0.5,5,-0.0005,100000,-0]"},
        Case{A, "[1e-99999]", true, "[0]"},
        Case{A, "[0.1, 123456789012345678901234567890, 1.7976931348623157e308]", true,
             "[0.1,1.23456789012345679e+29,"
             "1.7976931348623157e+308]"},
        // A broken inner array followed by an object: the object takes its place.
        Case{A, "[[1 {'k':2}]", true, R"([{"k":2}])"},
        Case{O, "{'a':[1 {'k':2}}", true, R"({"a":{"k":2}})"},
        Case{V, "[1 {'k':2}", true, R"({"k":2})"}, Case{V, "  'x'", true, R"("x")"},
        Case{V, "5", true, "5"}, Case{V, "true", true, "true"}, Case{V, "false", true, "false"},
        Case{V, "null", true, "null"}, Case{V, ",", true, "null"}, Case{V, "nullx", true, "null"},
        Case{V, "1.2.3", true, "1.2"}, Case{V, "//c\n[1]", true, "[1]"}));

// Rejected and truncated input: what stays filled after the failure.
INSTANTIATE_TEST_SUITE_P(
    Rejected, ParserTable,
    ::testing::Values(
        Case{O, "", false, "{}"}, Case{A, "", false, "[]"}, Case{V, "", false, "<empty>"},
        Case{A, "  // only a comment", false, "[]"}, Case{A, "x[1]", false, "[]"},
        Case{O, "[1]", false, "{}"}, Case{A, "{}", false, "[]"}, Case{O, "{a:1}", false, "{}"},
        Case{O, "{'a': /*c*/ 1}", false, "{}"}, Case{O, "/*c*/{'a':1}", false, "{}"},
        Case{A, "[1,/]", false, "[1]"}, Case{O, "{,'a':1}", false, "{}"},
        Case{O, "{'a':1,,}", false, R"({"a":1})"}, Case{O, "{'a' 1}", false, "{}"},
        Case{O, "{'a':1 'b':2}", false, R"({"a":1})"},
        Case{O, "{'a':1, 'b': x}", false, R"({"a":1})"},
        Case{O, "{'a':1,'b':{'c':[1,2 x]}}", false, R"({"a":1})"},
        Case{O, "{'a':1,'a':x}", false, R"({"a":1})"}, Case{A, "[1 2]", false, "[1]"},
        Case{A, "[1, 2 x]", false, "[1,2]"}, Case{A, "[0x1F]", false, "[0]"},
        Case{A, "[1.2.3]", false, "[1.2]"}, Case{A, "[1e]", false, "[]"},
        Case{A, "[1e+]", false, "[]"}, Case{A, "[.]", false, "[]"}, Case{A, "[-]", false, "[]"},
        Case{A, "[--1]", false, "[]"}, Case{A, "[- 1]", false, "[]"},
        Case{A, "[1e99999]", false, "[]"}, Case{A, "[-1e99999]", false, "[]"},
        Case{A, "[NaN]", false, "[]"}, Case{A, "[Infinity]", false, "[]"},
        Case{A, "[True]", false, "[]"}, Case{A, "[NULL]", false, "[]"},
        Case{A, "[nul]", false, "[]"},
        // A comment inside a keyword that then fails to match cannot be put back.
        Case{A, "[t//c\nrux]", false, "[]"}, Case{A, "[1, t//c\nx, 2]", false, "[1]"},
        Case{A, "[t//c\nnull]", false, "[]"}, Case{A, "[n//c\n{'a':1}]", false, "[]"},
        Case{A, "['abc", false, "[]"}, Case{A, "[\"a\\", false, "[]"},
        Case{A, R"(["\u"])", false, "[]"}, Case{A, R"(["\u00)", false, "[]"},
        Case{V, "nul", false, "<empty>"}, Case{V, "-", false, "<empty>"},
        Case{V, "[1 2]", false, "<empty>"}, Case{V, "{'a':1", false, "<empty>"},
        Case{V, "/x", false, "<empty>"}, Case{V, "}", false, "<empty>"}, Case{A, "[", false, "[]"},
        Case{A, "[1", false, "[1]"}, Case{A, "[1,", false, "[1]"}, Case{A, "[tru", false, "[]"},
        Case{A, "[[1,2],[3", false, "[[1,2]]"}, Case{O, "{\"k\":\"v\"", false, R"({"k":"v"})"},
        Case{O, "{\"k\":", false, "{}"}, Case{O, "{\"k", false, "{}"}, Case{O, "{", false, "{}"},
        Case{O, "{'a':1, 'b':", false, R"({"a":1})"}));

// Strings are scanned eight bytes at a time: a closing quote, an escaped quote or an
// escaped backslash at any position of texts around that width reads the same as a byte
// by byte reading does, from the string and from a stream.
TEST(ParserStrings, EscapesAndTheClosingQuoteAtEveryPosition) {
    for (std::size_t length = 0; length <= 20; ++length) {
        for (std::size_t at = 0; at <= length; ++at) {
            for (const char *escape : {"\\\"", "\\\\", "\\n"}) {
                std::string body(length, 'x');
                std::string expected = body;
                body.insert(at, escape);
                // Two characters go into the input and one into the expected text. The escaped
                // quote and backslash stand for themselves, which is the second character of the
                // escape; the n has to be mapped to a line feed.
                expected.insert(at, escape[1] == 'n' ? "\n" : std::string(1, escape[1]));
                // The second string shows that the first one ended at the right quote: a closing
                // quote that is missed, or an escaped one taken for the end, would shift or break
                // it.
                const std::string input =
                    "[\"" + body + "\", \"" + std::string(length, 'y') + "\"]";
                kdjson::Array a;
                ASSERT_TRUE(a.parse(input)) << input;
                ASSERT_EQ(a.size(), 2u);
                EXPECT_EQ(a.get<kdjson::String>(0), expected) << input;
                EXPECT_EQ(a.get<kdjson::String>(1), std::string(length, 'y')) << input;
                EXPECT_EQ(parse(Kind::array, input, Input::no_seek),
                          parse(Kind::array, input, Input::string_stream))
                    << input;
            }
        }
    }
}

// The leading space is the check: a parser that read one character past the closing brace, or
// skipped whitespace there, would hand over a shorter rest.
TEST(ParserStream, LeavesWhatFollowsTheValueUnread) {
    std::istringstream in("{'a':1} rest");
    kdjson::Object o;
    ASSERT_TRUE(kdjson::Object::parse(in, o));
    std::string rest;
    std::getline(in, rest);
    EXPECT_EQ(rest, " rest");
}

// A document far larger than the pipe's buffers, written while it is read: every refill
// boundary falls somewhere in a literal, a comment, a number or a string.
TEST(ParserStream, ALargeDocumentThroughAPipeReadsAsItsText) {
    // An entry is 67 bytes, and 6000 of them make about 402 KB. As 67 is odd, the ends of blocks
    // with a power-of-two size move through the entry instead of hitting the same place again and
    // again.
    std::string text = "{'list': [";
    for (int i = 0; i < 6000; ++i)
        text += "true, false, null, -12.5e-1, 'a\\'b', [1, {'k': nu//c\nll}], // note\n";
    text += "0]} rest";
    kdjson::Object expected;
    ASSERT_TRUE(expected.parse(text));

    int ends[2];
    ASSERT_EQ(pipe(ends), 0);
    // The writer needs its own thread: a pipe holds less than this text, so writing first and
    // reading after would block. The text is captured by reference and must outlive the thread.
    std::thread writer([&] {
        std::size_t done = 0;
        while (done < text.size()) {
            // write may take fewer bytes than offered, so done carries the remainder into the next
            // round. After an error the close below cuts the document short, and the test fails
            // instead of hanging.
            const ssize_t n = write(ends[1], text.data() + done, text.size() - done);
            if (n <= 0)
                break;
            done += static_cast<std::size_t>(n);
        }
        close(ends[1]);
    });
    __gnu_cxx::stdio_filebuf<char> buffer(ends[0], std::ios_base::in);
    std::istream in(&buffer);
    kdjson::Object o;
    const bool ok = kdjson::Object::parse(in, o);
    // Draining the pipe has to come before the join. If the parse stopped early, the writer could
    // be blocked on a full pipe and the join would never return.
    const std::string rest = rest_of(in);
    writer.join();
    // The assertion waits until after the join, because it returns from the test on failure, and
    // destroying a thread that is still joinable terminates the process.
    ASSERT_TRUE(ok);
    EXPECT_EQ(describe(o), describe(expected));
    EXPECT_EQ(rest, " rest");
}

TEST(ParserStream, NeverThrowsWhateverTheExceptionMask) {
    std::istringstream in("[1, 2");
    // With this mask, reaching the end of the text would make the stream throw. The parser has to
    // hold that back and have the mask in place again when it returns.
    in.exceptions(std::ios_base::failbit | std::ios_base::badbit | std::ios_base::eofbit);
    kdjson::Array a;
    bool ok = true;
    EXPECT_NO_THROW(ok = kdjson::Array::parse(in, a));
    EXPECT_FALSE(ok);
    EXPECT_EQ(describe(a), "[1,2]");
    EXPECT_EQ(in.exceptions(),
              std::ios_base::failbit | std::ios_base::badbit | std::ios_base::eofbit);
}

TEST(ParserReuse, AFailedParseReleasesThePayloadAndKeepsTheTag) {
    kdjson::Value s = kdjson_test::text("old");
    EXPECT_FALSE(s.parse("x"));
    EXPECT_TRUE(s.empty());
    EXPECT_FALSE(s.is<kdjson::String>()); // never read through get

    // Unlike the string above, which is released and leaves the Value empty, the number stays
    // readable with its old 5. Code that reuses a Value must therefore go by the result of parse
    // and not by empty.
    kdjson::Value n = kdjson_test::number(5);
    EXPECT_FALSE(n.parse("x"));
    ASSERT_TRUE(n.is<kdjson::Number>()); // a number has no payload to release
    EXPECT_EQ(n.get<kdjson::Number>(), 5);

    // A text streamed into an Object waits as the key for the next item. The parse in between adds
    // its own member and leaves that key waiting, so the 2 lands under pending.
    kdjson::Object o;
    o << kdjson_test::text("pending");
    EXPECT_TRUE(o.parse("{'a':1}"));
    o << kdjson_test::number(2); // the parse left the pending key alone
    EXPECT_EQ(describe(o), R"({"a":1,"pending":2})");
}

// Nesting depth: a document from outside must not be able to exhaust the stack.
std::string nested_arrays(std::size_t depth, const std::string &inner = "1") {
    return std::string(depth, '[') + inner + std::string(depth, ']');
}

// The limit is inclusive: max_depth levels pass and one more fails, for arrays, for objects and
// for a Value that holds them, which adds no level of its own.
TEST(ParserDepth, AcceptsUpToTheLimitAndFailsCleanlyPastIt) {
    kdjson::Array a;
    EXPECT_TRUE(a.parse(nested_arrays(kdjson::max_depth)));
    EXPECT_FALSE(a.parse(nested_arrays(kdjson::max_depth + 1)));

    kdjson::Value v;
    EXPECT_TRUE(v.parse(nested_arrays(kdjson::max_depth)));
    EXPECT_FALSE(v.parse(nested_arrays(kdjson::max_depth + 1)));

    std::string objects;
    for (unsigned i = 0; i < kdjson::max_depth; ++i)
        objects += "{'k':";
    objects += "1" + std::string(kdjson::max_depth, '}');
    kdjson::Object o;
    EXPECT_TRUE(o.parse(objects));
    EXPECT_FALSE(o.parse("{'k':" + objects + "}"));
}

TEST(ParserDepth, AHostileDocumentFailsAndKeepsWhatCameBefore) {
    kdjson::Array a;
    // None of the 200000 brackets is closed. A parser that recursed for each would run out of
    // stack before it met the end, so the limit has to stop it on the way down.
    EXPECT_FALSE(a.parse("[1, " + std::string(200000, '[')));
    EXPECT_EQ(describe(a), "[1]");

    std::string mixed;
    for (int i = 0; i < 100000; ++i)
        mixed += "[{'a':";
    kdjson::Object o;
    EXPECT_FALSE(o.parse("{'x':1, 'y':" + mixed));
    EXPECT_EQ(describe(o), R"({"x":1})");

    std::istringstream in("[" + std::string(200000, '['));
    EXPECT_FALSE(kdjson::Array::parse(in, a));
}

TEST(ParserDepth, TheDeepestAcceptedDocumentCopiesWritesAndFrees) {
    kdjson::Array a;
    ASSERT_TRUE(a.parse(nested_arrays(kdjson::max_depth, "'x'")));
    kdjson::Array copy(a);
    const std::string pretty = copy.json();
    EXPECT_EQ(std::count(pretty.begin(), pretty.end(), '['), kdjson::max_depth);
    std::ostringstream compact;
    compact << a;
    // With one item per array there are no separators, so the compact text equals the input except
    // for the kind of quotes.
    EXPECT_EQ(compact.str(), nested_arrays(kdjson::max_depth, "\"x\""));
    EXPECT_FALSE(a.xml(kdjson::JXML, "", "").empty());
}

#if defined(__SANITIZE_ADDRESS__)
constexpr std::size_t host_stack = 8 * 1024 * 1024; // sanitizer frames are far larger
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
// GCC announces the sanitizer through a macro and Clang through __has_feature. The call stands in
// an #if of its own, since a preprocessor without __has_feature could not parse it in the same
// condition.
constexpr std::size_t host_stack = 8 * 1024 * 1024;
#else
constexpr std::size_t host_stack = 512 * 1024;
#endif
#else
constexpr std::size_t host_stack = 512 * 1024;
#endif

// Runs `work` on a thread with a stack of `bytes`, as a host thread may have.
void on_small_stack(std::size_t bytes, const std::function<void()> &work) {
    // std::thread has no way to set a stack size, so the thread comes from pthreads. The ASSERT
    // macros return without a value on failure, which is why this function has to be void.
    pthread_attr_t attributes;
    ASSERT_EQ(pthread_attr_init(&attributes), 0);
    ASSERT_EQ(pthread_attr_setstacksize(&attributes, bytes), 0);
    pthread_t thread;
    auto run = [](void *arg) -> void * {
        (*static_cast<const std::function<void()> *>(arg))();
        return nullptr;
    };
    ASSERT_EQ(pthread_create(&thread, &attributes, run, const_cast<std::function<void()> *>(&work)),
              0);
    // The join keeps work, which the thread reaches through a bare pointer, alive until the thread
    // is done, and it makes the results written there visible to the caller.
    pthread_join(thread, nullptr);
    pthread_attr_destroy(&attributes);
}

TEST(ParserDepth, TheDeepestDocumentsFitAHostThreadStack) {
    std::string objects;
    for (unsigned i = 0; i < kdjson::max_depth; ++i)
        objects += "{'k':";
    objects += "1" + std::string(kdjson::max_depth, '}');
    const std::string arrays = nested_arrays(kdjson::max_depth);
    // Set by the last step on the small stack. A failed step leaves it false, and a stack overflow
    // ends the process before the check.
    bool done = false;
    on_small_stack(host_stack, [&] {
        kdjson::Object o;
        kdjson::Array a;
        std::istringstream in(objects), in_arrays(arrays);
        bool ok = o.parse(objects) && a.parse(arrays) && kdjson::Object::parse(in, o) &&
                  kdjson::Array::parse(in_arrays, a);
        kdjson::Object copy(o);
        std::ostringstream compact;
        compact << copy << a;
        ok = ok && !copy.json().empty() && !a.json().empty() &&
             !o.xml(kdjson::TaggedXML, "", "").empty() && !a.xml(kdjson::JXML, "", "").empty();
        done = ok;
    });
    EXPECT_TRUE(done);
}

// A comma-decimal locale, as a host may install process-wide.
struct CommaDecimal : std::numpunct<char> {
    // Under these rules 1.5 is no plain decimal and 1.000 reads as one thousand, so a parser or
    // writer that picks up the global locale gives itself away.
    char do_decimal_point() const override { return ','; }
    char do_thousands_sep() const override { return '.'; }
    std::string do_grouping() const override { return "\3"; }
};

class GlobalLocale : public ::testing::Test {
  protected:
    void SetUp() override {
        // The locale owns the facet and deletes it. The call returns the old global locale, which
        // TearDown puts back because later tests may run in the same process.
        previous_ = std::locale::global(std::locale(std::locale::classic(), new CommaDecimal));
    }
    void TearDown() override { std::locale::global(previous_); }

  private:
    std::locale previous_;
};

TEST_F(GlobalLocale, NumbersAndWhitespaceFollowTheClassicLocale) {
    kdjson::Array a;
    ASSERT_TRUE(a.parse("[1.5]"));
    EXPECT_EQ(describe(a), "[1.5]");
    // The comma must separate two items here, although the global locale would make it the decimal
    // point of a single number.
    ASSERT_TRUE(a.parse("[1,5]"));
    EXPECT_EQ(describe(a), "[1,5]");
    ASSERT_TRUE(a.parse("[1.000]"));
    EXPECT_EQ(describe(a), "[1]");

    std::istringstream in("[2.5, 1.000]");
    in.imbue(std::locale()); // the comma locale
    ASSERT_TRUE(kdjson::Array::parse(in, a));
    EXPECT_EQ(describe(a), "[2.5,1]");

    EXPECT_EQ(a.json(), "[\n\t2.5,\n\t1 \n] \n");
    EXPECT_NE(a.xml(kdjson::JSONx, "", "").find("<>2.5</>"), std::string::npos);
}

TEST(ParserBlocks, CommentMatchAndIdentifier) {
    std::istringstream comment("// text\r\n  next");
    EXPECT_TRUE(kdjson::parse_comment(comment));
    EXPECT_EQ(comment.get(), 'n');

    std::istringstream slash("/x");
    EXPECT_FALSE(kdjson::parse_comment(slash));
    EXPECT_EQ(slash.get(), '/'); // the probe consumed nothing

    std::istringstream literal("  tr//c\nue");
    EXPECT_TRUE(kdjson::match("true", literal));
    // A mismatch without a comment goes back to the first letter; the rejected rows above show
    // that a comment in the middle prevents this.
    std::istringstream mismatch("  trux");
    EXPECT_FALSE(kdjson::match("true", mismatch));
    EXPECT_EQ(mismatch.get(), 't'); // only the whitespace went

    struct Row {
        std::string input;
        bool ok;
        std::string out;
    };
    // Success depends on meeting a colon: abc without one fails, though its letters are already in
    // out. The space and the hyphen in a b-c are dropped on the way, a leading digit is refused,
    // and a colon alone gives an empty identifier.
    for (const Row &row :
         {Row{"  abc_1$ :", true, "abc_1$"}, Row{":", true, ""}, Row{"a b-c:", true, "abc"},
          Row{"1abc:", false, ""}, Row{"abc", false, "abc"}}) {
        std::istringstream in(row.input);
        std::string out;
        EXPECT_EQ(kdjson::parse_identifier(in, out), row.ok) << row.input;
        EXPECT_EQ(out, row.out) << row.input;
        if (row.ok) {
            EXPECT_EQ(in.get(), ':') << "the colon is left unread";
        }
    }

    // The exponent is applied, 12.5e1 being 125, and reading stops at the first character that
    // cannot belong to the number.
    std::istringstream number(" 12.5e1x");
    kdjson::Number n = 0;
    EXPECT_TRUE(kdjson::parse_number(number, n));
    EXPECT_EQ(n, 125);
    EXPECT_EQ(number.get(), 'x');
    std::istringstream bad(" 1e+x");
    EXPECT_FALSE(kdjson::parse_number(bad, n));
    EXPECT_EQ(bad.get(), '1'); // back where the number began
}

} // namespace

// The compact and the indented writer: exact output.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <iomanip>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "json_test_support.h"
#include "json/kdjson.h"

namespace {

using kdjson::Array;
using kdjson::Object;
using kdjson::Value;
using kdjson_test::number;
using kdjson_test::parsed;
using kdjson_test::parsed_array;
using kdjson_test::text;

// The stream is new for each call, so numbers come out with the default precision of 6 unless a
// test sets up its own stream.
template <class T> std::string compact(const T &v) {
    std::ostringstream os;
    os << v;
    return os.str();
}

TEST(CompactWriter, WritesOneLine) {
    // The member b goes in first and comes out second, as members are written in the order of
    // their keys.
    Object o;
    o.import("b", text("x\ny"));
    Array a;
    a << number(1) << number(2.5) << kdjson_test::boolean(true) << kdjson_test::null();
    o.import("a", kdjson_test::array(a));
    EXPECT_EQ(compact(o), R"({"a": [1, 2.5, true, null], "b": "x\ny"})");
    EXPECT_EQ(compact(Object()), "{}");
    EXPECT_EQ(compact(Array()), "[]");
    EXPECT_EQ(compact(parsed("{'e': {}, 'f': []}")), R"({"e": {}, "f": []})");
}

TEST(CompactWriter, AnInvalidValueLeavesAnEmptyPlace) {
    Array a;
    // The place stays empty between its separators, where the indented writer puts null.
    a << number(1) << Value() << number(2);
    EXPECT_EQ(compact(a), "[1, , 2]");
    EXPECT_EQ(compact(Value()), "");
}

// Numbers follow the stream's own settings: compare with the stream writing the number.
TEST(CompactWriter, NumbersUseTheStreamSettings) {
    struct CommaDecimal : std::numpunct<char> {
        char do_decimal_point() const override { return ','; }
    };
    const std::locale comma(std::locale::classic(), new CommaDecimal);
    const std::vector<std::function<void(std::ostream &)>> settings = {
        [](std::ostream &) {},
        [](std::ostream &os) { os.precision(10); },
        [](std::ostream &os) { os.precision(19); },
        [](std::ostream &os) { os.precision(0); },
        [](std::ostream &os) { os.precision(-3); },
        [](std::ostream &os) { os.precision(60); },
        [](std::ostream &os) { os << std::fixed; },
        [](std::ostream &os) { os << std::scientific << std::uppercase; },
        [](std::ostream &os) { os << std::showpos << std::showpoint; },
        [](std::ostream &os) { os << std::setw(12) << std::setfill('*'); },
        [&comma](std::ostream &os) { os.imbue(comma); },
    };
    const long double numbers[] = {0,      -0.0L,    1,        -17,    3.14159265L, 1234567,
                                   123456, 1e-5L,    1e20L,    0.1L,   2.5e-300L,   1e19L,
                                   -1e18L, 1.0L / 3, 65536.5L, 1e4000L};
    for (std::size_t s = 0; s < settings.size(); ++s) {
        for (long double x : numbers) {
            // Each number gets new streams, because setw applies to one output and is then reset;
            // a second number would go out without the padding.
            std::ostringstream expected, actual;
            settings[s](expected);
            settings[s](actual);
            expected << x;
            actual << number(x);
            EXPECT_EQ(actual.str(), expected.str()) << "setting " << s;
        }
    }
}

struct EscapeRow {
    unsigned char byte;
    std::string escaped;
};

const EscapeRow escape_rows[] = {
    {0x01, "\\u0001"}, {0x1F, "\\u001f"}, {0x00, "\\u0000"}, {0x0B, "\\u000b"}, {'\b', "\\b"},
    {'\t', "\\t"},     {'\n', "\\n"},     {'\f', "\\f"},     {'\r', "\\r"},     {'"', "\\\""},
    {'\\', "\\\\"},    {'/', "\\/"},      {0x7F, "\x7F"},    {0xE9, "\xE9"},    {0xFF, "\xFF"},
    {'a', "a"},        {'\'', "'"},       {' ', " "},
};

TEST(Escape, BothWritersUseTheSameTable) {
    for (const EscapeRow &row : escape_rows) {
        // Built by count, as a C string would end at once for the 0x00 row.
        const std::string raw(1, static_cast<char>(row.byte));
        EXPECT_EQ(kdjson::escape_string(raw, false), row.escaped) << int(row.byte);
        EXPECT_EQ(kdjson::escape_string(raw, true), "\"" + row.escaped + "\"") << int(row.byte);
        std::ostringstream os;
        kdjson::stream_string(os, raw);
        EXPECT_EQ(os.str(), "\"" + row.escaped + "\"") << int(row.byte);
        EXPECT_EQ(compact(text(raw)), "\"" + row.escaped + "\"") << int(row.byte);
        Array a;
        a << text(raw);
        EXPECT_EQ(a.json(), "[\n\t\"" + row.escaped + "\" \n] \n") << int(row.byte);
    }
    EXPECT_EQ(kdjson::escape_string("a\x01/\xC3\xA9", false), "a\\u0001\\/\xC3\xA9");
}

// The table's rule for one byte, written out independently.
std::string expected_escape(unsigned char b) {
    switch (b) {
    case '\b':
        return "\\b";
    case '\t':
        return "\\t";
    case '\n':
        return "\\n";
    case '\f':
        return "\\f";
    case '\r':
        return "\\r";
    case '"':
        return "\\\"";
    case '\\':
        return "\\\\";
    case '/':
        return "\\/";
    default:
        break;
    }
    if (b < 0x20) {
        char buf[8];
        std::snprintf(buf, sizeof buf, "\\u%04x", b);
        return buf;
    }
    return std::string(1, static_cast<char>(b));
}

TEST(Escape, EveryByteAtEveryPositionOfALongerText) {
    const std::string plain = "abcdefghijklmnopqrstuvwxyz0123456789";
    for (int b = 0; b < 256; ++b) {
        // The 18 positions take the byte through two full eight-byte blocks and past them, and the
        // plain text is long enough to go on behind it.
        for (std::size_t at = 0; at <= 17; ++at) {
            std::string raw = plain.substr(0, at) + static_cast<char>(b) + plain.substr(at);
            raw += static_cast<char>(b); // once more at the end
            const std::string expected =
                plain.substr(0, at) + expected_escape(b) + plain.substr(at) + expected_escape(b);
            ASSERT_EQ(kdjson::escape_string(raw, false), expected) << b << " at " << at;
            ASSERT_EQ(compact(text(raw)), "\"" + expected + "\"") << b << " at " << at;
        }
    }
}

// The compact writer collects its text in a buffer of its own: a document many times its
// size, strings longer than it and escapes and numbers at every offset must come out whole
// and in order.
TEST(CompactWriter, TextLongerThanItsBufferComesOutWhole) {
    Array a;
    std::string expected = "[";
    // The expected text starts with its bracket, so a size above 1 means that an item came before
    // and a separator is due.
    auto add = [&](const Value &v, const std::string &written) {
        a << v;
        expected += (expected.size() > 1 ? ", " : "") + written;
    };
    for (unsigned i = 0; i < 9000; ++i) {
        if (i % 3 == 0) {
            // The largest number is 8997 * 97 = 872709, six digits, which the stream's default
            // precision prints in full. From a million on it would switch to exponent form and
            // differ from to_string, so the loop count and the factor cannot grow freely.
            add(number(static_cast<long double>(i) * 97), std::to_string(i * 97));
            continue;
        }
        // Lengths around the buffer's, escapes that straddle its end, and plain runs longer
        // than the buffer.
        const std::size_t length = i % 97 == 1 ? 16384 + i % 5 - 2 : i % 40;
        // Strings of 16382 to 16386 bytes occur where i % 97 is 1, and every second such i is
        // plain: i = 1 gives 16383 plain bytes, i = 98 gives 16385 with escapes among them.
        const bool plain = i % 194 == 1;
        std::string raw, escaped;
        for (std::size_t k = 0; k < length; ++k) {
            // As 31 leaves 3 modulo 7, one byte in seven is replaced, and i shifts the pattern
            // from string to string. The replacements run from 0 to 39 and so mix control bytes,
            // the double quote and some bytes that need no escape.
            const bool escape = !plain && (k * 31 + i) % 7 == 0;
            const auto b = static_cast<unsigned char>(escape ? (k + i) % 40 : 'a' + k % 26);
            raw += static_cast<char>(b);
            escaped += expected_escape(b);
        }
        add(text(raw), "\"" + escaped + "\"");
    }
    expected += "]";
    const std::string written = compact(a);
    // The size goes first and the texts are compared as a bool, so that a failure does not print
    // both of them in full.
    ASSERT_EQ(written.size(), expected.size());
    EXPECT_TRUE(written == expected);
}

TEST(Escape, AUnicodeEscapeSetsTheStreamBackToDecimal) {
    std::ostringstream os;
    // In hexadecimal the 255 would read ff, and a width still in force would add padding; neither
    // shows in the expected text.
    os << std::hex << std::setw(8);
    kdjson::stream_string(os, "\x02");
    os << 255;
    EXPECT_EQ(os.str(), "\"\\u0002\"255");
}

// The first use of the table may come from many threads at once. A fresh process
// (the death-test child) makes sure that this call is the first.
TEST(Escape, FirstUseFromManyThreadsGivesIdenticalResults) {
    // In this style the child runs the test program anew instead of continuing from a fork, so no
    // earlier test has touched the table.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            std::string all;
            for (int b = 0; b < 256; ++b)
                all += static_cast<char>(b);
            std::atomic<int> ready{0};
            std::vector<std::string> results(16);
            std::vector<std::thread> threads;
            for (std::size_t t = 0; t < results.size(); ++t) {
                threads.emplace_back([&, t] {
                    // A starting gate: the 16 threads count themselves in and spin until all have
                    // arrived, so that their calls overlap as far as possible. The index is
                    // captured by value, as the loop goes on changing it, and each thread writes
                    // its own element.
                    ++ready;
                    while (ready.load() < static_cast<int>(results.size())) {
                    }
                    results[t] = kdjson::escape_string(all, false);
                });
            }
            for (auto &thread : threads)
                thread.join();
            bool same = true;
            for (const auto &r : results)
                same = same && r == results[0];
            std::exit(same && results[0] == kdjson::escape_string(all, false) ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST(PrettyWriter, OneItemPerLine) {
    const Object o = parsed("{'a': 1, 'b': [true, null]}");
    // The last item has a space where the others have their comma, and a closing bracket inside
    // another container follows the same rule. An empty container has no such space in front of
    // its closing line.
    EXPECT_EQ(o.json(), "{\n"
                        "\t\"a\": 1,\n"
                        "\t\"b\": [\n"
                        "\t\ttrue,\n"
                        "\t\tnull \n"
                        "\t] \n"
                        "} \n");
    EXPECT_EQ(Object().json(), "{\n} \n");
    EXPECT_EQ(Array().json(), "[\n] \n");
    EXPECT_EQ(parsed("{'x': [], 'y': {}}").json(), "{\n"
                                                   "\t\"x\": [\n"
                                                   "\t],\n"
                                                   "\t\"y\": {\n"
                                                   "\t} \n"
                                                   "} \n");
    EXPECT_EQ(parsed("{'x': []}").json(), "{\n\t\"x\": [\n\t] \n} \n");
}

TEST(PrettyWriter, NamesAreEscapedAndAnEmptyNameIsLeftOut) {
    // The empty key sorts first, and its value is written without a name or a colon.
    Object inner;
    inner.import("", number(1));
    inner.import("q\"/", text("v"));
    Object o;
    o.import("k", Value(inner));
    EXPECT_EQ(o.json(), "{\n"
                        "\t\"k\": {\n"
                        "\t\t1,\n"
                        "\t\t\"q\\\"\\/\": \"v\" \n"
                        "\t} \n"
                        "} \n");
}

TEST(PrettyWriter, NumbersWithNineteenDigitsAndInvalidAsNull) {
    Array a;
    // Exponent form starts when the decimal exponent reaches the precision of 19:
    // 123456789012345678 has 18 digits and stays whole, while 1.0e19 does not.
    ASSERT_TRUE(a.parse("[0.1, 1e20, 2.5, -0, 123456789012345678, 1.0e19, 3e-7]"));
    a << Value();
    EXPECT_EQ(a.json(), "[\n\t0.1,\n\t1e+20,\n\t2.5,\n\t-0,\n\t123456789012345678,\n\t1e+19,"
                        "\n\t3e-07,\n\tnull \n] \n");
    for (long double x : {1.0L / 3, 2.0L / 3 * 1e300L, 1e-4940L, 6.02214076e23L, 12345.678L}) {
        Array one;
        one << number(x);
        EXPECT_EQ(one.json(), "[\n\t" + kdjson_test::stream_text(x, 19) + " \n] \n");
    }
}

TEST(PrettyWriter, TagAndRemoveLastComma) {
    // The 2 becomes two tabs. The item comes with its comma and line feed, the ending that
    // remove_last_comma looks for.
    EXPECT_EQ(kdjson::json::tag(kdjson::JSON, 2, "n", number(7)), "\t\t\"n\": 7,\n");
    EXPECT_EQ(kdjson::json::tag(kdjson::JSON, 1, "", Value()), "\tnull,\n");
    // The change needs a comma, a line feed and something in front of them. A comma and line feed
    // alone stay as they are, and so does a final comma without a line feed.
    EXPECT_EQ(kdjson::json::remove_last_comma("ab,\n"), "ab \n");
    EXPECT_EQ(kdjson::json::remove_last_comma(",\n"), ",\n");
    EXPECT_EQ(kdjson::json::remove_last_comma("a,"), "a,");
    EXPECT_EQ(kdjson::json::remove_last_comma("a,b,"), "a,b,");
}

} // namespace

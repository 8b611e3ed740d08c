// Numbers and \u escapes read from a byte string must match what the standard stream
// extraction (classic locale) reads: the standard library serves as the oracle here.
#include <gtest/gtest.h>

#include <cstring>
#include <iomanip>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "json_test_support.h"
#include "json/kdjson.h"

namespace {

struct Extraction {
    bool ok = false;
    long double value = 0;
    std::streamoff consumed = 0;
};

Extraction oracle(const std::string &text) {
    std::istringstream in(text);
    // A new stream takes the global locale, which could bring another decimal point or digit
    // grouping. The classic one pins the oracle to a point and no grouping.
    in.imbue(std::locale::classic());
    Extraction e;
    in >> e.value;
    e.ok = !in.fail();
    // The ok flag is taken first because the clear wipes the state. The clear is needed since
    // tellg returns -1 once failbit is set, which a refused number does.
    in.clear();
    e.consumed = in.tellg();
    return e;
}

// Compares bits, not values, because == would call 0 and -0 equal. The 10 fits the x87 extended
// format, whose long double takes more bytes in memory than it uses; the padding behind the tenth
// byte could make equal numbers differ.
bool same_number(long double a, long double b) {
    return std::memcmp(&a, &b, 10) == 0; // the 80 significant bits, sign included
}

// Checks one numeric text: the value parse from a string agrees with the oracle, and in
// an array, both parser inputs consume the same characters.
void check_number_text(const std::string &text) {
    const Extraction expected = oracle(text);
    kdjson::Value v;
    const bool ok = v.parse(text);
    // A fatal assertion returns from this helper and not from the test that called it, which is
    // why the long loops ask HasFatalFailure after each call.
    ASSERT_EQ(ok, expected.ok) << text;
    if (ok) {
        ASSERT_TRUE(v.is<kdjson::Number>()) << text;
        ASSERT_TRUE(same_number(v.get<kdjson::Number>(), expected.value))
            << text << ": " << kdjson_test::describe(v) << " against "
            << kdjson_test::stream_text(expected.value, 21);
    }
    // The item behind the number shows where the parser stopped. The text 1.2.3 parses alone as
    // 1.2, but in the array the leftover .3 stands where a comma or bracket is due, so the parse
    // fails with [1.2] kept.
    const std::string document = "[" + text + ",7]";
    kdjson::Array from_string, from_stream;
    std::istringstream in(document);
    const bool a = from_string.parse(document);
    const bool b = kdjson::Array::parse(in, from_stream);
    ASSERT_EQ(a, b) << document;
    ASSERT_EQ(kdjson_test::describe(from_string), kdjson_test::describe(from_stream)) << document;
}

// No expected values are listed, so a new row needs nothing but its text. Some rows sit on limits:
// 18446744073709551615 is the largest 64-bit integer and the next row is one more, while 1e27 is
// the last power of ten that a 64-bit significand holds exactly, because 5^27 is below 2^64 and
// 5^28 above it.
TEST(NumberText, EdgeCasesMatchTheStreamExtraction) {
    const char *texts[] = {"0",
                           "-0",
                           "+0",
                           "00",
                           "007",
                           "1",
                           "-1",
                           "+7",
                           ".5",
                           "5.",
                           "-.5e-3",
                           "1E+05",
                           "1e5e3",
                           "1.2.3",
                           "1e",
                           "1e+",
                           "1e-",
                           ".",
                           "-",
                           "+",
                           "--1",
                           "- 1",
                           ".e1",
                           "0x1F",
                           "0.1",
                           "0.3",
                           "2.5",
                           "3.14159265358979323846264338327950288",
                           "123456789012345678901234567890",
                           "18446744073709551615",
                           "18446744073709551616",
                           "9999999999999999999",
                           "10000000000000000000",
                           "1234567890123456789",
                           "12345678901234567891",
                           "1e27",
                           "1e28",
                           "1e-27",
                           "1e-28",
                           "123e-30",
                           "1.7976931348623157e308",
                           "1e4932",
                           "1.18973149535723176502e4932",
                           "1.18973149535723176503e4932",
                           "1e4933",
                           "1e99999",
                           "-1e99999",
                           "1e-99999",
                           "3.6e-4951",
                           "1e-4950",
                           "4e-4951",
                           "1e-4952",
                           "0e99999",
                           "0.000000000000000000000001",
                           "000000000000000000000000012.5",
                           "1.00000000000000000000000000001",
                           "1000000000000000000000000000000e-30",
                           "5e0000000000000000000000000000001",
                           "1e-0000000000000000000000000000000000005",
                           "12e",
                           "1.5E",
                           "1.5e+x"};
    for (const char *t : texts)
        check_number_text(t);
}

TEST(NumberText, GeneratedTextsMatchTheStreamExtraction) {
    std::mt19937 random(20240611);
    const std::string alphabet = "0123456789000099..ee+-E";
    for (int i = 0; i < 20000; ++i) {
        std::string text;
        if (random() % 4 == 0)
            text += "-";
        const int length = 1 + static_cast<int>(random() % 30);
        for (int k = 0; k < length; ++k)
            text += alphabet[random() % alphabet.size()];
        check_number_text(text);
        if (HasFatalFailure())
            return;
    }
    // Well-formed decimals of every size around the exact range.
    for (int i = 0; i < 20000; ++i) {
        std::ostringstream text;
        // Each factor is at most 1000000006, so the product stays near 1e18 and cannot overflow 64
        // bits. The exponent added below runs from -60 to 59.
        text << (random() % 1000000007ULL) * (random() % 1000000007ULL);
        if (random() % 2)
            text << '.' << random() % 100000;
        text << 'e' << static_cast<int>(random() % 120) - 60;
        check_number_text(text.str());
        if (HasFatalFailure())
            return;
    }
}

// The four characters after \u go to the hexadecimal extraction of an int.
std::string oracle_unicode(const std::string &four) {
    std::istringstream in(four);
    in.imbue(std::locale::classic());
    int value = 0;
    in >> std::hex >> value;
    // Four characters that form no hexadecimal number, such as g000, add nothing to the string,
    // and the parse still has to succeed.
    if (in.fail())
        return "";
    // Just the low byte survives: 20ac gives 0xAC, and -07a gives -122, whose low byte is 0x86.
    return std::string(1, static_cast<char>(static_cast<unsigned>(value) & 0xFF));
}

// The 11 characters of the alphabet make 14641 forms, among them signs, spaces and 0x prefixes,
// which the hexadecimal extraction accepts too.
TEST(UnicodeEscape, EveryFourCharacterFormMatchesTheHexExtraction) {
    const std::string alphabet = "07aFg +-xX\n";
    const std::size_t n = alphabet.size();
    for (std::size_t code = 0; code < n * n * n * n; ++code) {
        std::string four;
        // Reads code as a base-11 number, lowest digit first: 0 gives 0000 and 1 gives 7000.
        for (std::size_t k = 0, c = code; k < 4; ++k, c /= n)
            four += alphabet[c % n];
        // The exclamation mark proves that exactly four characters were taken, however few of them
        // the extraction used. No character of the alphabet can close the single-quoted string
        // early.
        const std::string document = "['\\u" + four + "!']";
        kdjson::Array from_string, from_stream;
        std::istringstream in(document);
        ASSERT_TRUE(from_string.parse(document)) << document;
        ASSERT_TRUE(kdjson::Array::parse(in, from_stream)) << document;
        ASSERT_EQ(from_string.get<kdjson::String>(0), oracle_unicode(four) + "!") << document;
        ASSERT_EQ(from_stream.get<kdjson::String>(0), oracle_unicode(four) + "!") << document;
    }
}

} // namespace

/*
 * Tests the text helpers: escaping and unescaping with backslashes, searching and upper-casing,
 * and writing integers as text. Escaping is checked with fixed pairs in both directions, then with
 * random strings that must survive a round trip. Unescaping also accepts input that the escaping
 * side never writes.
 */
#include "host/TextEscape.h"
#include "host/TextUtil.h"

#include <climits>
#include <gtest/gtest.h>
#include <random>

namespace {

TEST(TextEscapeTest, EscapesAndUnescapes) {
    struct Case {
        std::string plain;
        std::string escaped;
    };
    // The slash is escaped as well as the quote and the backslash. The length 8 is given
    // explicitly because a plain literal would end at the zero byte; that byte passes through
    // unescaped.
    const Case cases[] = {
        {"a\"b/c\\d", "a\\\"b\\/c\\\\d"},
        {"\b\t\n\f\r", "\\b\\t\\n\\f\\r"},
        {"plain text, with: punctuation}", "plain text, with: punctuation}"},
        {std::string("nul\0byte", 8), std::string("nul\0byte", 8)},
        {"", ""},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(c.escaped, formatString(c.plain));
        EXPECT_EQ(c.plain, deformatString(c.escaped));
    }
}

TEST(TextEscapeTest, UnescapesWhatFormatStringNeverWrites) {
    struct Case {
        const char *escaped;
        const char *plain;
    };
    const Case cases[] = {
        {"x\\", "x"}, // a backslash at the very end is dropped
        {"\\", ""},
        {"\\q\\,", "q,"},   // any other escaped character stands for itself
        {"a\\\\\\", "a\\"}, // an escaped backslash, then a lone one
    };
    for (const Case &c : cases)
        EXPECT_EQ(c.plain, deformatString(c.escaped)) << c.escaped;
}

TEST(TextEscapeTest, RoundTripsEveryByteString) {
    // The fixed seed makes each run use the same strings, so a failure can be repeated.
    std::mt19937 random(20260101);
    std::uniform_int_distribution<int> length(0, 48);
    // Bytes weighted towards the ones that are escaped.
    const std::string special = "\\\"/\b\t\n\f\rbtnfr";
    std::uniform_int_distribution<int> byte(0, 255);
    for (int round = 0; round < 5000; ++round) {
        std::string text;
        const int n = length(random);
        for (int i = 0; i < n; ++i) {
            const int b = byte(random);
            // About a quarter of the draws pick from the 13 special characters: 14 gives 14 % 13 =
            // 1, the quote. The letters b, t, n, f and r are among them because after a backslash
            // they could be mistaken for an escape.
            text += b < 64 ? special[static_cast<std::size_t>(b) % special.size()]
                           : static_cast<char>(b);
        }
        ASSERT_EQ(text, deformatString(formatString(text)));
    }
}

TEST(TextUtilTest, FindsWithoutRegardToCaseAndLeavesTheArguments) {
    const std::string haystack = "FileServer";
    const std::string needle = "server";
    EXPECT_EQ(4u, nase_findi(haystack, needle));
    EXPECT_EQ("FileServer", haystack);
    EXPECT_EQ("server", needle);
    EXPECT_EQ(std::string::npos, nase_findi("vol1", "vol2"));
    // An empty needle is found at position 0, not reported as missing.
    EXPECT_EQ(0u, nase_findi("anything", ""));
}

TEST(TextUtilTest, UpperCasesOnlyLettersAndKeepsHighBytes) {
    // The two high bytes are negative where char is signed; they must come back unchanged.
    std::string text = "abc-xyz_09\xe9\xff";
    nase_toupper(text);
    EXPECT_EQ("ABC-XYZ_09\xe9\xff", text);
}

TEST(TextUtilTest, FormatsIntegersInDecimal) {
    // Exactly enough for INT_MIN: a sign, 10 digits and the terminating zero.
    char out[12];
    EXPECT_STREQ("0", napp_itoa(out, 0));
    EXPECT_STREQ("-2147483648", napp_itoa(out, INT_MIN));
    EXPECT_STREQ("2147483647", napp_itoa(out, INT_MAX));
}

} // namespace

// The guard of the typed accessors ends the process, also in builds without assertions.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "json_test_support.h"
#include "json/kdjson.h"

namespace {

using kdjson::Array;
using kdjson::Object;
using kdjson::Value;

// Death tests that call typed accessors and XML writers with a wrong kind, key, index or format
// and expect the process to end with the guard's message. Each test takes its pattern from this
// helper, which wraps the text of the failed condition in the fixed prefix, a source position and
// an arrow. The result is a regular expression and the condition goes in unescaped, so callers
// escape parentheses and pipes themselves, as in is<String>\\(\\).
std::string guard_message(const std::string &expression) {
    return "\\[KDJSON\\] expression '" + expression + "' failed at .+:[0-9]+ -> ";
}

class Guard : public ::testing::Test {
  protected:
    // In this style the child process runs the test binary anew, so statements before an
    // EXPECT_DEATH are executed again in the child.
    void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
};

TEST_F(Guard, WrongKindOfValue) {
    const Value n = kdjson_test::number(1);
    const Value s = kdjson_test::text("x");
    EXPECT_DEATH(n.get<kdjson::String>(), guard_message("is<String>\\(\\)"));
    EXPECT_DEATH(s.get<kdjson::Number>(), guard_message("is<Number>\\(\\)"));
    EXPECT_DEATH(n.get<kdjson::Boolean>(), guard_message("is<Boolean>\\(\\)"));
    EXPECT_DEATH(n.get<Array>(), guard_message("is<Array>\\(\\)"));
    EXPECT_DEATH(Value().get<Object>(), guard_message("is<Object>\\(\\)"));
}

TEST_F(Guard, AValueLeftEmptyByAFailedParse) {
    Value v = kdjson_test::text("old");
    ASSERT_FALSE(v.parse("'unterminated"));
    EXPECT_DEATH(v.get<kdjson::String>(), guard_message("is<String>\\(\\)"));
}

TEST_F(Guard, MissingMemberOrMemberOfAnotherKind) {
    Object o;
    ASSERT_TRUE(o.parse("{'k': 'v'}"));
    EXPECT_DEATH(o.get<kdjson::String>("absent"), guard_message("has<T>\\(key\\)"));
    // A member of another kind fails the same condition as an absent one, so the message doesn't
    // tell them apart.
    EXPECT_DEATH(o.get<kdjson::Number>("k"), guard_message("has<T>\\(key\\)"));
}

TEST_F(Guard, IndexPastTheEndOrElementOfAnotherKind) {
    Array a;
    ASSERT_TRUE(a.parse("[1]"));
    EXPECT_DEATH(a.get<kdjson::Number>(1), guard_message("i < size\\(\\)"));
    EXPECT_DEATH(a.get<kdjson::String>(0), guard_message("is<String>\\(\\)"));
}

TEST_F(Guard, StreamingAValueWhereAKeyIsExpected) {
    Object o;
    EXPECT_DEATH(o << kdjson_test::number(5), guard_message("is<String>\\(\\)"));
    // The empty key leaves nothing pending, so the number is taken as the next key rather than as
    // a value.
    EXPECT_DEATH(o << kdjson_test::text("") << kdjson_test::number(5),
                 guard_message("is<String>\\(\\)"));
}

TEST_F(Guard, FormatOutsideTheXmlFormats) {
    const std::string check = "format == kdjson::JSONx \\|\\| format == kdjson::JXML \\|\\| "
                              "format == kdjson::JXMLex \\|\\| format == kdjson::TaggedXML";
    Object o;
    Array a;
    EXPECT_DEATH(o.xml(kdjson::JSON, "", ""), guard_message(check));
    EXPECT_DEATH(a.xml(5, "", ""), guard_message(check));
    EXPECT_DEATH(o.write(-1), guard_message(check));
    EXPECT_DEATH(kdjson::xml("{}", 7), guard_message(check));
    EXPECT_DEATH(kdjson::kdjson_xml::close_tag(0, "x"), guard_message(check));
}

} // namespace

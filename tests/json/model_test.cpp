// The value model: kinds, member order, deep copies, merges and self-operations. The
// aliasing cases are meant to run under AddressSanitizer as well.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "json_test_support.h"
#include "json/kdjson.h"

namespace {

using kdjson::Array;
using kdjson::Object;
using kdjson::Value;
using kdjson_test::describe;
using kdjson_test::number;
using kdjson_test::parsed;
using kdjson_test::parsed_array;
using kdjson_test::text;

// Tests how values, arrays and objects are built, merged, copied and written. Most cases parse a
// small document, change it through import, assignment or streaming, and compare its description
// with a literal, so contents, kinds and member order are checked together. The cases share no
// data. Many pass an operation a source that is the target itself or lies inside it, where the
// result depends on the source being read before the target changes.
TEST(Model, KindsAndEmptiness) {
    struct Row {
        const char *name;
        Value value;
        bool empty;
        std::string kinds; // the kinds is<T> reports, as letters N B n s a o
    };
    auto kinds = [](const Value &v) {
        std::string k;
        k += v.is<kdjson::Null>() ? "N" : "";
        k += v.is<kdjson::Boolean>() ? "B" : "";
        k += v.is<kdjson::Number>() ? "n" : "";
        k += v.is<kdjson::String>() ? "s" : "";
        k += v.is<Array>() ? "a" : "";
        k += v.is<Object>() ? "o" : "";
        return k;
    };
    const Row rows[] = {
        {"default", Value(), true, ""},
        {"null", kdjson_test::null(), false, "N"},
        {"zero", number(0), false, "n"},
        {"false", kdjson_test::boolean(false), false, "B"},
        {"empty string", text(""), false, "s"},
        {"empty array", kdjson_test::array(Array()), false, "a"},
        {"empty object", Value(Object()), false, "o"},
        {"copy of default", Value(Value()), true, ""},
    };
    for (const Row &row : rows) {
        EXPECT_EQ(row.value.empty(), row.empty) << row.name;
        EXPECT_EQ(kinds(row.value), row.kinds) << row.name;
    }
}

TEST(Model, HasTestsPresenceAndKind) {
    const Object o = parsed("{'n': 1, 's': 'x'}");
    EXPECT_TRUE(o.has<kdjson::Number>("n"));
    EXPECT_FALSE(o.has<kdjson::String>("n"));
    EXPECT_TRUE(o.has<kdjson::String>("s"));
    EXPECT_FALSE(o.has<kdjson::String>("absent"));
    EXPECT_EQ(o.get<kdjson::String>("s"), "x");
}

TEST(Model, MembersComeInBytewiseKeyOrder) {
    Object o;
    // Bytes compare as unsigned: B (0x42) comes before a (0x61), and 0xE9 comes last. As a signed
    // char it would be negative and sort ahead of B.
    for (const char *key : {"ab", "\xE9", "a", "B", ""})
        o.import(key, number(1));
    std::string order;
    for (const auto &member : o.kv_map())
        order += "<" + member.first + ">";
    EXPECT_EQ(order, "<><B><a><ab><\xE9>");
}

TEST(Model, ImportOfAKeyReplacesItsValue) {
    Object o = parsed("{'k': [1, 2], 'z': 0}");
    o.import("k", text("new"));
    EXPECT_EQ(o.size(), 2u);
    EXPECT_EQ(describe(o), R"({"k":"new","z":0})");
}

TEST(Model, ObjectImportMergesAndTheOtherWins) {
    Object mine = parsed("{'a': 1, 'shared': 'mine', 'x': {'deep': 1}}");
    const Object other = parsed("{'shared': 'theirs', 'b': [true], 'x': {'other': 2}}");
    // The merge is one level deep: x is replaced as a whole, so its member deep is gone from the
    // result.
    mine.import(other);
    EXPECT_EQ(describe(mine), R"({"a":1,"b":[true],"shared":"theirs","x":{"other":2}})");
    EXPECT_EQ(describe(other), R"({"b":[true],"shared":"theirs","x":{"other":2}})");
}

TEST(Model, SelfAssignmentAndSelfImport) {
    Object o = parsed("{'a': [1, {'b': 2}], 'c': 'd'}");
    const std::string before = describe(o);
    Object &same = o;
    o = same;
    EXPECT_EQ(describe(o), before);
    o.import(same);
    EXPECT_EQ(describe(o), before);

    Array a = parsed_array("[1, [2], {'k': 'v'}]");
    Array &alias = a;
    a = alias;
    EXPECT_EQ(describe(a), R"([1,[2],{"k":"v"}])");
    // The source grows while it is appended, so the import must stop at the three elements present
    // at the start.
    a.import(alias);
    EXPECT_EQ(describe(a), R"([1,[2],{"k":"v"},1,[2],{"k":"v"}])");

    Value v = text("s");
    Value &self = v;
    v = self;
    EXPECT_EQ(describe(v), R"("s")");
}

// Sources that lie inside the target: the copy must be complete before the old
// payload goes.
TEST(Model, ImportsFromInsideTheTargetAreSafe) {
    Object doc = parsed("{'inner': {'inner': 5, 'x': [1]}, 'keep': 1}");
    // The source is the value of inner, and its own member inner replaces that value with 5 during
    // the merge. The member x must still arrive after that, while keep is untouched.
    doc.import(doc.get<Object>("inner"));
    EXPECT_EQ(describe(doc), R"({"inner":5,"keep":1,"x":[1]})");

    Object outer = parsed("{'inner': {'a': [1, 2]}}");
    outer = outer.get<Object>("inner");
    EXPECT_EQ(describe(outer), R"({"a":[1,2]})");

    outer.import("a", outer.kv_map().at("a")); // a member replaced by itself
    EXPECT_EQ(describe(outer), R"({"a":[1,2]})");
    outer << text("b") << outer.kv_map().at("a");
    EXPECT_EQ(describe(outer), R"({"a":[1,2],"b":[1,2]})");

    Array a = parsed_array("[[1, [2]], 3]");
    a = a.get<Array>(0);
    EXPECT_EQ(describe(a), "[1,[2]]");
    // Element 1 is a value that holds [2]. Assigning a value makes it the single element, so the
    // result is [[2]], whereas assigning an Array, as above, takes over its elements.
    a = a.values()[1];
    EXPECT_EQ(describe(a), "[[2]]");
    // Importing an Array appends its elements, not the array itself: the inner [2] adds a plain 2.
    a.import(a.get<Array>(0));
    EXPECT_EQ(describe(a), "[[2],2]");

    Value v;
    v.import(parsed_array("['x', ['y']]"));
    // The source lives in the payload that this import replaces; the next two imports do the same
    // with an element and with the string itself.
    v.import(v.get<Array>().values()[1]);
    EXPECT_EQ(describe(v), R"(["y"])");
    v.import(v.get<Array>().get<kdjson::String>(0));
    EXPECT_EQ(describe(v), R"("y")");
    v.import(v.get<kdjson::String>());
    EXPECT_EQ(describe(v), R"("y")");

    Object self = parsed("{'k': 1}");
    // The object is copied as it was before the member me is added, so the copy holds only k and
    // does not contain itself.
    self << text("me") << self;
    EXPECT_EQ(describe(self), R"({"k":1,"me":{"k":1}})");
}

TEST(Model, ArrayOfAnArrayValueNestsAndStreamingAppends) {
    const Value inner = kdjson_test::array(parsed_array("[1, 2]"));
    // Construction from a value nests it as one element, even when the value holds an array; an
    // Array argument would be copied element by element.
    Array nested(inner);
    EXPECT_EQ(describe(nested), "[[1,2]]");

    Array streamed;
    // A streamed Array is spliced in element by element, and a streamed value becomes one element.
    streamed << parsed_array("[1, 2]") << text("x") << parsed_array("[3]");
    EXPECT_EQ(describe(streamed), R"([1,2,"x",3])");

    streamed = number(9);
    EXPECT_EQ(describe(streamed), "[9]");
}

TEST(Model, StreamingKeysAndValuesBuildsAnObject) {
    Object o;
    o << text("a") << number(1) << text("b") << number(2);
    EXPECT_EQ(describe(o), R"({"a":1,"b":2})");
    // With no key pending after the empty text, k is read as the key and 5 as its value. Had the
    // empty key stayed pending, k would have become its value.
    o << text("") << text("k") << number(5); // an empty key leaves nothing pending
    EXPECT_EQ(describe(o), R"({"a":1,"b":2,"k":5})");
    o << text("c") << parsed("{'p': 1}");
    EXPECT_EQ(describe(o), R"({"a":1,"b":2,"c":{"p":1},"k":5})");
    Object unnamed;
    unnamed << parsed("{'p': 1}"); // no key pending: the empty key
    EXPECT_EQ(describe(unnamed), R"({"":{"p":1}})");
}

TEST(Model, AssignmentAndImportClearThePendingKey) {
    Object o;
    o << text("pending");
    o = parsed("{'a': 1}");
    // If the assignment had kept the pending key, the text b would be stored as its value and 2
    // would then fail as a key.
    o << text("b") << number(2);
    EXPECT_EQ(describe(o), R"({"a":1,"b":2})");
    o << text("pending");
    // Importing a member under a key of its own also drops the pending one, so d starts a new
    // pair.
    o.import("c", number(3));
    o << text("d") << number(4);
    EXPECT_EQ(describe(o), R"({"a":1,"b":2,"c":3,"d":4})");
}

TEST(Model, CopiesAreDeepAndOutliveTheirSource) {
    auto doc = std::make_unique<Object>(parsed("{'m': {'list': [1, 'two'], 'n': 'x'}}"));
    Object member(doc->get<Object>("m"));
    Array list(member.get<Array>("list"));
    Value copy(*doc);
    // Changes only the copy in member: neither the document nor list, which was copied earlier,
    // may see the 3.
    member.get<Array>("list").import(number(3));
    EXPECT_EQ(describe(doc->get<Object>("m")), R"({"list":[1,"two"],"n":"x"})");
    // Clears the document and then destroys it, so a copy that still shared storage with it would
    // show up in the descriptions below.
    doc->reset();
    doc.reset();
    EXPECT_EQ(describe(member), R"({"list":[1,"two",3],"n":"x"})");
    EXPECT_EQ(describe(list), R"([1,"two"])");
    EXPECT_EQ(describe(copy), R"({"m":{"list":[1,"two"],"n":"x"}})");

    Value assigned;
    assigned = copy;
    // Empties the object inside copy in place; assigned must keep its own members.
    copy.get<Object>().reset();
    EXPECT_EQ(describe(assigned), R"({"m":{"list":[1,"two"],"n":"x"}})");
}

TEST(Model, AccessorsReturnReferencesIntoTheContainer) {
    Array a = parsed_array("[1, 'x']");
    const kdjson::Number &first = a.get<kdjson::Number>(0);
    // The reference taken above has to survive 100 appends, which it would not if the elements
    // were moved to a larger buffer.
    for (int i = 0; i < 100; ++i)
        a.import(number(i)); // appending keeps the earlier elements in place
    EXPECT_EQ(first, 1);
    a.get<kdjson::String>(1) += "y";
    EXPECT_EQ(describe(a.values()[1]), R"("xy")");
}

// A value left without payload by a failed parse is never dereferenced: copies, imports
// and writers treat it as invalid.
TEST(Model, AValueWithoutPayloadBehavesAsInvalid) {
    Value broken;
    broken.import(Object());
    // The value held an object before, so the failed parse has to leave it empty and also no
    // longer reporting that kind.
    ASSERT_FALSE(broken.parse("{'a':"));
    ASSERT_TRUE(broken.empty());
    EXPECT_FALSE(broken.is<Object>());

    Value copy(broken);
    EXPECT_TRUE(copy.empty());
    Value target = text("old");
    target = broken;
    EXPECT_TRUE(target.empty());
    EXPECT_FALSE(target.is<kdjson::String>());

    Array a;
    a << number(1) << broken;
    std::ostringstream compact;
    compact << a << " " << broken;
    // An empty value writes nothing, both as an element, which leaves the separator with nothing
    // after it, and on its own, which leaves the trailing space.
    EXPECT_EQ(compact.str(), "[1, ] ");
    // The tag writers, unlike the stream, give the empty value a visible form: null in JSON and an
    // element without content in XML.
    EXPECT_EQ(kdjson::json::tag(kdjson::JSON, 0, "k", broken), "\"k\": null,\n");
    EXPECT_EQ(kdjson::kdjson_xml::tag(kdjson::JXML, 1, "k", broken, ""), "\t<j son=\"0:k\" />\n");
}

} // namespace

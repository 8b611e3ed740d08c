/*
 * Checks that StringizeSet and ParseStrings undo each other for a set of names, and that empty
 * fields are dropped.
 */
#include "KdFixture.h"

#include "kd/KdStrings.h"

#include <set>
#include <string>

namespace {

class StringsTest : public KdTest {};

TEST_F(StringsTest, SetsRoundTripAndEmptyFieldsGiveNothing) {
    const std::set<std::string> hosts{"h2", "10.0.0.1", "h1"};
    const std::string joined = StringizeSet(hosts);
    EXPECT_EQ(joined, "10.0.0.1,h1,h2");
    std::set<std::string> back;
    ParseStrings(joined, back, ',');
    EXPECT_EQ(back, hosts);

    std::set<std::string> none;
    ParseStrings("", none, ',');
    EXPECT_TRUE(none.empty());
    ParseStrings(",a,,b,", none, ',');
    EXPECT_EQ(none, (std::set<std::string>{"a", "b"}));
    EXPECT_EQ(StringizeSet({}), "");
}

} // namespace

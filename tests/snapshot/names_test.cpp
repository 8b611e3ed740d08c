// Snapshot names from the host's snapshot UUID and the preparation's start time.
#include "snapshot/SnapNames.h"

#include "kd/EvDebug.h"

#include <gtest/gtest.h>

namespace {

// The expected names below spell these digits out, so a new value here means editing the table
// too.
const std::uint32_t kStart = 1767225600;

struct NameCase {
    const char *base;
    std::int16_t count;
    const char *expected;
};

// googletest finds this by argument-dependent lookup and uses it to show the parameter in its
// output, in place of the struct's raw bytes.
void PrintTo(const NameCase &c, std::ostream *os) {
    *os << c.base << " x" << c.count;
}

class SnapNameTable : public ::testing::TestWithParam<NameCase> {};

TEST_P(SnapNameTable, BuildsTheNameFromBaseAndStartTime) {
    const NameCase &c = GetParam();
    // Filled beforehand to show that the old content is replaced, not kept or appended to.
    std::string name = "left over";
    ASSERT_TRUE(GetSnapName(c.base, kStart, c.count, name, false));
    EXPECT_EQ(name, c.expected);
}

// For a group, "a__b" has its second-to-last '_' at index 1 and keeps "a". With a single '_',
// "a_b" stays whole, yet "_b", whose '_' is at index 0, loses its entire base. A count of 0 is
// treated like 1.
INSTANTIATE_TEST_SUITE_P(Cases, SnapNameTable,
                         ::testing::Values(
                             // One device: the whole UUID.
                             NameCase{"P_77_3_1", 1, "P_77_3_1_1767225600"},
                             NameCase{"P_77_3_1", 0, "P_77_3_1_1767225600"},
                             // A group: cut before the second-to-last '_'.
                             NameCase{"P_77_3_1", 2, "P_77_1767225600"},
                             NameCase{"SC_1001_7_1", 4, "SC_1001_1767225600"},
                             NameCase{"abc", 2, "abc_1767225600"},
                             NameCase{"a_b", 2, "a_b_1767225600"}, NameCase{"_b", 2, "_1767225600"},
                             NameCase{"a__b", 2, "a_1767225600"}, NameCase{"", 2, "_1767225600"}));

// The largest 32-bit value: formatted as signed it would come out as -1.
TEST(SnapName, TimeTextIsUnsignedDecimal) {
    std::string name;
    ASSERT_TRUE(GetSnapName("u", 4294967295u, 1, name, false));
    EXPECT_EQ(name, "u_4294967295");
}

// With the last argument true, name is an input: neither the start time nor the group count of 3
// alters it.
TEST(SnapName, ReplicationDestinationKeepsItsStoredName) {
    std::string name = "stored_snap";
    EXPECT_TRUE(GetSnapName("P_77_3_1", kStart, 3, name, true));
    EXPECT_EQ(name, "stored_snap");
}

TEST(SnapName, ReplicationDestinationWithoutNameFails) {
    // Lines captured from earlier tests would otherwise be counted below, where exactly one is
    // expected.
    kdlog::ClearCapture();
    std::string name;
    EXPECT_FALSE(GetSnapName("P_77_3_1", kStart, 1, name, true));
    EXPECT_EQ(name, "");
    int lines = 0;
    for (const kdlog::Line &line : kdlog::Captured())
        if (line.text == "SnapName for LREP snap is empty" && line.level == -1 &&
            line.tag == "GetSnapName")
            ++lines;
    EXPECT_EQ(lines, 1);
}

} // namespace

/*
 * Pins down the lookups of the array info cache: the first match wins, names are compared exactly,
 * empty keys are refused, and a miss leaves the output record alone.
 */
#include "array/ArrayInfoCache.h"

#include <gtest/gtest.h>

namespace {

_NAArrayNameAndCreds Entry(const std::string &name, int id, const std::string &user) {
    _NAArrayNameAndCreds record;
    record.sArrayName = name;
    record.iControlHostId = id;
    record.sUserName = user;
    return record;
}

TEST(ArrayInfoCache, AnswersTheFirstEntryByNameAndById) {
    NAArrayInfoCache cache(7);
    cache.AddArrayInfo(Entry("fs1", 11, "first"));
    // Shares its name with the entry before and its id with the entry after, so both lookups meet
    // a duplicate.
    cache.AddArrayInfo(Entry("fs1", 12, "second"));
    cache.AddArrayInfo(Entry("fs2", 12, "third"));

    _NAArrayNameAndCreds found;
    ASSERT_TRUE(cache.GetArrayInfo("fs1", found));
    EXPECT_EQ(found.sUserName, "first");
    ASSERT_TRUE(cache.GetArrayInfoByControlHostId(12, found));
    EXPECT_EQ(found.sUserName, "second");
    EXPECT_FALSE(cache.GetArrayInfo("FS1", found)); // exact names
}

TEST(ArrayInfoCache, RefusesEmptyKeysAndLeavesTheRecordOnAMiss) {
    NAArrayInfoCache cache(7);
    // With this entry stored, the refusals below cannot be explained by a mere lack of a match.
    cache.AddArrayInfo(Entry("", 0, "nameless"));
    _NAArrayNameAndCreds found = Entry("untouched", 5, "x");
    EXPECT_FALSE(cache.GetArrayInfo("", found));
    EXPECT_FALSE(cache.GetArrayInfoByControlHostId(0, found));
    EXPECT_FALSE(cache.GetArrayInfo("fs9", found));
    EXPECT_EQ(found.sArrayName, "untouched");
}

} // namespace

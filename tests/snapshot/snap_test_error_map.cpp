// Array errors turned into host error codes and the messages the job shows.
#include "snapshot/ArrayErrorMap.h"

#include <gtest/gtest.h>

namespace {

struct Mapping {
    std::uint32_t error;
    std::uint32_t code;
    const char *text; // the text after the call; the array's text was "array says no"
};

class ErrorMap : public ::testing::TestWithParam<Mapping> {};

// The code starts at 12345, which no row expects, so a call that leaves it untouched fails. The
// text goes in as the array's message and is either kept or replaced.
TEST_P(ErrorMap, MapsNumberAndText) {
    std::uint32_t code = 12345;
    std::string text = "array says no";
    MontapErrToMM(GetParam().error, code, text);
    EXPECT_EQ(GetParam().code, code);
    EXPECT_EQ(GetParam().text, text);
}

// Error 0 gives code 0 and keeps the array's text, while the rows with their own wording replace
// it. Errors 1, 11 and 97 show the fallback: code 60505 with the array's text kept. Error 96 has
// the same code, so only its text tells it apart from the fallback.
INSTANTIATE_TEST_SUITE_P(
    Table, ErrorMap,
    ::testing::Values(
        Mapping{0, 0, "array says no"}, Mapping{2, 60522, "Connection error."},
        Mapping{8, 60503, "Out of space on Volume"},
        Mapping{9, 60504,
                "Reached the maximum snap limit on the volume, no more snaps can be created"},
        Mapping{33, 60520, "Authentication failure."}, Mapping{34, 60521, "Socket connect error."},
        Mapping{35, 60524, "Snapshot creation not allowed due to clone split in progress."},
        Mapping{42, 60210, "Snapshot creation failed because the volume does not exist."},
        Mapping{52, 60531, "Snapshot creation failed because the volume is offline."},
        Mapping{78, 60502, "Snapshot creation failed because there are busy snaps on a volume."},
        Mapping{95, 60532, "Snapshot creation failed because the volume is read-only."},
        Mapping{96, 60505, "Snapshot creation not supported on file server volume."},
        Mapping{11, 60505, "array says no"}, Mapping{97, 60505, "array says no"},
        Mapping{1, 60505, "array says no"}));

// Starting from 7 shows that success actively resets the code to 0, and that no default message is
// filled in for an empty text.
TEST(ErrorMapEmptyText, NoErrorLeavesAnEmptyTextEmpty) {
    std::uint32_t code = 7;
    std::string text;
    MontapErrToMM(0, code, text);
    EXPECT_EQ(0u, code);
    EXPECT_TRUE(text.empty());
}

} // namespace

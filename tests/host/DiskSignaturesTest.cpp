// The disk-signature routines change nothing on this platform: each logs its one line and
// succeeds, with or without an item, and the item is left as it was.
#include "host/DiskSignatures.h"

#include "hostsim/SnapItem.h"
#include "kd/EvDebug.h"

#include <functional>
#include <gtest/gtest.h>

namespace {

using Routine = std::function<bool(KDSO::SnapInfo *, const _NAArrayNameAndCreds &)>;

// One routine together with the single log line expected from it. The tag, level and text are kept
// per case because they are not uniform across the routines.
struct SignatureCase {
    // Also used as the last part of the test's name, so it has to be unique among the cases and
    // made of letters, digits and underscores.
    const char *name;
    // Wraps the routine in a common signature. The lambdas supply the job id and the path, and the
    // one for GetDiskType also hides its extra output argument.
    Routine call;
    const char *tag;
    int level;
    const char *text;
};

// GoogleTest finds this function by argument-dependent lookup when it prints a parameter. Without
// it, a failure message would show the raw bytes of the struct.
void PrintTo(const SignatureCase &c, std::ostream *os) {
    *os << c.name;
}

// The lambdas pass this id in and ExpectOneLine looks for it in the log line, which shows that a
// routine logs under the job it was called for.
constexpr KDUint64 kJobId = 77;
const std::string kPath = "/vol/volA/lun1_clone";

class DiskSignatures : public ::testing::TestWithParam<SignatureCase> {
  protected:
    // The capture is shared by all tests in the process, so it has to be emptied first for the
    // count of one line to hold.
    void SetUp() override { kdlog::ClearCapture(); }

    void ExpectOneLine() {
        const SignatureCase &c = GetParam();
        const std::vector<kdlog::Line> lines = kdlog::Captured();
        // This must be an ASSERT, since the checks below index the first line and would read past
        // the end of an empty vector.
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_EQ(lines[0].tag, c.tag);
        EXPECT_TRUE(lines[0].hasLevel);
        EXPECT_EQ(lines[0].level, c.level);
        EXPECT_TRUE(lines[0].hasJobId);
        EXPECT_EQ(lines[0].jobId, kJobId);
        EXPECT_EQ(lines[0].text, c.text);
    }
};

TEST_P(DiskSignatures, LogsThatItIsNotSupportedAndSucceedsWithoutTouchingTheItem) {
    hostsim::SnapItem item;
    _NAArrayNameAndCreds array;
    array.sArrayName = "svm1";
    EXPECT_TRUE(GetParam().call(&item, array));
    ExpectOneLine();
    // Anything a routine reported through the item would turn up in one of these lists. Its one
    // line goes to the general log, so the item's own logs have to stay empty too.
    const hostsim::ItemData data = item.Data();
    EXPECT_TRUE(data.statusHistory.empty());
    EXPECT_TRUE(data.reports.empty());
    EXPECT_TRUE(data.logs.empty());
    EXPECT_TRUE(data.metadataWrites.empty());
    EXPECT_TRUE(data.errors.empty());
}

TEST_P(DiskSignatures, SucceedsWithoutAnItem) {
    // A null item must give the same result and the same line, so a routine may not reach through
    // the pointer before it logs.
    EXPECT_TRUE(GetParam().call(nullptr, _NAArrayNameAndCreds()));
    ExpectOneLine();
}

// Six routines and two test bodies make twelve tests. A new routine needs just another case here,
// with its line spelled exactly as it is logged: GetDiskType has a class prefix in its tag and a
// small letter in "unix", and ChangeMBRDiskSignature logs at level 0 where the others use -1.
INSTANTIATE_TEST_SUITE_P(
    Routines, DiskSignatures,
    ::testing::Values(SignatureCase{"ChangeNTDiskSignature",
                                    [](KDSO::SnapInfo *item, const _NAArrayNameAndCreds &array) {
                                        return ChangeNTDiskSignature(kJobId, item, array, kPath);
                                    },
                                    "ChangeNTDiskSignature", -1, "Not supported on Unix."},
                      SignatureCase{"ChangeGPTDiskStructForNOSB",
                                    [](KDSO::SnapInfo *item, const _NAArrayNameAndCreds &array) {
                                        return ChangeGPTDiskStructForNOSB(kJobId, item, array,
                                                                          kPath);
                                    },
                                    "ChangeGPTDiskStructForNOSB", -1, "Not supported on Unix."},
                      SignatureCase{"GetDiskType",
                                    [](KDSO::SnapInfo *item, const _NAArrayNameAndCreds &array) {
                                        // An arbitrary starting value that must survive the call.
                                        // The check is an EXPECT because an ASSERT returns without
                                        // a value and would not compile in a lambda that returns
                                        // bool.
                                        int diskType = 5;
                                        const bool done =
                                            GetDiskType(diskType, kJobId, item, array, kPath);
                                        EXPECT_EQ(diskType, 5) << "the disk type is not written";
                                        return done;
                                    },
                                    "KdSnapNetapp::GetDiskType", -1, "Not supported on unix."},
                      SignatureCase{"ChangeMBRDiskSignature",
                                    [](KDSO::SnapInfo *item, const _NAArrayNameAndCreds &array) {
                                        return ChangeMBRDiskSignature(kJobId, item, array, kPath);
                                    },
                                    "ChangeMBRDiskSignature", 0, "Not supported on Unix."},
                      SignatureCase{"ChangeGPTDiskHeaderNOSB",
                                    [](KDSO::SnapInfo *item, const _NAArrayNameAndCreds &array) {
                                        return ChangeGPTDiskHeaderNOSB(kJobId, item, array, kPath);
                                    },
                                    "ChangeGPTDiskHeaderNOSB", -1, "Not supported on Unix."},
                      SignatureCase{"ChangeGPTDiskSignature",
                                    [](KDSO::SnapInfo *item, const _NAArrayNameAndCreds &array) {
                                        return ChangeGPTDiskSignature(kJobId, item, array, kPath);
                                    },
                                    "ChangeGPTDiskSignature", -1, "Not supported on Unix."}),
    [](const ::testing::TestParamInfo<SignatureCase> &info) {
        return std::string(info.param.name);
    });

} // namespace

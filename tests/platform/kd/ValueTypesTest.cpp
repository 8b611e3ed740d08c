/*
 * Checks the small value and helper types: errors, critical sections and their lock, text
 * comparison, strings, buffers, exceptions and the counted handle. Most tests use one type alone
 * and look at its results. The lock test needs a second thread to see who holds a section, and the
 * out-of-memory test first plants a fault in the shared simulated world.
 */
#include "KdFixture.h"

#include "kd/CUxError.h"
#include "kd/CUxString.h"
#include "kd/FXErrorUtil.h"
#include "kd/KdCriticalSection.h"
#include "kd/KdException.h"
#include "kd/KdUtil.h"
#include "kd/SP.h"

#include <cstring>
#include <string>
#include <thread>

namespace {

class ValueTypes : public KdTest {};

TEST_F(ValueTypes, OnlyNegativeCodesAreErrors) {
    const FXCodeLocation here("f.cpp", "fn", 7);
    EXPECT_FALSE(CUxError(0, here, "zero").IsError());
    EXPECT_FALSE(CUxError(1, here, "one").IsError());
    EXPECT_TRUE(CUxError(-1, here, "minus one").IsError());
    EXPECT_FALSE(CUxError::Success().IsError());
    EXPECT_EQ(CUxError::Success().Location(), nullptr);
    EXPECT_EQ(CUxError::Success().AsString(), "");
}

TEST_F(ValueTypes, CopiesShareDetailsAndFormattedErrorsKeepTheirOrigin) {
    // At 3000 characters the name shows that the formatted text is not cut to a short fixed
    // buffer.
    const std::string longName(3000, 'v');
    CUxError error = FXErrorUtil::ErrorKDResult(-1, FXCodeLocation("KDProvNetAppLUN", "Create", 42),
                                                "Volume [%s] is offline (%d)", longName.c_str(), 3);
    CUxError copy;
    copy = error;
    EXPECT_EQ(copy.Code(), -1);
    EXPECT_EQ(copy.AsString(), "Volume [" + longName + "] is offline (3)");
    ASSERT_NE(copy.Location(), nullptr);
    // Equal pointers show that assignment shares the location details, so they must stay valid for
    // as long as either error uses them.
    EXPECT_EQ(copy.Location(), error.Location()); // shared, not copied
    EXPECT_EQ(copy.Location()->m_file, "KDProvNetAppLUN");
    EXPECT_EQ(copy.Location()->m_line, 42);
}

TEST_F(ValueTypes, LockWithoutSectionDoesNothingAndResetMovesTheHold) {
    { KdCriticalSectionLock nothing(nullptr); }

    KdCriticalSection first;
    KdCriticalSection second;
    bool firstFree = false;
    bool secondFree = false;
    auto probe = [&] {
        // Another thread tells whether each section is free right now.
        std::thread other([&] {
            // Passing false makes enter report failure instead of waiting, so a held section
            // cannot hang the probe. A section that was free is left again at once, which keeps
            // the probe from changing what it measures.
            firstFree = first.enter(false);
            if (firstFree)
                first.leave();
            secondFree = second.enter(false);
            if (secondFree)
                second.leave();
        });
        // Joining first makes the two flags complete and visible before the test reads them.
        other.join();
    };
    {
        KdCriticalSectionLock lock(nullptr);
        probe();
        EXPECT_TRUE(firstFree);
        lock.resetCriticalSection(&first);
        probe();
        EXPECT_FALSE(firstFree);
        EXPECT_TRUE(secondFree);
        // Moving the lock to the second section must also release the first; otherwise the first
        // would stay held with nothing left to leave it.
        lock.resetCriticalSection(&second);
        probe();
        EXPECT_TRUE(firstFree);
        EXPECT_FALSE(secondFree);
    }
    // The lock's destructor has run by now, so both sections must be free again.
    probe();
    EXPECT_TRUE(firstFree);
    EXPECT_TRUE(secondFree);
}

TEST_F(ValueTypes, SectionWithoutMemoryThrowsItsText) {
    {
        sim::Lock lock(sim::WorldMutex());
        // One failed allocation is planted. The world's lock is released at the end of this block,
        // before the section is constructed.
        sim::TheWorld().machine.faults.lockAllocations = 1;
    }
    try {
        KdCriticalSection section;
        FAIL() << "constructed without memory";
    } catch (const char *text) {
        EXPECT_STREQ(text, "Not enough memory to initialize KdCriticalSection");
    }
    KdCriticalSection next; // the fault was used up
    EXPECT_TRUE(next.enter(false));
    next.leave();
}

TEST_F(ValueTypes, StricmpFollowsStrcasecmp) {
    EXPECT_EQ(_stricmp("Vol1", "vOL1"), 0);
    EXPECT_LT(_stricmp("vol1", "VOL2"), 0);
    // Digits compare as characters, not as numbers: at the fourth position '2' is greater than
    // '1', so "VOL2" sorts after "vol10".
    EXPECT_GT(_stricmp("VOL2", "vol10"), 0);
    EXPECT_LT(_stricmp("vol", "VOL1"), 0);
    // Null compares equal to the empty text.
    EXPECT_EQ(_stricmp(nullptr, ""), 0);
}

TEST_F(ValueTypes, StringsAndBuffers) {
    const CUxString empty;
    EXPECT_STREQ(empty.c_str(), "");
    EXPECT_FALSE(empty != nullptr); // null-safe: null is the empty text
    EXPECT_TRUE(CUxString("a") != "b");
    EXPECT_FALSE(CUxString("a") != "a");

    CAutoMemory<char> none;
    EXPECT_EQ(none.Ptr_const(), nullptr);
    CAutoMemory<char> some(16);
    ASSERT_NE(some.Ptr_const(), nullptr);
    EXPECT_EQ(some.Ptr_const()[15], '\0'); // zero-filled
    some.Reset();
    EXPECT_EQ(some.Ptr_const(), nullptr);

    EXPECT_EQ(KdException("device gone").getMessage(), "device gone");
}

// Counts its live instances through the caller's integer, which must outlive them all. The tests
// read that count to see exactly when a handle deletes its object.
struct Counted : SPBase {
    explicit Counted(int *alive) : alive(alive) { ++*alive; }
    ~Counted() override { --*alive; }
    int value = 5;
    int *alive;
};

TEST_F(ValueTypes, HandleDeletesTheObjectWithTheLastReference) {
    int alive = 0;
    SP<Counted> first(new Counted(&alive));
    {
        SP<Counted> second;
        second = first;
        EXPECT_EQ(second->value, 5);
        EXPECT_EQ(first->references(), 2);
        // The second handle still refers to the old object, so both objects are alive after this
        // line. The old one goes when the inner block ends, which leaves one.
        first = new Counted(&alive); // assigned a raw object: drops the old reference
        EXPECT_EQ(alive, 2);
    }
    EXPECT_EQ(alive, 1);
    first.reset();
    EXPECT_EQ(alive, 0);
    EXPECT_TRUE(first.isNull());
}

} // namespace

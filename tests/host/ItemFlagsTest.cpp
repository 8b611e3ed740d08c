/*
 * Tests two flag readers that each fetch a 64-bit value from a host item and compare it with a
 * mask. The items are filled through Update, and one host call is scripted to fail, so each result
 * depends only on what was stored or scripted. A value that is absent or cannot be read behaves
 * like 0.
 */
#include "host/ItemFlags.h"
#include "HostTestSupport.h"
#include "host/HostVocabulary.h"

#include <optional>

using hostsim::Answer;
using hostsim::Op;

namespace {

class ItemFlagsTest : public HostFixture {};

TEST_F(ItemFlagsTest, EveryBitOfTheMaskMustBeSet) {
    struct Case {
        std::optional<KDUint64> value; // absent: the host has no value
        KDUint64 mask;
        bool expected;
    };
    // A mask of 0 asks for no bits, so it holds even without a value. In the fifth row 0x800
    // covers only one of the two wanted bits; a mask cut to 32 bits would lose 0x400000000 and
    // wrongly pass there. The extra 0x1 in the last row does no harm.
    const Case cases[] = {
        {std::nullopt, SNAP_ACTION_PARTIAL_PREPARE_SUCCESS, false},
        {std::nullopt, 0, true},
        {0x0, 0, true},
        {0x400000000ULL, 0x400000000ULL, true},
        {0x800ULL, 0x800ULL | 0x400000000ULL, false},
        {0x800ULL | 0x400000000ULL | 0x1ULL, 0x800ULL | 0x400000000ULL, true},
    };
    for (const Case &c : cases) {
        hostsim::SnapItem flagged;
        flagged.Update([&](hostsim::ItemData &d) {
            if (c.value)
                d.values64[KDSO::GET_SNAP_ACTION_FLAGS] = *c.value;
        });
        EXPECT_EQ(c.expected, IsSnapActionFlagSet(&flagged, c.mask)) << std::hex << c.mask;
    }
}

TEST_F(ItemFlagsTest, EachTestReadsItsOwnValue) {
    item.Update([](hostsim::ItemData &d) {
        d.values64[KDSO::GET_VALUE_VOLUME_FLAGS] = VOLUME_FLAG_CMODE_WILDCARD_CONTENT;
        d.values64[KDSO::GET_SNAP_ACTION_FLAGS] = SNAP_ACTION_VM_TEST_FAILOVER;
    });
    EXPECT_TRUE(IsVolumeFlagSet(&item, VOLUME_FLAG_CMODE_WILDCARD_CONTENT));
    // The crossed checks fail if either function reads the other one's value.
    EXPECT_FALSE(IsVolumeFlagSet(&item, SNAP_ACTION_VM_TEST_FAILOVER));
    EXPECT_TRUE(IsSnapActionFlagSet(&item, SNAP_ACTION_VM_TEST_FAILOVER));
    EXPECT_FALSE(IsSnapActionFlagSet(&item, VOLUME_FLAG_CMODE_WILDCARD_CONTENT));
}

TEST_F(ItemFlagsTest, AFailedReadCountsAsNoBits) {
    // The failing read writes nothing: the value keeps its start of 0.
    item.Update([](hostsim::ItemData &d) { d.values64[KDSO::GET_SNAP_ACTION_FLAGS] = ~0ULL; });
    // All 64 bits are stored, so only the scripted failure can make the result false.
    item.Script().Push(Op::GetValue64, Answer::Fail());
    EXPECT_FALSE(IsSnapActionFlagSet(&item, SNAP_ACTION_VM_TEST_FAILOVER));
}

} // namespace

/*
 * Checks how events collect arguments and when they are raised. Arguments streamed into an event
 * wait there until it is raised, either by MinorEvent or by the destructor, and the result is read
 * from the shared record. An event made without ids must be initialised successfully before
 * MinorEvent will raise anything.
 */
#include "KdFixture.h"

#include <vector>

namespace {

class EvEventTest : public KdTest {};

TEST_F(EvEventTest, IntegersAreType5LittleEndianAndTextsType11) {
    {
        // The inner block ends the event's life before the record is read, since it is the
        // destructor that raises it.
        EvEvent event(645636858, 654311887);
        // The lowest byte comes first, so 0x01020304 is stored as 04 03 02 01 and -2 as FE FF FF
        // FF. A null text still takes its place as an empty text argument, which keeps the later
        // positions right.
        event << 0x01020304 << -2 << "vol1" << static_cast<const char *>(nullptr);
    } // raised when destroyed unposted
    const std::vector<EvEventRecord> raised = kdevent::Raised();
    ASSERT_EQ(raised.size(), 1u);
    const std::vector<EvEventArg> &args = raised[0].args;
    ASSERT_EQ(args.size(), 4u);
    EXPECT_EQ(args[0].type, 5);
    EXPECT_EQ(args[0].data, (std::vector<unsigned char>{0x04, 0x03, 0x02, 0x01}));
    EXPECT_EQ(args[1].data, (std::vector<unsigned char>{0xFE, 0xFF, 0xFF, 0xFF}));
    EXPECT_EQ(args[1].AsInt(), -2);
    EXPECT_EQ(args[2].type, 11);
    EXPECT_EQ(args[2].AsText(), "vol1");
    EXPECT_EQ(args[3].type, 11);
    EXPECT_EQ(args[3].AsText(), "");
}

TEST_F(EvEventTest, OneInitialisedObjectRaisesEachMinorEventWithItsOwnArguments) {
    EvEvent event;
    EXPECT_FALSE(event.MinorEvent(654311888, 77, 0)); // not initialised: nothing raised
    ASSERT_TRUE(event.initialize(2, 4000172, 77, nullptr, ""));
    event << "vol1"
          << "filer1" << 240;
    EXPECT_TRUE(event.MinorEvent(654311888, 77, 0));
    // Raising the first event used up its three arguments, so the second must carry just these
    // two. The event type and id from initialize stay in force.
    event << "vol2"
          << "filer1";
    EXPECT_TRUE(event.MinorEvent(654311889, 77, 0));

    const std::vector<EvEventRecord> raised = kdevent::Raised();
    ASSERT_EQ(raised.size(), 2u);
    EXPECT_EQ(raised[0].eventType, 2);
    EXPECT_EQ(raised[0].eventId, 4000172);
    EXPECT_EQ(raised[0].minorId, 654311888);
    EXPECT_EQ(raised[0].jobId, 77u);
    ASSERT_EQ(raised[0].args.size(), 3u);
    EXPECT_EQ(raised[0].args[2].AsInt(), 240);
    EXPECT_EQ(raised[1].minorId, 654311889);
    ASSERT_EQ(raised[1].args.size(), 2u);
    EXPECT_EQ(raised[1].args[0].AsText(), "vol2");
}

TEST_F(EvEventTest, RefusedInitialisationRaisesNothingUntilRetried) {
    {
        sim::Lock lock(sim::WorldMutex());
        // A count of one refuses the first attempt only, so the same object can be initialised on
        // the second try.
        sim::TheWorld().machine.faults.eventInitializations = 1;
    }
    EvEvent event;
    EXPECT_FALSE(event.initialize(2, 4000172, 1, nullptr, ""));
    EXPECT_FALSE(event.MinorEvent(654311888, 1, 0));
    EXPECT_TRUE(kdevent::Raised().empty());
    EXPECT_TRUE(event.initialize(2, 4000172, 1, nullptr, ""));
    EXPECT_TRUE(event.MinorEvent(654311888, 1, 0));
    EXPECT_EQ(kdevent::Raised().size(), 1u);
}

} // namespace

// What a transferred snapshot does to the destination volume.
#include "sim/Transfers.h"
#include "sim/Find.h"

#include <gtest/gtest.h>

namespace {

// Serial and mappings keep the defaults of sim::Lun; a test that needs them sets them on the list
// element afterwards.
sim::Lun LunOf(const std::string &path, const std::string &contents) {
    sim::Lun lun;
    lun.path = path;
    lun.contents = contents;
    return lun;
}

TEST(Transfers, AMirrorTakesTheSentLunsWhenItHoldsASnapshotOfThatNameAlready) {
    sim::Snapshot sent;
    sent.name = "s1";
    sent.files = {{"/f", "new"}};
    sent.luns = {LunOf("/vol/v/db", "rows-new"), LunOf("/vol/v/added", "fresh")};
    // Mapped at the source only to show that the mapping does not travel: the received db LUN must
    // end up with g-dr alone.
    sent.luns[0].mappings.push_back(sim::LunMapping{"g-source", 0});

    // The destination holds an older "s1" and the LUN db, mapped, with its own serial.
    sim::Volume destination;
    destination.name = "v_dst";
    sim::Snapshot old;
    old.name = "s1";
    old.files = {{"/f", "old"}};
    old.luns = {LunOf("/vol/v_dst/db", "rows-old")};
    destination.snapshots.push_back(old);
    destination.luns = {LunOf("/vol/v_dst/db", "rows-old")};
    destination.luns[0].serial = "dst-serial-1";
    destination.luns[0].mappings.push_back(sim::LunMapping{"g-dr", 3});

    sim::ReceiveSnapshot(destination, sent, "v", true);

    // The live data comes from sent itself. Taken from the "s1" already held, it would read "old"
    // here and "rows-old" for the LUN.
    EXPECT_EQ("new", destination.files.at("/f"));
    ASSERT_EQ(2u, destination.luns.size());
    EXPECT_EQ("/vol/v_dst/db", destination.luns[0].path);
    EXPECT_EQ("rows-new", destination.luns[0].contents);
    // Only the contents are replaced: the LUN is matched by its path under the destination volume
    // and keeps its own serial and mapping, so it stays the same device to the hosts of g-dr.
    EXPECT_EQ("dst-serial-1", destination.luns[0].serial);
    ASSERT_EQ(1u, destination.luns[0].mappings.size());
    EXPECT_EQ("g-dr", destination.luns[0].mappings[0].igroup);
    EXPECT_EQ("/vol/v_dst/added", destination.luns[1].path);
    EXPECT_EQ("fresh", destination.luns[1].contents);
    // The snapshot the destination held stays as it was.
    ASSERT_EQ(1u, destination.snapshots.size());
    EXPECT_EQ("rows-old", destination.snapshots[0].luns.at(0).contents);
}

TEST(Transfers, ANewSnapshotArrivesUnmappedAtTheDestinationsPaths) {
    sim::Snapshot sent;
    sent.name = "s2";
    sent.luns = {LunOf("/vol/v/db", "rows")};
    sent.luns[0].mappings.push_back(sim::LunMapping{"g-source", 0});
    sim::Volume destination;
    destination.name = "v_dst";
    sim::ReceiveSnapshot(destination, sent, "v", true);
    ASSERT_EQ(1u, destination.snapshots.size());
    // The bounds-checked at(0) throws if no LUN arrived, so the plain index on the next line is
    // reached only when there is one.
    EXPECT_EQ("/vol/v_dst/db", destination.snapshots[0].luns.at(0).path);
    EXPECT_TRUE(destination.snapshots[0].luns[0].mappings.empty());
    ASSERT_EQ(1u, destination.luns.size());
    EXPECT_EQ("rows", destination.luns[0].contents);
    EXPECT_TRUE(destination.luns[0].mappings.empty());
}

} // namespace

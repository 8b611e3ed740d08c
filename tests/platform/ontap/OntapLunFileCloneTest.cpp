// LUN clones from what a snapshot holds at a path: a LUN, or a file of the volume.
#include "OntapTestWorld.h"

#include "ontap/ManageONTAP.h"
#include "sim/Builder.h"
#include "sim/Find.h"
#include "sim/World.h"

#include <gtest/gtest.h>

namespace {

// SetUp builds a filer with one LUN and one file and a snapshot of both. The test clones from that
// snapshot and reads the results back through ContentsAt.
class LunFileClone : public ::testing::Test {
  protected:
    void SetUp() override {
        sim::Builder()
            .Filer("fc7")
            .Address("10.9.5.1")
            .Login("root", "Fc7-Qx81-zk")
            .Aggregate("aggr0")
            .Volume("vf")
            .Lun("l1");
        sim::Lock lock(sim::WorldMutex());
        sim::Volume &volume = *sim::FindVolume(*sim::FindSystem(sim::TheWorld(), "fc7"), "vf");
        volume.luns.front().contents = "lun blocks";
        volume.files["/images/disk.img"] = "image blocks";
        // The snapshot is taken between two writes to the file: it holds "image blocks" while the
        // live volume ends up with "changed". A clone's contents therefore show which of the two
        // it was made from.
        volume.snapshots.push_back(sim::TakeSnapshot(volume, "s1", 100));
        volume.files["/images/disk.img"] = "changed";
    }
    static std::string ContentsAt(const std::string &path) {
        sim::Lock lock(sim::WorldMutex());
        const sim::Lun *lun = sim::FindLun(*sim::FindSystem(sim::TheWorld(), "fc7"), path);
        // The marker keeps a missing LUN apart from one whose contents are empty.
        return lun ? lun->contents : std::string("<none>");
    }
    ManageONTAP ontap;
};

TEST_F(LunFileClone, ClonesALunOrAFileAsTheSnapshotHoldsIt) {
    ontap.SetFileServerName("fc7");
    ontap.SetLogin("root");
    ontap.SetPassword("Fc7-Qx81-zk", true);
    // Starts as true so that the check below proves the call sets it to false.
    bool existed = true;
    ASSERT_EQ(1, ontap.CloneLunFromAFileUsingSnap("vf", "s1", "/vol/vf/l1", "/vol/vf/c1", existed));
    EXPECT_FALSE(existed);
    EXPECT_EQ("lun blocks", ContentsAt("/vol/vf/c1"));
    // The volume's files are keyed by the path inside the volume, so /vol/vf/images/disk.img names
    // the entry /images/disk.img.
    ASSERT_EQ(1, ontap.CloneLunFromAFileUsingSnap("vf", "s1", "/vol/vf/images/disk.img",
                                                  "/vol/vf/c2", existed));
    EXPECT_EQ("image blocks", ContentsAt("/vol/vf/c2"));
    // Repeating a clone succeeds and reports through existed that the LUN was already there.
    ASSERT_EQ(1, ontap.CloneLunFromAFileUsingSnap("vf", "s1", "/vol/vf/l1", "/vol/vf/c1", existed));
    EXPECT_TRUE(existed);

    // A path the snapshot lacks and a snapshot the volume lacks both end in the same not-found
    // error.
    EXPECT_EQ(0,
              ontap.CloneLunFromAFileUsingSnap("vf", "s1", "/vol/vf/none", "/vol/vf/c3", existed));
    EXPECT_EQ(MO_ERR_NOT_FOUND, ontap.GetLastError());
    EXPECT_EQ(0, ontap.CloneLunFromAFileUsingSnap("vf", "s9", "/vol/vf/l1", "/vol/vf/c3", existed));
    EXPECT_EQ(MO_ERR_NOT_FOUND, ontap.GetLastError());
    // The snapshot is busy while the clones exist; removing them frees it.
    bool busy = false;
    EXPECT_EQ(0, ontap.DeleteOntapSnap("vf", "s1", busy));
    EXPECT_TRUE(busy);
    ASSERT_EQ(1, ontap.UncloneLunFromSnap("vf", "s1", "/vol/vf/c1"));
    ASSERT_EQ(1, ontap.UncloneLunFromSnap("vf", "s1", "/vol/vf/c2"));
    // The same delete that was refused above goes through once both clones are gone. Removing only
    // one of them is not tested.
    EXPECT_EQ(1, ontap.DeleteOntapSnap("vf", "s1", busy));
}

} // namespace

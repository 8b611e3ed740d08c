// LUN create, delete and resize, and the clean-up of the volume that provisioning made.
#include "provisioning_test_support.h"

#include "LogCapture.h"
#include "provisioning/KDProvEngineNetApp.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

using hostsim::Answer;
using hostsim::Op;
using provtest::Batch;

// googletest builds a new fixture object for each test, so deleted and deleteResult never carry
// over from one test to the next.
class ProvisionSpace : public ::testing::Test {
  protected:
    void SetUp() override { provtest::BuildWorld(); }

    // Makes lun1 in the new volume provvol, then deletes it with the given volume flags.
    hostsim::LunRequest &MakeAndDelete(KDUint64 flags, const std::function<void()> &between) {
        // made is local, so the creating request is gone when this helper returns; only the
        // deleting request lives on, in the member batch.
        Batch made;
        made.Add(provtest::Request("svm1", "lun1", "provvol"));
        // EXPECT and not ASSERT: a fatal assertion returns without a value, which does not compile
        // in a function that returns a reference.
        EXPECT_EQ(0, kdso_createLUNs(made.Items(), made.Count(), nullptr));
        // Runs after the create and before the delete. provvol therefore exists when a test adds a
        // LUN to it, and a fault injected here meets the deletion and not the creation.
        between();
        hostsim::LunRequestData data = provtest::Request("svm1", "lun1", "provvol");
        // The flags are set before Add, because Add constructs the request from data; a later
        // change to data would not reach it.
        data.volumeFlags = flags;
        hostsim::LunRequest &request = deleted.Add(data);
        deleteResult = kdso_deleteLUNs(deleted.Items(), deleted.Count(), nullptr);
        return request;
    }

    // Owns the request whose reference MakeAndDelete returns, so it has to outlive that call.
    Batch deleted;
    // Starts at a value that differs from the 0 the tests expect, so a deletion that never ran
    // cannot pass as a success.
    int deleteResult = -1;
};

TEST_F(ProvisionSpace, CreateReportsBothPathsAndMakesTheVolume) {
    Batch batch;
    hostsim::LunRequestData data = provtest::Request("svm1", "lun1", "newvol");
    data.osType = "windows_2008";
    batch.Add(data);
    ASSERT_EQ(0, kdso_createLUNs(batch.Items(), batch.Count(), nullptr)) << batch[0].ErrorText();
    // The history holds the statuses in the order they were set: 1 first, then 0 at the end.
    // Checking it and not just the last status also catches a skipped first one.
    EXPECT_EQ((std::vector<int>{1, 0}), batch[0].Data().statusHistory);
    // The two paths have different forms on a vserver: the LUN path is /vol/volume/lun, while the
    // volume path starts with the vserver's name.
    EXPECT_EQ("/vol/newvol/lun1", batch[0].Data().lunPath);
    EXPECT_EQ("/svm1/newvol", batch[0].Data().volumePath);
    const std::optional<sim::Lun> lun = provtest::LunAt("svm1", "/vol/newvol/lun1");
    ASSERT_TRUE(lun);
    EXPECT_EQ("windows_2008", lun->osType); // not translated
    // 2 GiB is the size that provtest::Request puts into every request unless the test changes it.
    EXPECT_EQ(2 * sim::kGiB, lun->sizeBytes);
    // BuildWorld makes no newvol, so the create call made it, on the aggregate that Request
    // chooses for svm1.
    EXPECT_EQ("aggr1", provtest::VolumeOn("svm1", "newvol")->aggregate);
}

TEST_F(ProvisionSpace, SevenModeVolumePathsStartWithVol) {
    Batch batch;
    batch.Add(provtest::Request("f7", "lun1", "vol7"));
    ASSERT_EQ(0, kdso_createLUNs(batch.Items(), batch.Count(), nullptr)) << batch[0].ErrorText();
    // The same field reads /svm1/newvol for a vserver; a 7-mode filer has no vserver name to put
    // in front.
    EXPECT_EQ("/vol/vol7", batch[0].Data().volumePath);
    EXPECT_TRUE(provtest::LunAt("f7", "/vol/vol7/lun1"));
}

TEST_F(ProvisionSpace, CreateOfSizeZeroReportsNoPath) {
    Batch batch;
    hostsim::LunRequestData data = provtest::Request("svm1", "lun1");
    // The volume and the other names are valid, so the size is the one reason left for the
    // refusal.
    data.lunSize = 0;
    batch.Add(data);
    EXPECT_EQ(1, kdso_createLUNs(batch.Items(), batch.Count(), nullptr));
    EXPECT_EQ(70003, batch[0].ErrorCode());
    // The whole text is compared, including the missing blank before "or lun name". It lists each
    // required value, so the [0] shows which one was not set.
    EXPECT_EQ("Required parameters aggregate name [aggr1] or volume name [vol1]or lun name [lun1] "
              "or lun size[0] or ostype [linux] has not been set. Please call routine "
              "GetAndSetDetails before calling this routine",
              batch[0].ErrorText());
    // The check comes before any path is handed to the host and before the array is asked.
    EXPECT_EQ(0, batch[0].Script().Calls(Op::SetLunPath));
    EXPECT_EQ(0, sim::CallCount("LunCreate"));
}

TEST_F(ProvisionSpace, ARefusedVolumePathStopsTheCreate) {
    Batch batch;
    hostsim::LunRequestData data = provtest::Request("svm1", "lun1");
    // Makes the host answer the volume path with an error.
    data.volumePathAnswer = 1;
    batch.Add(data);
    EXPECT_EQ(1, kdso_createLUNs(batch.Items(), batch.Count(), nullptr));
    EXPECT_EQ("Lun Creation failed", batch[0].ErrorText());
    // The LUN path had already been handed over. This fixes the order: LUN path, volume path, then
    // LunCreate, with the refusal falling between the last two.
    EXPECT_EQ("/vol/vol1/lun1", batch[0].Data().lunPath);
    EXPECT_EQ(0, sim::CallCount("LunCreate"));
    EXPECT_FALSE(provtest::LunAt("svm1", "/vol/vol1/lun1"));
}

TEST_F(ProvisionSpace, TheArraysRefusalIsTheCreateError) {
    Batch batch;
    batch.Add(provtest::Request("svm1", "lun0")); // lun0 exists
    EXPECT_EQ(1, kdso_createLUNs(batch.Items(), batch.Count(), nullptr));
    EXPECT_EQ(1, batch[0].Status());
    // The same code as for a size of zero, so only the text tells the two failures apart.
    EXPECT_EQ(70003, batch[0].ErrorCode());
    // The array's own message is carried inside the brackets after the fixed words.
    EXPECT_EQ("Lun Creation failed. Error:[LUN [/vol/vol1/lun0] already exists]",
              batch[0].ErrorText());
}

TEST_F(ProvisionSpace, DeleteOfAMissingLunAsksNothingMore) {
    Batch batch;
    batch.Add(provtest::Request("svm1", "nosuch"));
    EXPECT_EQ(1, kdso_deleteLUNs(batch.Items(), batch.Count(), nullptr));
    // 21 is the status of a failed deletion; a successful one ends with 20.
    EXPECT_EQ(21, batch[0].Status());
    EXPECT_EQ("Unable to get the lun path. Error:[No LUN [nosuch] on volume [vol1]]",
              batch[0].ErrorText());
    // The name has to be resolved to a LUN path first. When that fails, the deletion ends before
    // its later steps on the array.
    EXPECT_EQ(0, sim::CallCount("UncloneLunFromSnap"));
}

// One row of the clean-up rule: the volume goes only when the flags are exactly 32 and no other
// LUN is left on it. The row with 33 matters because 33 = 32 + 1 contains the same bit and still
// keeps the volume, so the flags are compared as a whole value and not as a mask.
struct CleanUpCase {
    const char *name;
    KDUint64 flags;
    bool otherLun; // the volume holds another LUN
    bool destroyed;
};

// Inherits the helper and the world from ProvisionSpace; WithParamInterface adds GetParam, which
// TEST_P needs.
class ProvisionVolumeCleanUp : public ProvisionSpace,
                               public ::testing::WithParamInterface<CleanUpCase> {};

TEST_P(ProvisionVolumeCleanUp, OnlyAnEmptyProvisionedVolumeIsDestroyed) {
    const CleanUpCase &c = GetParam();
    hostsim::LunRequest &request = MakeAndDelete(c.flags, [&] {
        if (c.otherLun)
            provtest::AddLun("svm1", "provvol", "other");
    });
    // The deletion of the LUN succeeds in all four rows, whatever becomes of the volume.
    EXPECT_EQ(0, deleteResult) << request.ErrorText();
    EXPECT_EQ(20, request.Status());
    EXPECT_TRUE(request.Data().errors.empty());
    EXPECT_FALSE(provtest::LunAt("svm1", "/vol/provvol/lun1"));
    // VolumeOn gives an empty optional for a missing volume, so the negation is true exactly when
    // it was destroyed.
    EXPECT_EQ(c.destroyed, !provtest::VolumeOn("svm1", "provvol"));
    // A destroyed volume has its flags set once, to 64; a kept volume has no flags set at all.
    EXPECT_EQ(c.destroyed ? std::vector<KDUint64>{64} : std::vector<KDUint64>{},
              request.Data().volumeFlagsSet);
    // The LUN list is read only when the flags are 32. With 33 or 0 the decision is made without
    // asking the array.
    EXPECT_EQ(c.flags == 32 ? 1 : 0, sim::CallCount("GetLunsInfo"));
    // Only the row with another LUN gets here: the volume must not even have been taken offline.
    if (!c.destroyed && c.otherLun) {
        EXPECT_EQ(sim::VolumeState::Online, provtest::VolumeOn("svm1", "provvol")->state);
    }
}

// The last argument names each instance after its row, so a failure reads .../OtherFlags and not
// .../2. googletest requires these names to be unique and made of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Flags, ProvisionVolumeCleanUp,
    ::testing::Values(CleanUpCase{"ProvisionedAndEmpty", 32, false, true},
                      CleanUpCase{"ProvisionedWithAnotherLun", 32, true, false},
                      CleanUpCase{"OtherFlags", 33, false, false},
                      CleanUpCase{"NoFlags", 0, false, false}),
    [](const ::testing::TestParamInfo<CleanUpCase> &info) { return info.param.name; });

TEST_F(ProvisionSpace, AVolumeThatDoesNotGoOfflineIsNotDestroyed) {
    hostsim::LunRequest &request =
        MakeAndDelete(32, [] { sim::FailNext("TakeVolOffline", 13, "injected"); });
    // A failed clean-up does not turn the LUN's deletion into a failure; it shows in the log only.
    EXPECT_EQ(0, deleteResult);
    // The volume is taken offline first, and destroying it is attempted only when that worked.
    EXPECT_EQ(0, sim::CallCount("DestroyVolume"));
    EXPECT_TRUE(provtest::VolumeOn("svm1", "provvol"));
    EXPECT_TRUE(request.Data().volumeFlagsSet.empty());
    EXPECT_EQ(1, kdtest::CountLoggedContaining(
                     "Failed to destroy the Volume. There may be other LUNs associated with this "
                     "Volume."));
}

// Whether the volume still holds LUNs is asked before it is destroyed: an unanswered
// question keeps it, with the LUN it still holds.
TEST_F(ProvisionSpace, AnUnreadLunListKeepsTheVolumeAndItsLuns) {
    hostsim::LunRequest &request = MakeAndDelete(32, [] {
        provtest::AddLun("svm1", "provvol", "other");
        sim::FailNext("GetLunsInfo", 13, "lun query refused");
    });
    EXPECT_EQ(0, deleteResult);
    EXPECT_EQ(0, sim::CallCount("TakeVolOffline"));
    EXPECT_EQ(0, sim::CallCount("DestroyVolume"));
    ASSERT_TRUE(provtest::VolumeOn("svm1", "provvol"));
    EXPECT_EQ(sim::VolumeState::Online, provtest::VolumeOn("svm1", "provvol")->state);
    EXPECT_TRUE(provtest::LunAt("svm1", "/vol/provvol/other"));
    EXPECT_TRUE(request.Data().volumeFlagsSet.empty());
    // At least one such line is asked for, not an exact number.
    EXPECT_LT(0, kdtest::CountLoggedContaining(
                     "Unable to get LUNs under Volume [provvol]. Error:[lun query refused]"));
}

TEST_F(ProvisionSpace, AFailedDestroyLeavesTheVolumeOfflineAndTheFlags) {
    hostsim::LunRequest &request =
        MakeAndDelete(32, [] { sim::FailNext("DestroyVolume", 13, "injected"); });
    EXPECT_EQ(0, deleteResult);
    // The offline step had succeeded before the destroy failed, and nothing brings the volume
    // online again.
    EXPECT_EQ(sim::VolumeState::Offline, provtest::VolumeOn("svm1", "provvol")->state);
    // The flags change only after a successful destroy, so here the request still has its 32.
    EXPECT_TRUE(request.Data().volumeFlagsSet.empty());
}

TEST_F(ProvisionSpace, ResizeGivesTheLunItsNewSize) {
    Batch batch;
    hostsim::LunRequestData data = provtest::Request("svm1", "lun0");
    // 30 GiB is 30 * 1073741824 = 32212254720 bytes, the number in the log lines below. Cut to 32
    // bits it would be 2147483648, which is 2 GiB.
    data.lunSize = 30 * sim::kGiB;
    batch.Add(data);
    ASSERT_EQ(0, kdso_resizeLUNs(batch.Items(), batch.Count(), nullptr)) << batch[0].ErrorText();
    // A resize sets 3 first and ends with 2, where a create goes from 1 to 0.
    EXPECT_EQ((std::vector<int>{3, 2}), batch[0].Data().statusHistory);
    EXPECT_EQ(30 * sim::kGiB, provtest::LunAt("svm1", "/vol/vol1/lun0")->sizeBytes);
    // A size above 4 GiB is written in full, not cut to 32 bits.
    EXPECT_EQ(1, kdtest::CountLogged("Resize lun :[/vol/vol1/lun0], new size:[32212254720]"));
    EXPECT_EQ(1, kdtest::CountLogged("Got lunname[lun0], volname[vol1] aggregate name[aggr1] "
                                     "lunsize :[32212254720]."));
}

TEST_F(ProvisionSpace, ResizeToZeroIsNotAsked) {
    Batch batch;
    hostsim::LunRequestData data = provtest::Request("svm1", "lun0");
    data.lunSize = 0;
    batch.Add(data);
    EXPECT_EQ(1, kdso_resizeLUNs(batch.Items(), batch.Count(), nullptr));
    // The text already holds the LUN's path, so the path is looked up before the size is checked.
    EXPECT_EQ("Required parameters lun path [/vol/vol1/lun0] or lun size [0] is missing.",
              batch[0].ErrorText());
    EXPECT_EQ(0, sim::CallCount("LunResize"));
}

TEST_F(ProvisionSpace, ResizeBeyondTheVolumeIsRefused) {
    Batch batch;
    hostsim::LunRequestData data = provtest::Request("svm1", "lun0");
    data.lunSize = 200 * sim::kGiB;
    batch.Add(data);
    EXPECT_EQ(1, kdso_resizeLUNs(batch.Items(), batch.Count(), nullptr));
    EXPECT_EQ(70003, batch[0].ErrorCode());
    // find returning 0 means the text starts with these words; the array's reason behind the
    // bracket is left open.
    EXPECT_EQ(0u, batch[0].ErrorText().find("Lun resize failed. Error:["));
    // The refused resize leaves lun0 at the size it had from the builder.
    EXPECT_EQ(10 * sim::kGiB, provtest::LunAt("svm1", "/vol/vol1/lun0")->sizeBytes);
}

} // namespace

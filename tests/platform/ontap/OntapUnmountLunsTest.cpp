// The removal of a LUN cloned from a file: a call of its own name (counted and matched by
// fault rules as such, never as UncloneLunFromSnap) that removes the clone and frees its
// snapshot, and refuses what UncloneLunFromSnap refuses.
#include "OntapTestWorld.h"

#include "ontap/ManageONTAP.h"
#include "sim/Builder.h"
#include "sim/Counters.h"
#include "sim/Faults.h"
#include "sim/Find.h"
#include "sim/World.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

class OntapUnmountLuns : public ::testing::Test {
  protected:
    void SetUp() override {
        sim::Builder()
            .Filer("fc7")
            .Address("10.9.5.1")
            .Login("root", "Fc7-Qx81-zk")
            .Aggregate("aggr0")
            .Volume("vf")
            .Lun("l1");
        {
            sim::Lock lock(sim::WorldMutex());
            sim::Volume &volume = Volume();
            volume.snapshots.push_back(sim::TakeSnapshot(volume, "s1", 100));
            volume.snapshots.push_back(sim::TakeSnapshot(volume, "s2", 200));
        }
        ontap.SetFileServerName("fc7");
        ontap.SetLogin("root");
        ontap.SetPassword("Fc7-Qx81-zk", true);
        bool existed = false;
        ASSERT_EQ(1, ontap.CloneLunFromAFileUsingSnap("vf", "s1", "/vol/vf/l1", kClone, existed));
    }

    static sim::Volume &Volume() {
        return *sim::FindVolume(*sim::FindSystem(sim::TheWorld(), "fc7"), "vf");
    }
    static bool LunThere(const std::string &path) {
        sim::Lock lock(sim::WorldMutex());
        return sim::FindLun(*sim::FindSystem(sim::TheWorld(), "fc7"), path) != nullptr;
    }
    static std::size_t OwnersOfS1() {
        sim::Lock lock(sim::WorldMutex());
        return sim::FindSnapshot(Volume(), "s1")->owners.size();
    }

    static constexpr const char *kClone = "/vol/vf/c1";
    ManageONTAP ontap;
};

TEST_F(OntapUnmountLuns, AFileCloneGoesUnderACallOfItsOwnName) {
    ASSERT_EQ(1u, OwnersOfS1()) << "the clone keeps its snapshot busy";
    // A rule for the other removal does not touch this one; a rule for this one refuses it.
    sim::FailNext("UncloneLunFromAFileUsingSnap", 13, "refused here");
    sim::FailEvery("UncloneLunFromSnap", 13, "not this call");
    EXPECT_EQ(0, ontap.UncloneLunFromAFileUsingSnap("vf", "s1", kClone, "Data"));
    EXPECT_TRUE(LunThere(kClone)) << "a refused call changes nothing";
    EXPECT_EQ(1, ontap.UncloneLunFromAFileUsingSnap("vf", "s1", kClone, "Data"));
    EXPECT_FALSE(LunThere(kClone));
    EXPECT_EQ(0u, OwnersOfS1());
    EXPECT_EQ(2, sim::CallCount("UncloneLunFromAFileUsingSnap", "fc7"));
    EXPECT_EQ(0, sim::CallCount("UncloneLunFromSnap"));
}

TEST_F(OntapUnmountLuns, RefusesWhatTheOtherRemovalRefusesAndLeavesTheLun) {
    const struct {
        const char *name;
        std::function<void()> setUp;
        std::string snapshot;
        std::string path;
        int error;
    } cases[] = {
        {"no such LUN", [] {}, "s1", "/vol/vf/none", MO_ERR_NOT_FOUND},
        {"a clone of another snapshot", [] {}, "s2", kClone, MO_ERR_INVALID_ARGUMENT},
        {"a LUN that is no clone", [] {}, "s1", "/vol/vf/l1", MO_ERR_INVALID_ARGUMENT},
        {"a mapped clone",
         [] {
             sim::Lock lock(sim::WorldMutex());
             sim::FindLun(*sim::FindSystem(sim::TheWorld(), "fc7"), kClone)->mappings = {{"g", 0}};
         },
         "s1", kClone, MO_ERR_LUN_MAPPED},
        {"an offline volume",
         [] {
             sim::Lock lock(sim::WorldMutex());
             Volume().state = sim::VolumeState::Offline;
         },
         "s1", kClone, MO_ERR_VOLUME_OFFLINE},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        sim::ResetWorld();
        SetUp();
        c.setUp();
        EXPECT_EQ(0, ontap.UncloneLunFromAFileUsingSnap("vf", c.snapshot, c.path, "Data"));
        EXPECT_EQ(c.error, ontap.GetLastError());
        EXPECT_TRUE(LunThere(kClone));
        EXPECT_EQ(1u, OwnersOfS1());
    }
}

} // namespace

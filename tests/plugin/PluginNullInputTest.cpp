// The backup entry points as the host calls them through the loaded library, with null
// entries in the item array and a null utility object: a null item is passed over and counts
// as not done, a null utility object fails the call; nothing crashes.
#include "LoadedPlugin.h"
#include "host/EntryFrame.h"
#include "host/HostVocabulary.h"
#include "hostsim/OSUtil.h"
#include "hostsim/SnapItem.h"
#include "sim/DefaultWorld.h"
#include "sim/HostDevices.h"
#include "sim/World.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

class LoadedPlugin : public plugintest::LoadedPluginTest {
  protected:
    void SetUp() override {
        LoadedPluginTest::SetUp();
        if (HasFatalFailure())
            return;
        std::string device;
        {
            sim::Lock lock(sim::WorldMutex());
            sim::BuildDefaultWorld();
            sim::RefreshHostDevices(sim::TheWorld());
            const std::vector<std::string> devices =
                sim::ListHostDevices(sim::TheWorld(), "NetApp");
            ASSERT_FALSE(devices.empty());
            device = devices.front();
        }
        hostsim::ItemData data;
        data.sourceDevice = device;
        data.snapUUID = "SC_77_7_1";
        item = std::make_unique<hostsim::SnapItem>(data);
    }

    hostsim::OSUtil util{77};
    std::unique_ptr<hostsim::SnapItem> item;
};

TEST_F(LoadedPlugin, NullItemsArePassedOverAndCountAsNotDone) {
    const std::vector<KDSO::SnapInfo *> items = {nullptr, item.get(), nullptr};
    EXPECT_EQ(kResultSomeSucceeded, Call("kdso_prepareDevices", items, &util));
    EXPECT_EQ(KDSO::SNAP_STATUS_PREPARED, item->Status());
    EXPECT_EQ(kResultSomeSucceeded, Call("kdso_snapDevices", items, &util));
    EXPECT_EQ(KDSO::SNAP_STATUS_SNAPPED, item->Status());
    EXPECT_EQ(kResultAllSucceeded, Call("kdso_unprepareDevices", items, &util));
    EXPECT_EQ(KDSO::SNAP_STATUS_UNPREPARED, item->Status());
    // Only null entries: nothing is done.
    EXPECT_EQ(kResultNoneSucceeded, Call("kdso_prepareDevices", {nullptr, nullptr}, &util));
    EXPECT_EQ(kResultNoneSucceeded, Call("kdso_snapDevices", {nullptr}, &util));
}

TEST_F(LoadedPlugin, NullUtilityObjectFailsTheCallAndTouchesNoItem) {
    const std::vector<KDSO::SnapInfo *> items = {item.get()};
    EXPECT_EQ(kResultNoneSucceeded, Call("kdso_prepareDevices", items, nullptr));
    EXPECT_EQ(kResultNoneSucceeded, Call("kdso_snapDevices", items, nullptr));
    EXPECT_EQ(KDSO::SNAP_STATUS_UNKNOWN, item->Status());
    EXPECT_TRUE(item->Data().metadataWrites.empty());
    // Undoing preparation needs no utility object.
    EXPECT_EQ(kResultAllSucceeded, Call("kdso_unprepareDevices", items, nullptr));
    EXPECT_EQ(KDSO::SNAP_STATUS_UNPREPARED, item->Status());
}

} // namespace

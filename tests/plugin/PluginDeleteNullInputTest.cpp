// The delete and reconcile entry points as the host calls them through the loaded library,
// with null entries in the item array and a null utility object: a null item is passed over
// and counts as not done, a null utility object fails the call and touches no item.
#include "LoadedPlugin.h"
#include "host/EntryFrame.h"
#include "host/HostVocabulary.h"
#include "hostsim/OSUtil.h"
#include "hostsim/SnapItem.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

class LoadedPluginDelete : public plugintest::LoadedPluginTest {
  protected:
    void SetUp() override {
        LoadedPluginTest::SetUp();
        if (HasFatalFailure())
            return;
        // A snapshot being replicated: both calls count it without asking any array.
        hostsim::ItemData data;
        data.sourceDevice = "/dev/sdb";
        data.status = KDSO::SNAP_STATUS_SNAPPED;
        data.replicationStatus = 1;
        item = std::make_unique<hostsim::SnapItem>(data);
    }

    hostsim::OSUtil util{78};
    std::unique_ptr<hostsim::SnapItem> item;
};

TEST_F(LoadedPluginDelete, NullItemsArePassedOverAndCountAsNotDone) {
    const std::vector<KDSO::SnapInfo *> items = {nullptr, item.get(), nullptr};
    EXPECT_EQ(kResultSomeSucceeded, Call("kdso_reconcileSnaps", items, &util));
    EXPECT_EQ(KDSO::SNAP_STATUS_SNAPPED, item->Status());
    EXPECT_EQ(kResultSomeSucceeded, Call("kdso_deleteSnaps", items, &util));
    EXPECT_EQ(KDSO::SNAP_STATUS_DELETED, item->Status());
    // Only null entries: nothing is done.
    EXPECT_EQ(kResultNoneSucceeded, Call("kdso_deleteSnaps", {nullptr, nullptr}, &util));
    EXPECT_EQ(kResultNoneSucceeded, Call("kdso_reconcileSnaps", {nullptr}, &util));
}

TEST_F(LoadedPluginDelete, NullUtilityObjectFailsTheCallAndTouchesNoItem) {
    const std::vector<KDSO::SnapInfo *> items = {item.get()};
    EXPECT_EQ(kResultNoneSucceeded, Call("kdso_deleteSnaps", items, nullptr));
    EXPECT_EQ(kResultNoneSucceeded, Call("kdso_reconcileSnaps", items, nullptr));
    EXPECT_EQ(KDSO::SNAP_STATUS_SNAPPED, item->Status());
    EXPECT_TRUE(item->Logs().empty());
    EXPECT_TRUE(item->Reports().empty());
}

} // namespace

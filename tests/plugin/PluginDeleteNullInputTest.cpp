// The delete and reconcile entry points as the host calls them through the loaded library,
// with null entries in the item array and a null utility object: a null item is passed over
// and counts as not done, a null utility object fails the call and touches no item.
#include "host/EntryFrame.h"
#include "host/HostVocabulary.h"
#include "hostsim/OSUtil.h"
#include "hostsim/SnapItem.h"

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

namespace {

typedef int (*BatchEntryPoint)(KDSO::SnapInfo **, std::int16_t, KDSO::KDOSUtil *);

class LoadedPluginDelete : public ::testing::Test {
  protected:
    void SetUp() override {
        handle = dlopen(KDSO_PLUGIN_PATH, RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(handle, nullptr) << dlerror();
        // A snapshot being replicated: both calls count it without asking any array.
        hostsim::ItemData data;
        data.sourceDevice = "/dev/sdb";
        data.status = KDSO::SNAP_STATUS_SNAPPED;
        data.replicationStatus = 1;
        item = std::make_unique<hostsim::SnapItem>(data);
    }
    void TearDown() override {
        if (handle)
            dlclose(handle);
    }

    int Call(const char *name, std::vector<KDSO::SnapInfo *> items, KDSO::KDOSUtil *with) {
        BatchEntryPoint entry = reinterpret_cast<BatchEntryPoint>(dlsym(handle, name));
        EXPECT_NE(entry, nullptr) << name;
        return entry ? entry(items.data(), static_cast<std::int16_t>(items.size()), with) : -1;
    }

    void *handle = nullptr;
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

// The plug-in loaded as the host loads it (dlopen), and its batch entry points called by name.
#pragma once
#include "host/KDSOHost.h"

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace plugintest {

typedef int (*BatchEntryPoint)(KDSO::SnapInfo **, std::int16_t, KDSO::KDOSUtil *);

class LoadedPluginTest : public ::testing::Test {
  protected:
    void SetUp() override {
        handle = dlopen(KDSO_PLUGIN_PATH, RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(handle, nullptr) << dlerror();
    }
    void TearDown() override {
        if (handle)
            dlclose(handle);
    }

    // The batch entry point name over items with the utility object with; -1 when the
    // library does not export it.
    int Call(const char *name, std::vector<KDSO::SnapInfo *> items, KDSO::KDOSUtil *with) {
        BatchEntryPoint entry = reinterpret_cast<BatchEntryPoint>(dlsym(handle, name));
        EXPECT_NE(entry, nullptr) << name;
        return entry ? entry(items.data(), static_cast<std::int16_t>(items.size()), with) : -1;
    }

    void *handle = nullptr;
};

} // namespace plugintest

// The shared library as the host sees it: it loads with dlopen, its entry points resolve by
// their plain names, and nothing but the entry points and iEndPointId is exported.
#include "NmSymbols.h"

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>

#ifndef KDSO_PLUGIN_PATH
#error "KDSO_PLUGIN_PATH must name the built plug-in"
#endif

namespace {

// Entry points that are built so far, one line per family; each must resolve by its plain name.
// clang-format off
const char *const kBuiltEntryPoints[] = {
    "iEndPointId", "kdso_version", "kdso_isSupported", "kdso_processVPDInfo",
    "kdso_identifyDevices",
    "kdso_prepareDevices", "kdso_unprepareDevices", "kdso_snapDevices",
    "kdso_deleteSnaps", "kdso_reconcileSnaps",
    "kdso_revertSnaps", "kdso_fileRevert",
    "kdso_sProvVersion", "kdso_createLUNs", "kdso_deleteLUNs", "kdso_mapLUNs",
    "kdso_unmapLUNs", "kdso_resizeLUNs", "kdso_resolveLunsToUsers",
    "kdso_getArrayInfo", "GetArrayInfoFromUNCPath", "getArrayDetailsForMagPaths",
    "kdso_getDFMDataSetInfo", "kdso_pruneDataSets", "kdso_pruneDataSetMembers",
    "kdso_pruneStorageServices",
    "kdso_prepareRemoteSnaps", "kdso_createRemoteSnaps",
    "kdso_mapSnaps", "kdso_unmapSnaps", "kdso_isMapped",
};
// clang-format on

struct Closer {
    void operator()(void *handle) const {
        if (handle)
            dlclose(handle);
    }
};

bool IsAllowedExport(const std::string &name) {
    static const std::set<std::string> extra = {"iEndPointId", "GetArrayInfoFromUNCPath",
                                                "getArrayDetailsForMagPaths"};
    return name.rfind("kdso_", 0) == 0 || extra.count(name) != 0;
}

} // namespace

TEST(PluginLibrary, LoadsAndResolvesEveryBuiltEntryPoint) {
    std::unique_ptr<void, Closer> handle(dlopen(KDSO_PLUGIN_PATH, RTLD_NOW | RTLD_LOCAL));
    ASSERT_NE(handle, nullptr) << dlerror();
    for (const char *name : kBuiltEntryPoints)
        EXPECT_NE(dlsym(handle.get(), name), nullptr) << name;
}

TEST(PluginLibrary, ExportsOnlyEntryPoints) {
    std::set<std::string> symbols = DefinedDynamicSymbols(KDSO_PLUGIN_PATH);
    ASSERT_FALSE(symbols.empty()) << "nm found no dynamic symbols";
    EXPECT_TRUE(symbols.count("iEndPointId"));
    for (const std::string &name : symbols)
        EXPECT_TRUE(IsAllowedExport(name)) << "unexpected export " << name;
}

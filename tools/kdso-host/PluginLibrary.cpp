#include "PluginLibrary.h"

#include <dlfcn.h>

PluginLibrary::~PluginLibrary() {
    if (m_handle)
        dlclose(m_handle);
}

bool PluginLibrary::Open(const std::string &path) {
    m_handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!m_handle) {
        const char *why = dlerror();
        m_error = why ? why : "unknown error";
        return false;
    }
    return true;
}

void *PluginLibrary::Symbol(const std::string &name) const {
    return m_handle ? dlsym(m_handle, name.c_str()) : nullptr;
}

const std::vector<std::string> &PluginLibrary::KnownEntryPoints() {
    static const std::vector<std::string> names = {
        "kdso_version",
        "kdso_isSupported",
        "kdso_processVPDInfo",
        "kdso_identifyDevices",
        "kdso_prepareDevices",
        "kdso_unprepareDevices",
        "kdso_snapDevices",
        "kdso_mapSnaps",
        "kdso_isMapped",
        "kdso_unmapSnaps",
        "kdso_revertSnaps",
        "kdso_fileRevert",
        "kdso_deleteSnaps",
        "kdso_reconcileSnaps",
        "kdso_prepareRemoteSnaps",
        "kdso_createRemoteSnaps",
        "kdso_getArrayInfo",
        "GetArrayInfoFromUNCPath",
        "getArrayDetailsForMagPaths",
        "kdso_getDFMDataSetInfo",
        "kdso_pruneDataSets",
        "kdso_pruneDataSetMembers",
        "kdso_pruneStorageServices",
        "kdso_sProvVersion",
        "kdso_createLUNs",
        "kdso_deleteLUNs",
        "kdso_mapLUNs",
        "kdso_unmapLUNs",
        "kdso_resizeLUNs",
        "kdso_resolveLunsToUsers",
    };
    return names;
}

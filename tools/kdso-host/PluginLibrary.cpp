/*
 * Opens the shared library, resolves symbols in it and closes it on destruction, so functions
 * obtained from it must not be called after that.
 */
#include "PluginLibrary.h"

#include <dlfcn.h>

PluginLibrary::~PluginLibrary() {
    if (m_handle)
        dlclose(m_handle);
}

bool PluginLibrary::Open(const std::string &path) {
    // RTLD_NOW makes unresolved functions fail here instead of at their first call.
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

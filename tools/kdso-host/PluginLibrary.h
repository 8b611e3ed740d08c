// Loads the plug-in shared library the way the host does and resolves its entry points by
// their plain names.
#pragma once
#include <string>

class PluginLibrary {
  public:
    PluginLibrary() = default;
    ~PluginLibrary();
    PluginLibrary(const PluginLibrary &) = delete;
    PluginLibrary &operator=(const PluginLibrary &) = delete;

    // Opens the library; false with Error() set when it cannot be loaded.
    bool Open(const std::string &path);
    const std::string &Error() const { return m_error; }

    // The address of an exported symbol, or null.
    void *Symbol(const std::string &name) const;
    template <typename F> F Function(const std::string &name) const {
        return reinterpret_cast<F>(Symbol(name));
    }

  private:
    void *m_handle = nullptr;
    std::string m_error;
};

// The host's reporting object of array reports: it records what the plug-in hands it.
#pragma once
#include "host/KDSOHost.h"
#include "hostsim/Script.h"

#include <mutex>
#include <string>
#include <vector>

namespace hostsim {

class VolSnapArrayInfoRecorder : public KDSO::VolSnapArrayInfo {
  public:
    VolSnapArrayInfoRecorder() = default;
    VolSnapArrayInfoRecorder(const VolSnapArrayInfoRecorder &) = delete;
    VolSnapArrayInfoRecorder &operator=(const VolSnapArrayInfoRecorder &) = delete;

    ScriptBook &Script() { return m_script; }
    // Every alias list handed over, in order.
    std::vector<std::string> AliasLists() const;

    // ---- KDSO::VolSnapArrayInfo
    int SetArrayAliases(const char *aliases) override;

  private:
    mutable std::mutex m_mutex;
    std::vector<std::string> m_aliasLists;
    ScriptBook m_script;
};

} // namespace hostsim

#include "ArrayTestWorld.h"

#include "sim/Builder.h"

#include <algorithm>
#include <stdexcept>

namespace arraytest {

// The calls chain: Login, Lif and Register apply to the array or vserver named last, so svm2, with
// no Register after it, stays unknown to the host.
void BuildStandardWorld() {
    sim::Builder()
        .Cluster("cluster1")
        .Address("10.0.0.1")
        .Login("admin", "Cluster-Pass-1")
        .Node("node1")
        .Register(11)
        .Vserver("svm1")
        .Login("vsadmin", "Vserver-Pass-2")
        .Lif("svm1-nfs", "10.0.1.1", sim::Role::Nfs)
        .Lif("svm1-cifs", "10.0.1.2", sim::Role::Cifs)
        .Register(12)
        .Vserver("svm2")
        .Lif("svm2-data", "10.0.3.1", sim::Role::Nfs)
        .Lif("svm2-cifs", "10.0.3.2", sim::Role::Cifs)
        .Filer("filer7")
        .Address("10.0.2.1")
        .Login("root", "Filer-Pass-3")
        .Register(13);
}

// Edits the first match with the lock held; a name with no entry throws, so a misspelt one cannot
// pass unnoticed.
void EditEntry(const std::string &name, const std::function<void(sim::RegisteredArray &)> &edit) {
    sim::Lock lock(sim::WorldMutex());
    for (sim::RegisteredArray &entry : sim::TheWorld().product.arrays) {
        if (entry.name == name) {
            edit(entry);
            return;
        }
    }
    throw std::logic_error("no registered entry " + name);
}

// Names with no entry are skipped. With cluster1, svm1, filer7, cluster3 registered, asking for
// cluster3, cluster1 gives cluster3, cluster1, svm1, filer7. A name given twice would double its
// entry.
void OrderArrays(const std::vector<std::string> &names) {
    sim::Lock lock(sim::WorldMutex());
    std::vector<sim::RegisteredArray> &arrays = sim::TheWorld().product.arrays;
    std::vector<sim::RegisteredArray> ordered;
    for (const std::string &name : names)
        for (const sim::RegisteredArray &entry : arrays)
            if (entry.name == name)
                ordered.push_back(entry);
    for (const sim::RegisteredArray &entry : arrays)
        if (std::find(names.begin(), names.end(), entry.name) == names.end())
            ordered.push_back(entry);
    arrays = ordered;
}

void TunnelThroughCluster(const std::string &vserverEntry) {
    EditEntry(vserverEntry, [](sim::RegisteredArray &entry) {
        entry.filerConfig["SMCONFIG_NAME_USE_TUNNELING"] = 1;
    });
}

// Calls that failed are listed too.
std::vector<std::string> SdkCallNames() {
    sim::Lock lock(sim::WorldMutex());
    std::vector<std::string> names;
    for (const sim::SdkCall &call : sim::TheWorld().product.sdkCalls)
        names.push_back(call.function);
    return names;
}

} // namespace arraytest

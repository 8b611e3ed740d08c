// Builder: OCUM/DFM servers with their datasets, storage services and backups.
#include "sim/Builder.h"

#include "Select.h"

#include <stdexcept>

namespace sim {

namespace {

// Builds a server that is not yet in the world. The 7-mode kind gets version 5.2, while the other
// kind keeps the defaults of ManagementServer.
ManagementServer NewServer(const std::string &name, ServerKind kind) {
    ManagementServer server;
    server.name = name;
    server.kind = kind;
    if (kind == ServerKind::Dfm7Mode) {
        server.versionMajor = 5;
        server.versionMinor = 2;
    }
    return server;
}

} // namespace

// Selects or adds a management server and gives it the focus, so Address, Login, Unreachable and
// Register act on it. The array selection is left as it was.
Builder &Builder::Server(const std::string &name, ServerKind kind) {
    Lock lock(WorldMutex());
    server_ = SelectOrAdd(world_.servers, Named(name), [&] { return NewServer(name, kind); });
    // This can differ only for a server that was already there, since a new one is created with
    // the requested kind.
    if (world_.servers[server_].kind != kind)
        throw std::logic_error("server [" + name + "] exists as the other kind");
    focus_ = Focus::Server;
    // The dataset index counts within one server, so it must not carry over to another.
    dataset_ = -1;
    return *this;
}

Builder &Builder::Ocum(const std::string &name) {
    return Server(name, ServerKind::Ocum);
}

Builder &Builder::Dfm(const std::string &name) {
    return Server(name, ServerKind::Dfm7Mode);
}

// Records the name under which this server knows a file server. A second call for the same file
// server replaces the first.
Builder &Builder::HostName(const std::string &fileServer, const std::string &nameOnServer) {
    Lock lock(WorldMutex());
    CurrentServer().hostNames[fileServer] = nameOnServer;
    return *this;
}

// Appends a dataset and makes it current for DatasetNode and DatasetMember. The storage service id
// is stored unchecked, so StorageService may be called before or after.
Builder &Builder::Dataset(const std::string &id, const std::string &name,
                          const std::string &storageServiceId) {
    Lock lock(WorldMutex());
    ManagementServer &server = CurrentServer();
    sim::Dataset dataset;
    dataset.id = id;
    dataset.name = name;
    dataset.storageServiceId = storageServiceId;
    server.datasets.push_back(dataset);
    dataset_ = static_cast<int>(server.datasets.size()) - 1;
    return *this;
}

sim::Dataset &Builder::CurrentDataset() {
    if (dataset_ < 0)
        throw std::logic_error("no dataset chosen");
    return CurrentServer().datasets.at(dataset_);
}

Builder &Builder::DatasetNode(int id, const std::string &name) {
    Lock lock(WorldMutex());
    sim::DatasetNode node;
    node.id = id;
    node.name = name;
    CurrentDataset().nodes.push_back(node);
    return *this;
}

Builder &Builder::DatasetMember(const std::string &id, const std::string &name) {
    Lock lock(WorldMutex());
    sim::Dataset &dataset = CurrentDataset();
    // Members go to the node added last, and back() on an empty list would be undefined.
    // DatasetNode therefore has to come first.
    if (dataset.nodes.empty())
        throw std::logic_error("dataset [" + dataset.id + "] has no node");
    sim::DatasetMember member;
    member.id = id;
    member.name = name;
    // A new member starts out subscribed to the dataset that holds it.
    member.subscriptions.push_back(dataset.id);
    dataset.nodes.back().members.push_back(member);
    return *this;
}

Builder &Builder::StorageService(const std::string &id, const std::string &name) {
    Lock lock(WorldMutex());
    sim::StorageService service;
    service.id = id;
    service.name = name;
    CurrentServer().storageServices.push_back(service);
    return *this;
}

// The backup belongs to the current server and names its dataset by id. The id is not looked up,
// and the currently selected dataset plays no part.
Builder &Builder::Backup(int id, const std::string &datasetId, const BackupLocation &location) {
    Lock lock(WorldMutex());
    BackupInstance backup;
    backup.id = id;
    backup.datasetId = datasetId;
    backup.location = location;
    CurrentServer().backups.push_back(backup);
    return *this;
}

} // namespace sim

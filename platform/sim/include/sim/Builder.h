// A fluent builder of the world for tests and for the run command's default world.
//
//   sim::Builder()
//       .Cluster("cluster1").Address("10.0.0.1").Login("admin", "Secret-1").Node("node1")
//       .Aggregate("aggr1", "node1")
//       .Vserver("svm1").Login("vsadmin", "Secret-2")
//       .Lif("svm1-nfs", "10.0.1.1", sim::Role::Nfs)
//       .Volume("vol1").Lun("lun1", 10 * sim::kGiB, "data").Snapshot("snap1")
//       .Register(11);
//
// Each array, vserver, volume, LUN, share or server method selects the object of that name,
// making it first when it does not exist; the methods after it apply to it. Login, Address,
// Unreachable and Register apply to the object chosen last: a vserver (after Vserver), an
// array (after Cluster or Filer) or a management server (after Ocum or Dfm). Addresses and
// interface names are also entered in the machine's name table, so that they resolve; a
// vserver's name resolves to its management interface, else to its first interface. An NFS
// interface listens on port 2049 and a CIFS interface on 445 (the machine's listeners).
// A call that does not fit (a volume without a vserver, a LUN without a volume) throws
// std::logic_error: it is a mistake in the test.
#pragma once
#include "sim/World.h"
#include <cstdint>
#include <string>
#include <vector>

namespace sim {

class Builder {
  public:
    explicit Builder(World &world = TheWorld());

    // ---- arrays
    Builder &Cluster(const std::string &name);
    Builder &Filer(const std::string &name);
    Builder &Address(const std::string &address);
    Builder &Alias(const std::string &name);
    Builder &Login(const std::string &user, const std::string &password);
    Builder &Version(int major, int minor, int micro = 0);
    Builder &Unreachable();
    Builder &MetroClusterPartner(const std::string &partner, bool partnerActive);
    Builder &HaPartner(const std::string &name);
    Builder &Node(const std::string &name, const std::string &address = std::string());
    Builder &Aggregate(const std::string &name, const std::string &node = std::string(),
                       std::uint64_t totalBytes = 1024 * kGiB);
    Builder &Vserver(const std::string &name);
    Builder &InfiniteVolume();
    Builder &Lif(const std::string &name, const std::string &address, Role role,
                 const std::string &node = std::string());
    Builder &IscsiTarget(const std::string &nodeName);
    Builder &LoggedIn(const std::string &initiator);

    // ---- storage of the current vserver (a filer's own unit)
    Builder &Volume(const std::string &name, const std::string &aggregate = std::string(),
                    std::uint64_t sizeBytes = 100 * kGiB);
    Builder &Junction(const std::string &path);
    Builder &Qtree(const std::string &name);
    Builder &Lun(const std::string &name, std::uint64_t sizeBytes = 10 * kGiB,
                 const std::string &contents = std::string());
    Builder &File(const std::string &path, const std::string &contents);
    // Takes a snapshot of the current volume at the world's time.
    Builder &Snapshot(const std::string &name);
    // Makes the last snapshot of the current volume busy.
    Builder &Owner(SnapshotOwnerKind kind, const std::string &name);
    Builder &Igroup(const std::string &name, const std::string &protocol, const std::string &osType,
                    const std::vector<std::string> &initiators);
    // Maps the current LUN to an initiator group.
    Builder &Map(const std::string &igroup, int lunId);
    // A cluster-mode export policy with one rule, assigned to the current volume.
    Builder &ExportPolicy(const std::string &name, const std::string &clientMatch);
    // A 7-mode export entry.
    Builder &Export(const std::string &path, const std::vector<std::string> &rwHosts);
    Builder &Share(const std::string &name, const std::string &path);
    Builder &ShareAcl(const std::string &userOrGroup, const std::string &access);

    // ---- replication
    Builder &Relationship(int type, const Endpoint &source, const Endpoint &destination,
                          const std::string &baseSnapshot = std::string());

    // ---- OCUM/DFM servers
    Builder &Ocum(const std::string &name);
    Builder &Dfm(const std::string &name);
    Builder &HostName(const std::string &fileServer, const std::string &nameOnServer);
    Builder &Dataset(const std::string &id, const std::string &name,
                     const std::string &storageServiceId = std::string());
    Builder &DatasetNode(int id, const std::string &name);
    Builder &DatasetMember(const std::string &id, const std::string &name);
    Builder &StorageService(const std::string &id, const std::string &name);
    Builder &Backup(int id, const std::string &datasetId, const BackupLocation &location);

    // ---- the product's array management
    // Registers the object chosen last under its own name (or the one given).
    Builder &Register(int controlHostId, const std::string &name = std::string());

    // The objects chosen last, for what the builder does not cover (hold the world lock).
    sim::Array &CurrentArray();
    sim::Vserver &CurrentVserver();
    sim::Volume &CurrentVolume();
    sim::Lun &CurrentLun();
    sim::ManagementServer &CurrentServer();

  private:
    enum class Focus { None, Array, Vserver, Server };

    sim::Array &NewArray(const std::string &name, Mode mode);
    Builder &Server(const std::string &name, ServerKind kind);
    void AddName(const std::string &name, const std::string &address);
    sim::CifsShare &CurrentShare();
    sim::Dataset &CurrentDataset();
    void RegisterArray(RegisteredArray &entry);
    void RegisterVserver(RegisteredArray &entry);

    World &world_;
    Focus focus_ = Focus::None;
    int array_ = -1;
    int vserver_ = -1;
    int volume_ = -1;
    int lun_ = -1;
    int share_ = -1;
    int server_ = -1;
    int dataset_ = -1;
};

} // namespace sim

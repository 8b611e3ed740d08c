// ONTAP arrays of the world: 7-mode filers and clusters with their nodes, aggregates and
// vservers (storage virtual machines).
//
// A cluster serves its data through vservers; a 7-mode filer has exactly one storage unit,
// kept as vservers[0] and named like the filer, so that storage look-ups treat both modes
// alike. Names are compared without regard to case.
#pragma once
#include "sim/Storage.h"
#include <cstdint>
#include <set>
#include <string>
#include <vector>

namespace sim {

enum class Mode { SevenMode, Cluster };

// The role of a data interface; the numbers are the alias-list roles of the client library.
enum class Role { Nfs = 1, Cifs = 2, Iscsi = 3, Fcp = 4, Management = 5 };

struct OntapVersion {
    int major = 9;
    int minor = 8;
    int micro = 0;
};

// A network interface: a data LIF of a vserver or an interface of a 7-mode filer. Whether a
// host can reach it is the machine's listener table (Machine.h).
struct Interface {
    std::string name;
    std::string address;
    Role role = Role::Nfs;
    std::string node; // the node that currently hosts it (cluster mode)
};

struct Node {
    std::string name;
    std::vector<std::string> addresses; // node management addresses
};

struct Aggregate {
    std::string name;
    std::string node;
    std::uint64_t totalBytes = 1024 * kGiB;
    std::uint64_t usedBytes = 0;
    std::string state = "online";
};

// MetroCluster: the partner cluster and whether it currently serves (switch-over).
struct MetroCluster {
    std::string partner;
    bool partnerActive = false;
};

struct Vserver {
    std::string name;
    std::string uuid;
    std::string login;
    std::string password;
    std::string ndmpHostName; // empty: the vserver's name
    std::string zapiHostName; // empty: the vserver's name
    bool infiniteVolume = false;
    std::string rootVolume;
    std::vector<Interface> interfaces;
    std::vector<std::string> aggregates; // aggregates assigned to the vserver
    std::string iscsiNodeName;
    std::vector<std::string> fcWwpns;
    std::set<std::string> loggedInInitiators; // iSCSI sessions and FC logins of hosts
    std::vector<Volume> volumes;
    std::vector<Igroup> igroups;
    std::vector<ExportPolicy> exportPolicies; // cluster mode
    std::vector<Export7> exports;             // 7-mode
    std::vector<CifsShare> shares;
};

struct Array {
    std::string name; // the system name: filer host name or cluster name
    Mode mode = Mode::Cluster;
    std::string uuid;
    std::vector<std::string> aliases;   // other host names of the system
    std::vector<std::string> addresses; // management addresses
    OntapVersion version;
    std::string login;
    std::string password;
    bool reachable = true;
    MetroCluster metroCluster;
    std::string haPartner; // 7-mode HA partner host name
    std::string model = "FAS8200";
    std::string serialNumber;
    std::vector<Node> nodes;
    std::vector<Aggregate> aggregates;
    std::vector<Vserver> vservers;
};

} // namespace sim

// The machine the plug-in runs on: names, addresses, listeners, sockets, commands, the log
// file, and the local failures a test can provoke.
#pragma once
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace sim {

// ---- the machine the plug-in runs on -----------------------------------------------------

// What the simulated shell answers for one command line.
struct CommandAnswer {
    int exitCode = 0;
    std::string output; // standard output
    std::string error;  // standard error
};

// One connect attempt of a socket (address, port), in the order they were made.
struct ConnectAttempt {
    std::string address;
    int port = 0;
    bool connected = false;
};

// Local failures: each counter makes that many of the next calls fail, then clears itself;
// a flag fails every call while it is set.
struct MachineFaults {
    int lockAllocations = 0;      // KdCriticalSection cannot make its lock object
    int threadStarts = 0;         // KdThread cannot start its thread
    int eventInitializations = 0; // EvEvent::initialize answers false
    int socketCreations = 0;      // UXNET_socket fails (out of descriptors)
    bool interfaceList = false;   // CUxIPAddr::GetIFList fails
};

// An NFS export or CIFS share the machine uses (mounts or maps): the sources a backup of the
// machine takes besides its LUNs. server names the vserver or 7-mode filer; path is the export
// path (NFS) or the share name (CIFS).
struct NasSource {
    enum class Kind { Nfs, Cifs };
    Kind kind = Kind::Nfs;
    std::string server;
    std::string path;
};

struct Machine {
    std::string hostName = "client1";
    std::vector<std::string> addresses{"10.0.0.10"};
    std::map<std::string, std::vector<std::string>> names; // host name -> addresses
    std::set<std::pair<std::string, int>> listeners;       // address, port that accept
    std::set<int> openSockets;                             // sockets not yet closed
    int nextSocket = 3;
    std::vector<ConnectAttempt> connectAttempts;
    std::map<std::string, CommandAnswer> commands; // command line -> answer
    std::vector<std::string> commandHistory;
    std::string logFile = "/tmp/kdso.log"; // empty: no log file, only the capture
    MachineFaults faults;
    std::vector<NasSource> nasSources; // in the order they were added
};

} // namespace sim

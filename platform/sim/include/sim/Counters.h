// Counters of the platform stand-ins: calls per method and per system, connects, and the
// ManageONTAP and management-server objects alive.
//
// The system of a call is the vserver it talks to, or else the filer, cluster or management
// server. A real connect (a session set up with the array or server) is counted apart from
// an OpenConnection answered on a connection that is already open.
#pragma once
#include <cstddef>
#include <map>
#include <string>
#include <vector>

namespace sim {

struct World;

struct CallRecord {
    std::string method;
    std::string array;                // filer, cluster or management server ("" when unknown)
    std::string vserver;              // "" for a filer, cluster or server connection
    std::string system;               // vserver or else array; the configured name when unknown
    std::vector<std::string> targets; // what the call concerned besides the system
    int error = 0;                    // 0: the call succeeded
    // The library answered from what it already holds (an open on an open connection, the
    // version read at connect, a local address rewrite): nothing went over the wire.
    bool local = false;
};

struct Counters {
    std::map<std::string, int> calls;          // method -> calls
    std::map<std::string, int> callsPerSystem; // system -> calls
    int connects = 0;                          // real connects that succeeded
    std::map<std::string, int> connectsPerSystem;
    int failedConnects = 0; // real connects refused (unknown, unreachable, login)
    int reusedConnects = 0; // OpenConnection answered on an open connection
    int liveOntap = 0;      // ManageONTAP objects alive (not those inside server objects)
    int liveServers = 0;    // ManageONTAPDFMBase objects alive
    int createdOntap = 0;
    int createdServers = 0;
    std::vector<CallRecord> log; // every call, in order
    int localAnswers = 0;        // calls of the log marked local
};

// Calls of method: on any system ("" for system), or on that system or any system of that
// array (a cluster's name counts the calls to its vservers too); without regard to case.
int CallCount(const std::string &method, const std::string &system = std::string());
// Real connects to a system.
int ConnectCount(const std::string &system);
// Of the calls of method ("" for all) from the log entry first on: those that went to the
// array or server (round trips) and those the library answered itself.
int RoundTripCount(const std::string &method = std::string(), std::size_t first = 0);
int LocalAnswerCount(const std::string &method = std::string(), std::size_t first = 0);

} // namespace sim

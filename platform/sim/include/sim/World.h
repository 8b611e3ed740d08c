// The simulated world shared by every platform stand-in: arrays, OCUM/DFM servers, the
// host machine, the product's side (array management, database tables, SDK requests),
// the virtual clock, faults and counters.
//
// One process-wide World guarded by one mutex. Stand-ins take the lock for each call
// (sim::Lock); tests build the world with sim::Builder (Builder.h) and read it back the
// same way. No plug-in source includes anything from here.
#pragma once
#include <cstdint>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <vector>

namespace sim {

// ---- product side: the central server's array management --------------------------------

// One registered array entry. Its array-info string is built from the fields
// (ArrayInfoString) with every value escaped the way the host escapes it.
struct RegisteredArray {
    std::string name;        // arrayId
    std::string userName;    // hostUserName
    std::string password;    // hostPassword
    int controlHostId = 0;   // hostid
    std::string vserver;     // vServer
    int hostFlags = 0;       // 1 OCUM/DFM server, bit 4 cluster management interface
    int hostOption = 0;      // 1 DFM (7-mode), 2 OCUM (cluster mode); with hostFlags 1
    std::string uniqueId;    // uniqueId
    std::string engineName = "NetApp";
    int associatedClusterId = 0;  // control-host id of the cluster entry (tunnelling)
    int clientId = 0;             // client id of the control host (registration)
    std::vector<std::string> aliases;              // other names the host accepts
    std::map<std::string, int> filerConfig;        // SMCONFIG_ integers
    std::map<std::string, std::string> filerConfigString;  // SMCONFIG_ texts
};

// A request submitted through the command SDK.
struct SdkCall {
    std::string function;  // "UxSDKInitialize", "UxSDKLoginApi", ...
    std::string detail;    // the request text for execute, the user name for login, ...
};

struct ProductSide {
    std::vector<RegisteredArray> arrays;
    std::map<std::string, int> mmConfig;  // MMS2_ parameters (nValue)
    std::string hivehubHostName = "commserve";
    std::vector<SdkCall> sdkCalls;
    std::map<std::string, long> sdkStatus;  // function name -> status it answers (0 default)
    // Registration requests the central server accepted; an accepted request adds the
    // storage virtual machine it names to `arrays`.
    std::vector<std::string> acceptedRequests;
};

// ---- the machine the plug-in runs on -----------------------------------------------------

struct Listener {
    std::string address;
    int port = 0;
};

struct Machine {
    std::string hostName = "client1";
    std::vector<std::string> addresses{"10.0.0.10"};
    std::map<std::string, std::vector<std::string>> names;  // host name -> addresses
    std::set<std::pair<std::string, int>> listeners;       // address, port that accept
    std::map<std::string, std::pair<int, std::string>> commands;  // command -> exit, output
    std::vector<std::string> commandHistory;
};

// ---- settings (KDPlatformInfo) -------------------------------------------------------------

struct Settings {
    std::map<std::pair<std::string, std::string>, int> ints;           // section, name
    std::map<std::pair<std::string, std::string>, std::string> strings;
};

// ---- the clock -------------------------------------------------------------------------------

struct Clock {
    std::int64_t nowMs = 1767225600000LL;  // 2026-01-01 00:00:00 UTC
    bool realSleep = false;
    std::int64_t sleptMs = 0;  // total virtual sleep
    int sleeps = 0;            // number of sleep calls
};

// ---- the world ---------------------------------------------------------------------------------

struct World {
    ProductSide product;
    Machine machine;
    Settings settings;
    Clock clock;
    // Arrays, servers, faults and counters: see the sections that follow (Arrays.h, ...).
};

// The process-wide world and its mutex. Hold the lock while touching the world.
World &TheWorld();
std::recursive_mutex &WorldMutex();
typedef std::lock_guard<std::recursive_mutex> Lock;

// Restores an empty world (used by every test's fixture).
void ResetWorld();

// Advances the clock by ms (and notifies the parts of the world that progress with time).
void AdvanceClock(std::int64_t ms);

}  // namespace sim

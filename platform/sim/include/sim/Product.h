// The product's side of the world: the central server's array management, the
// media-management configuration and the command SDK's record.
#pragma once
#include "sim/ReplicaDatabase.h"

#include <map>
#include <string>
#include <vector>

namespace sim {

// ---- product side: the central server's array management --------------------------------

// One registered array entry. The host objects build its array-info string from the fields
// (hostsim::ArrayInfoString), every value escaped the way the host escapes it. Look-ups by
// name accept `name` and each of `aliases`.
struct RegisteredArray {
    std::string name;      // arrayId
    std::string userName;  // hostUserName
    std::string password;  // hostPassword
    int controlHostId = 0; // hostid
    std::string vserver;   // vServer
    int hostFlags = 0;     // 1 OCUM/DFM server, bit 4 cluster management interface
    int hostOption = 0;    // 1 DFM (7-mode), 2 OCUM (cluster mode); with hostFlags 1
    std::string uniqueId;  // uniqueId
    std::string engineName = "NetApp";
    int associatedClusterId = 0;            // control-host id of the cluster entry (tunnelling)
    int clientId = 0;                       // client id of the control host (registration)
    std::vector<std::string> aliases;       // other names the host accepts
    std::map<std::string, int> filerConfig; // SMCONFIG_ integers
    std::map<std::string, std::string> filerConfigString; // SMCONFIG_ texts
};

// A request submitted through the command SDK.
struct SdkCall {
    std::string function; // "UxSDKInitialize", "UxSDKLoginApi", ...
    std::string detail;   // the request text for execute, the user name for login, ...
};

struct ProductSide {
    std::vector<RegisteredArray> arrays;
    std::map<std::string, int> mmConfig; // MMS2_ parameters (nValue)
    std::string hivehubHostName = "commserve";
    std::vector<SdkCall> sdkCalls;
    std::map<std::string, long> sdkStatus; // function name -> status it answers (0 default)
    // Registration requests the central server accepted; an accepted request adds the
    // storage virtual machine it names to `arrays`.
    std::vector<std::string> acceptedRequests;
    // The agent's additional settings that KDOSUtil::getAdditionalSetting answers.
    std::map<std::string, std::string> additionalSettings;
    // Every text the host objects received and would show or store (item log lines, report
    // messages, error texts, metadata, snap devices, array names and alias lists), in order;
    // read after each test to prove that no password was written.
    std::vector<std::string> receivedTexts;
    // The product database's replica groups and SVM mappings (KDMMSnapAPI).
    ReplicaDatabase replicas;
};

} // namespace sim

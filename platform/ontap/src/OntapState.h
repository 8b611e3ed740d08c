// The state behind a ManageONTAP object: its aim, its connection and its last error.
#pragma once
#include "ontap/ManageONTAP.h"
#include <cstdint>
#include <string>

namespace ontap_detail {

enum : unsigned {
    kFlagCluster = 0x1,
    kFlagClusterInterface = 0x2,
    kFlagInfiniteVolVserver = 0x10,
    kFlagPartnerActive = 0x100,
};

struct OntapState {
    std::uint64_t jobId = 0;
    bool counted = true;        // among the world's live ManageONTAP objects
    bool serverSession = false; // the connection of a management-server object

    // the aim
    montapConnectType connectType = MONTAP_CONNECT_HTTP;
    std::string fileServer;
    std::string physicalFiler;
    std::string vserver;
    std::string login;
    std::string password;
    bool passwordFromHost = false;
    std::string partnerName;
    std::string partnerLogin;
    std::string partnerPassword;
    bool partnerActive = false;
    std::string uniqueId;
    std::string volume;

    // the connection: the world names of what it reached
    bool connected = false;
    std::string connectedArray; // filer, cluster or management server
    std::string connectedVserver;
    unsigned flags = 0;

    int lastError = 0;
    std::string lastErrorText;
};

// Reaches the state of an object (for the library's own sources).
struct Access {
    static OntapState &State(ManageONTAP &ontap) { return *ontap.m_state; }
    static const OntapState &State(const ManageONTAP &ontap) { return *ontap.m_state; }
};

} // namespace ontap_detail

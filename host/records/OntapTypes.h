// Enumerations and small values shared by the array client library and its callers.
#pragma once
#include <array>
#include <cstdint>
#include <string>

// Transport of a ManageONTAP connection.
enum montapConnectType : std::int32_t {
    MONTAP_CONNECT_RPC = 0,
    MONTAP_CONNECT_HTTP = 1,  // web transport, what every caller passes
    MONTAP_CONNECT_HTTPS = 2, // secure web transport
};

// Kind of an OCUM/DFM management server.
enum eDFMType : std::int32_t {
    DFM_TYPE_NONE = 0,
    DFM_TYPE_7MODE = 1, // DFM server for 7-mode arrays
    DFM_TYPE_CMODE = 2, // OCUM server for cluster-mode arrays
};

// Type of a SnapVault or SnapMirror relationship.
enum eRelationshipType : std::int32_t {
    RELATIONSHIP_TYPE_NONE = 0,
    RELATIONSHIP_TYPE_VAULT = 1,
    RELATIONSHIP_TYPE_MIRROR = 3,
    RELATIONSHIP_TYPE_MIRROR_VAULT = 5,
    RELATIONSHIP_TYPE_VERSION_FLEXIBLE_MIRROR = 6,
};

// What a connection reaches (GetInterfaceType).
enum MOInterfaceType : std::int32_t {
    MO_INTERFACE_UNKNOWN = 0,
    MO_INTERFACE_FILER = 1,   // a 7-mode filer
    MO_INTERFACE_CLUSTER = 2, // a cluster's own management interface
    MO_INTERFACE_VSERVER = 3, // a storage virtual machine's own management interface
};

// Fields the callers carry without reading them, known only by their width.
typedef std::uint32_t MOValue32;
typedef std::uint64_t MOValue64;
typedef std::array<std::uint8_t, 16> MOValue128;
typedef std::array<std::uint8_t, 24> MOValue192;

// The result for one volume of a multi-volume snapshot (0 = success).
struct MoErrCode_t {
    std::string sErrorMsg;
    std::uint32_t iErrorCode = 0;

    void set(std::uint32_t code, const std::string &text) {
        iErrorCode = code;
        sErrorMsg = text;
    }
};

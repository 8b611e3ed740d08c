// Records of NFS exports and CIFS shares exchanged with ManageONTAP.
#pragma once
#include <cstdint>
#include <set>
#include <string>
#include <vector>

// One cluster-mode export-policy rule (CreateNfsExportCMode, ListNfsExportRulesCMode).
struct NFSExportRuleInfo_t {
    std::string sAnon;
    bool bNoSuid = false;
    std::string sClientMatch;
    std::string sAttr4;
    std::int32_t iRuleIndex = 0;
    std::set<std::string> setRoRules;
    std::set<std::string> setRwRules;
    std::set<std::string> setSuperUser;
    std::set<std::string> setProtocols;
    std::string sAttr10;

    void Clear() { *this = NFSExportRuleInfo_t(); }
};

// One 7-mode export rule (CreateNfsExport, ModifyNfsExport, ListNfsExportRules).
struct NFSSecurityRuleInfo_t {
    std::string sAnon;
    bool bNoSuid = false;
    std::set<std::string> setRoHosts;
    std::set<std::string> setRwHosts;
    std::set<std::string> setRootHosts;
    std::set<std::string> setSecurity;

    void Clear() { *this = NFSSecurityRuleInfo_t(); }
};

// One CIFS share (GetCIFSSharesList1).
struct CIFSShareInfo_t {
    std::string sAttr1;
    std::string sAttr2;
    std::string sSharePath; // UNC; the share name follows the last '\'
    std::string sAttr4;
    std::string sAttr5;
    std::vector<std::string> vProperties;
};

// One entry of a share's access-control list (GetShareACL, SetShareACL).
struct CIFSShareACL_t {
    std::string sAccess; // "full_control", "Full Control", "rwx", ...
    std::string sUserOrGroup;
    std::string sUserName;
};

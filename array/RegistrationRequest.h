// The request by which the central server's array management registers a storage virtual
// machine of a registered cluster: App_AddAllVServerReq.
#pragma once
#include "host/OntapRecords.h"

#include <string>

// Replaces request with the App_AddAllVServerReq for vserver of the cluster clusterName
// (its name as array management lists it) and clientId: one aliasList element per address
// of each interface, in order, with the interface's type. No whitespace anywhere; attribute
// values are written with the XML special characters as entities. Always true.
bool BuildInputXML(MOVserverInfo_t vserver, const std::string &clusterName, int clientId,
                   std::string &request);

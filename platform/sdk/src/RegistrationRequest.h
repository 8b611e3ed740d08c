// The registration request of the central server's array management: App_AddAllVServerReq,
// which adds a storage virtual machine of a registered cluster as an array of its own.
//
//   <App_AddAllVServerReq>
//     <clientId id="<client id of the cluster>" name="<cluster's array name>"/>
//     <vServerList flags="0" isVelloxaneEnabled="false" ndmpHostName="..." type="3"
//                  vServerOpType="ADD" zapiHostName="...">
//       <vServerId id="0" name="<vserver>"/>
//       <clientId id="0" name=""/>
//       <aliasList arrayInterface="<address>" interfaceType="<type>"/>   (any number)
//     </vServerList>
//   </App_AddAllVServerReq>
//
// Written without any whitespace; elements, attributes and their order exactly as above.
#pragma once
#include <optional>
#include <string>
#include <vector>

namespace sdksim {

struct RegistrationAlias {
    std::string address;
    int interfaceType = 0;
};

struct RegistrationRequest {
    int clientId = 0;
    std::string clusterName;
    std::string ndmpHostName;
    std::string zapiHostName;
    std::string vserverName;
    std::vector<RegistrationAlias> aliases;
};

// The request, or nothing when text is not exactly such a document (a vserver name and a
// cluster name are required; numbers are decimal without sign).
std::optional<RegistrationRequest> ParseRegistrationRequest(const std::string &text);

} // namespace sdksim

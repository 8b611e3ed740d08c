// The central server's array management, as far as registration requests change it.
//
// An accepted App_AddAllVServerReq adds the storage virtual machine as an entry of
// sim::TheWorld().product.arrays:
//   name and vserver      the request's vserver name
//   aliases               every arrayInterface of the request, once each, in order
//   controlHostId         one above the highest id in use
//   associatedClusterId   the cluster entry's control-host id, reached by tunnelling
//                         ("SMCONFIG_NAME_USE_TUNNELING" 1), so that the entry needs no login
//                         of its own
//   clientId              the cluster entry's
// An entry of that name that is already registered under the same cluster only gains the
// aliases it lacks. The request is refused when no file-server entry has the cluster's name
// (names compared without regard to case) or when the client id is not that entry's.
#pragma once
#include "RegistrationRequest.h"

#include <string>

namespace sdksim {

// PrepareRegistration decides on a request (false: refused) and composes the response
// without changing anything; CommitRegistration then carries it out. The world's lock must
// be held across both.
struct Registration {
    std::string response;
    RegistrationRequest request;
    int controlHostId = 0;
    bool existing = false;
};
bool PrepareRegistration(const RegistrationRequest &request, Registration &registration);
void CommitRegistration(const Registration &registration, const std::string &requestText);

} // namespace sdksim

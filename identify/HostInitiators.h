// The mount host's initiators as the host reports them, narrowed to those the array sees
// logged in, and the bus rescan that makes newly mapped LUNs appear on the host.
#pragma once
#include "host/ArrayNameAndCreds.h"
#include "host/KDSOHost.h"
#include "ontap/ManageONTAP.h"

#include <string>
#include <vector>

// The placeholder initiator of a user-defined initiator group.
extern const char *const kUserDefinedInitiator;

// The host's initiators of one protocol (isIscsi): with an array name, those that ontap (a
// connection to that array) reports logged in, the first logged-in one fixing the protocol;
// otherwise, or when none is logged in (loggedIn false), every initiator of the protocol the
// host reports first. isVmware asks the ESX forms (all ESX initiators when the setting
// nNetappUseAllESXInitiators is 1 or more). False when the host reports no initiator.
bool detectHBA(std::vector<std::string> &initiators, bool &isIscsi, bool &loggedIn,
               const std::string &arrayName, KDSO::KDOSUtil *util,
               const std::string &hostIdentifier, ManageONTAP &ontap, bool isVmware);
// The same for the array of an entry.
bool detectHBA(std::vector<std::string> &initiators, bool &isIscsi, bool &loggedIn,
               const _NAArrayNameAndCreds &array, KDSO::KDOSUtil *util,
               const std::string &hostIdentifier, ManageONTAP &ontap, bool isVmware);

// Asks the host to rescan its buses for the initiators (the host's own, detected here, when
// the list is empty or starts with the user-defined placeholder) and the devices given.
void refreshSystemBus(KDSO::KDOSUtil *util, const std::vector<std::string> &initiators,
                      const std::vector<std::string> &devices, const std::string &hostIdentifier);

// Aiming a ManageONTAP at an array entry before it connects.
#pragma once
#include "host/ArrayNameAndCreds.h"
#include "host/KDSOHost.h"
#include "ontap/ManageONTAP.h"

// Copies the entry into ontap: connect type, file server, physical filer, vserver, login,
// password, the MetroCluster partner's name, login, password and state, and the unique id.
// False, with nothing set, when the entry lacks a name, login or password.
//
// With a utility object and a cluster behind the entry, the connection is opened at once and
// the partner state the array reports is written back to the database when it differs from
// the entry's; a connection that does not open is no failure here (the caller's own
// OpenConnection reports it).
bool SetONTAPObject(ManageONTAP &ontap, const _NAArrayNameAndCreds &record, KDSO::KDOSUtil *util,
                    montapConnectType connectType);

// Finding an array's entry in the product's array management: from an item, from an array
// name and from a control-host id. A vserver reached by tunnelling gets its cluster's name
// and login; a cluster (its own interface, or behind a tunnelled vserver) gets its
// MetroCluster partner. Each look-up consults the call's cache first and adds what it found.
#pragma once
#include "array/ArrayInfoCache.h"
#include "host/ArrayNameAndCreds.h"
#include "host/KDSOHost.h"

#include <string>

// The entry of the item's array-info string. On a missing login (tunnelling off) or a
// missing cluster entry (tunnelling on) the item gets error 62005 with the message, unless it
// already carries an error.
bool GetArrayNameAndCredentials(KDUint64 jobId, KDSO::KDOSUtil *util, KDSO::SnapInfo *item,
                                _NAArrayNameAndCreds &record, NAArrayInfoCache *cache);

// The entry the host knows by arrayName (through the item when one is given). Sets no
// error code; an entry without a login is returned as it is.
bool GetArrayNameAndCredentialsById(KDUint64 jobId, KDSO::KDOSUtil *util,
                                    const std::string &arrayName, _NAArrayNameAndCreds &record,
                                    NAArrayInfoCache *cache, KDSO::SnapInfo *item);

// The entry of this control-host id.
bool GetArrayNameAndCredentialsByControlHostId(KDUint64 jobId, KDSO::KDOSUtil *util,
                                               int controlHostId, _NAArrayNameAndCreds &record,
                                               NAArrayInfoCache *cache);

// Fills the MetroCluster partner of the cluster iClusterControlHostId: name, login,
// password and whether the database marks it active. False only when the partner setting
// cannot be read; no partner, or a partner array management does not know, is true.
bool GetMCCInfoFromDB(_NAArrayNameAndCreds &record, KDSO::KDOSUtil *util, KDUint64 jobId);

// Which registered array a file-server name belongs to, by the names its interfaces carry.
//
// The alias list of the array that claims the name, in one of three forms:
//   7-mode        the array's interface names joined by '|', then '|' and the name asked
//                 for, then '|' and the array's registered name;
//   cluster mode  "##cmode##", then per interface role the role number, '$' and the role's
//                 names joined by ',', each group closed by '|'; when the match was by the
//                 name's address, the name asked for follows that address after a ',';
//   either, with multi-tenancy on ("nEnableMultiTenancy" 1): prefixed by "##arrayNum##",
//                 the entry's control-host id, "##", the matched name (the address when the
//                 match was by address, else the name asked for) and "##".
// An empty list means that no registered array claims the name.
#pragma once
#include "host/KDSOHost.h"

#include <string>

// Asks every registered NetApp array in turn for its interface names until one claims
// fileServer (by its address, exactly, or by its name: exactly on cluster mode, without
// regard to case on 7-mode); aliasList and arrayName (the registered name) then describe it.
// True when the array list could be read, whether or not an array matched; an array whose
// credentials or names cannot be read is passed over.
bool GetFilerAliases(KDSO::KDOSUtil *util, const std::string &fileServer, std::string &aliasList,
                     std::string &arrayName, KDSO::SnapInfo *item);

// GetFilerAliases without an item, storing the list with the reporting object. arrayName is
// emptied first; true with an empty arrayName means that no array lists the file server.
bool GetFilerAliasesAndUpdateDB(KDSO::VolSnapArrayInfo *reportInfo, KDSO::KDOSUtil *util,
                                const std::string &fileServer, std::string &arrayName,
                                KDUint64 jobId);

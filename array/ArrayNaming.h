// Telling the host which registered array an item belongs to.
#pragma once
#include "host/KDSOHost.h"

#include <string>

// Hands the host fileServer and its addresses; when the host knows none of them, the alias
// list of the registered array that claims fileServer (GetFilerAliases). True when the host
// accepted one of the names.
bool SetArrayInfo(KDSO::SnapInfo *item, const std::string &fileServer, KDSO::KDOSUtil *util,
                  KDUint64 jobId);

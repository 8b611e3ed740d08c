// The dataset report of a management server, and the split of dataset member names.
#pragma once
#include "host/KDSOHost.h"

#include <string>

// Splits "<file server>:/<volume>[/<path>]" into the file server (the text before the first
// ":/") and the volume (after it, up to the next '/'). False, with both emptied, for a name
// without ":/".
bool SplitMemberName(const std::string &member, std::string &fileServer, std::string &volume);

extern "C" int kdso_getDFMDataSetInfo(KDSO::DFMDataSetInfo *report, KDSO::KDOSUtil *util);

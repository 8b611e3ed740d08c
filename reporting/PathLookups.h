// Look-ups that relate the host's own paths to registered arrays: the array and volume of a
// CIFS share given as a UNC path, and the arrays, volumes and LUNs behind the devices of the
// magnetic-library mount paths.
#pragma once
#include "host/KDSOHost.h"

#include <string>

// The file-server name of "\\<server>\<share>[\...]": the text after the two leading
// backslashes up to the next one. False for a path shorter than three characters, one that
// does not start with two backslashes, an empty server name, or one without a share.
bool ParseUncFileServer(const std::string &unc, std::string &fileServer);

extern "C" bool GetArrayInfoFromUNCPath(KDSO::VolSnapArrayInfo *report, KDSO::KDOSUtil *util,
                                        const char *uncPath, std::string &arrayName,
                                        std::string &volumeName);
extern "C" int getArrayDetailsForMagPaths(KDSO::VolSnapArrayInfo *report, KDSO::KDOSUtil *util);

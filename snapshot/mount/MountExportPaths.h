// The path under which a mount exports a native NFS path, and this machine's addresses that
// the mount's export rules admit.
#pragma once
#include "host/KDSOHost.h"
#include "ontap/ManageONTAP.h"

#include <set>
#include <string>

// Splits nativePath into the volume path and the rest (cluster mode: at its second '/', the
// whole path when it holds "/.snapshot/"; 7-mode: the volume path is the native path and rest
// is not touched), then the export path: 7-mode the volume path; cluster mode "/" + the
// volume name the array gives for the volume path, or for a snapshot path of an infinite
// volume its junction path followed by the "/.snapshot/..." part (infinite set true). In
// cluster mode the volume path becomes the export path. False only when the array cannot
// split the volume path into vserver and volume (export path unchanged).
bool GetNFSExportPath(KDSO::KDOSUtil *util, ManageONTAP &ontap, const std::string &nativePath,
                      std::string &exportPath, std::string &volumePath, std::string &rest,
                      bool &infinite);

// Every interface address of this machine except "127.0.0.1" and "::1" (the set is cleared
// first). False only when the interfaces cannot be listed.
bool getLocalIPAddrs(std::set<std::string> &addresses);

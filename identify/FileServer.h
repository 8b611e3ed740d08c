// File-server determination: which NetApp file server, volume and path lie behind a source
// device as the host names it, an OS device path (asked by SCSI) or a device identifier
// (DeviceIdentifier.h).
#pragma once
#include "array/ArrayInfoCache.h"
#include "host/KDSOHost.h"

#include <string>

// The general form. Clears the four outputs, then takes the first route that fits: a device
// identifier of type "nfs" (file server = targethostname, path = the export, volume = what
// follows its "/vol/" up to the next '/'), "unc" (the server inside the UNC path),
// "native_netapp" (DetermineFileServerNativeNetApp), a VMware agent's identifier
// (DetermineFileServerVMWare), the item's option to identify by LUN serial number
// (DetermineFileServerUsingLunId), and otherwise the device's standard INQUIRY and the
// array's vendor command. type is the identifier's type (empty for an OS device). flag and
// arrayCache go to the VMware route only. True when the file server (and where the route
// gives them, path and volume) were found.
bool DetermineFileServer(const std::string &device, KDSO::KDOSUtil *util, bool flag,
                         std::string &fileServer, std::string &path, std::string &volume,
                         std::string &type, KDSO::SnapInfo *item = nullptr,
                         NAArrayInfoCache *arrayCache = nullptr);

// The form for devices whose INQUIRY data the host already read: a VMware agent's identifier
// takes the VMware route; every other device is tested on item's INQUIRY data (page 0) and
// then asked the array's vendor command only. item is required.
bool DetermineFileServer2(const std::string &device, KDSO::KDOSUtil *util, bool flag,
                          std::string &fileServer, std::string &path, std::string &volume,
                          std::string &type, KDSO::SnapInfo *item);

// The native form {type:native_netapp,filer:<f>,volume:/vol/<v>,path:<p>}: file server, the
// volume's last component and the path (note the order of the outputs). Values read before a
// failing step stay in their outputs.
bool DetermineFileServerNativeNetApp(const std::string &device, std::string &fileServer,
                                     std::string &volume, std::string &path);

// Registering a storage virtual machine in the product's array management when a file
// server's name is not known there: the vserver that owns an interface of exactly that name
// on one of the registered clusters is submitted to the central management server, and the
// item's array is then looked up again.
#pragma once
#include "host/KDSOHost.h"

#include <string>

// True when the product runs multi-site ("MMS2_CONFIG_SNAP_MULTI_TENANT_SITE" equal to 1);
// registration is then refused.
bool IsMultiSiteEnabled();

// True only when a vserver was registered and SetArrayInfo then found fileServer. When the
// registration went through but the name is still unknown, the item gets error 62005 and a
// report message; on every other failure the item is left as it was.
bool MakeArrayManagementEntry(KDUint64 jobId, std::string fileServer, KDSO::SnapInfo *item,
                              KDSO::KDOSUtil *util);

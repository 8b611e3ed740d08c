// The array report entry point.
#pragma once
#include "host/KDSOHost.h"

// Reports every registered array, its storage pools, volumes and LUNs to the reporting
// object; 0 once the array list was read, else the host's answer to GetArrayList.
extern "C" int kdso_getArrayInfo(KDSO::VolSnapArrayInfo *report, KDSO::KDOSUtil *util);

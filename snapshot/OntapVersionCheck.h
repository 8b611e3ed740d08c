// Version tests of the array a connection reaches.
#pragma once
#include "ontap/ManageONTAP.h"

// True when the array's ONTAP version can be read and is above major.minor (a greater major
// version, or the same major version with a greater minor one).
bool IsOntapVersionAbove(ManageONTAP &ontap, int major, int minor);

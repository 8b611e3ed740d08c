/*
 * Compares the major and minor numbers the array reports and ignores the micro number; an equal
 * version gives false.
 */
#include "snapshot/OntapVersionCheck.h"

bool IsOntapVersionAbove(ManageONTAP &ontap, int major, int minor) {
    int arrayMajor = 0;
    int arrayMinor = 0;
    int arrayMicro = 0;
    if (ontap.GetFileServerVersion(arrayMajor, arrayMinor, arrayMicro, false) != 1)
        return false;
    return arrayMajor > major || (arrayMajor == major && arrayMinor > minor);
}

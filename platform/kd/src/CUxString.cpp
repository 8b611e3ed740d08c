/*
 * Compares texts like strcmp, with null counted as the empty text.
 */
#include "kd/CUxString.h"

#include <cstring>

int CUxString::Safe_strcmp(const char *a, const char *b) {
    return std::strcmp(a ? a : "", b ? b : "");
}

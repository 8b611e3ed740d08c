// Builds error values with a printf-style message.
#pragma once
#include "kd/CUxError.h"

#define KD_ERROR_PRINTF(fmtIdx, firstArg) __attribute__((format(printf, fmtIdx, firstArg)))

class FXErrorUtil {
  public:
    // An error value with the given code, origin and formatted message (any length).
    static CUxError ErrorKDResult(int code, const FXCodeLocation &where, const char *format, ...)
        KD_ERROR_PRINTF(3, 4);
};

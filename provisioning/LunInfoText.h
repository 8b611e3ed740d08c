// Reading the texts of a provisioning request, and the small text helpers of provisioning's
// messages and errors.
#pragma once
#include "host/KDSOHost.h"
#include "kd/FXErrorUtil.h"

#include <cstdint>
#include <string>

typedef int (KDSO::LUNInfo::*LunTextGetter)(char *buffer, std::int16_t *size);

// Reads one text of the request by the host getter protocol (a 4096-byte first buffer, at
// most three calls); false when the host did not give it.
bool ReadLunText(KDSO::LUNInfo *request, LunTextGetter getter, std::string &text);

// The text, or "EMPTY" when it is empty (for messages that list required values).
const char *OrEmpty(const std::string &text);

// An error value of provisioning: code -1, the given source unit, the failing method and line.
#define KDPROV_ERROR(unit, ...)                                                                    \
    FXErrorUtil::ErrorKDResult(-1, FXCodeLocation(unit, __PRETTY_FUNCTION__, __LINE__), __VA_ARGS__)

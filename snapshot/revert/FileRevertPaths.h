// The full paths of a single-file revert: the host names each file relative to the source's
// base path, and the file is restored in place, so a name must not lead outside the base.
#pragma once
#include <string>

// The base path and the name joined by exactly one '/'.
std::string JoinRevertPath(const std::string &basePath, const std::string &name);

// True when the name is a file below the base path: not empty, no "." or ".." component
// (with '/' or '\' as separators), not a UNC, drive-letter or doubled-slash form, no NUL or
// control character, and the joined path lies strictly below the base path. A single
// leading '/' is the host's way of writing a name relative to the base. On false, reason
// says what is wrong.
bool IsRevertFileNameSafe(const std::string &basePath, const std::string &name,
                          std::string &reason);

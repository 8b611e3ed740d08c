// Small portability helpers of the maker's utility library.
#pragma once

// Case-insensitive comparison with the result convention of strcasecmp.
int _stricmp(const char *a, const char *b);

// True when a file exists at path (an existence test, not a permission test).
bool KD_FileExists(const char *path);

// True when the file at path exists, is a regular file (not a link) and belongs to root or
// to the user the process runs as.
bool KD_FileExistsTrusted(const char *path);

// Small portability helpers of the maker's utility library.
#pragma once

// Case-insensitive comparison with the result convention of strcasecmp (a null text counts
// as the empty text).
int _stricmp(const char *a, const char *b);

// True when something exists at path: an existence test, not a permission test (a symbolic
// link counts, even a dangling one).
bool KD_FileExists(const char *path);

// True when the file at path exists, is a regular file (not a symbolic link, not a
// directory) and belongs to root or to the effective user the process runs as. Use it for
// marker files in world-writable directories, where another local user could plant one.
bool KD_FileExistsTrusted(const char *path);

/*
 * Small helpers: a caseless compare that treats null as empty text, and file checks through lstat.
 */
#include "kd/KdUtil.h"

#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

int _stricmp(const char *a, const char *b) {
    return strcasecmp(a ? a : "", b ? b : "");
}

bool KD_FileExists(const char *path) {
    struct stat info;
    return path && *path && lstat(path, &info) == 0;
}

bool KD_FileExistsTrusted(const char *path) {
    struct stat info;
    if (!path || !*path || lstat(path, &info) != 0)
        return false;
    // lstat describes a link itself, so a link to a regular file is refused too.
    if (!S_ISREG(info.st_mode))
        return false;
    return info.st_uid == 0 || info.st_uid == geteuid();
}

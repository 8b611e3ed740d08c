/*
 * Runs nm through a shell pipe and gathers the first word of each symbol line into a set,
 * optionally filtered by type letter; the dynamic-symbol query is the same call with fixed options
 * and a quoted path.
 */
#include "NmSymbols.h"

#include <cstdio>
#include <memory>

// files goes into the shell command as it stands, so it may name several libraries, and a path
// with spaces must come already quoted.
std::set<std::string> NmSymbols(const std::string &options, const std::string &files,
                                const std::string &types) {
    std::set<std::string> names;
    const std::string command = "nm --format=posix " + options + " " + files + " 2>/dev/null";
    // pclose as the deleter closes the stream and waits for nm on each way out.
    std::unique_ptr<FILE, int (*)(FILE *)> pipe(popen(command.c_str(), "r"), pclose);
    if (!pipe)
        return names;
    char line[8192];
    while (fgets(line, sizeof line, pipe.get())) {
        const std::string text(line);
        // "name type [value size]"; archive member headers end with ':' and have no type.
        const std::size_t space = text.find(' ');
        if (space == std::string::npos || space == 0 || space + 1 >= text.size())
            continue;
        if (!types.empty() && types.find(text[space + 1]) == std::string::npos)
            continue;
        names.insert(text.substr(0, space));
    }
    return names;
}

std::set<std::string> DefinedDynamicSymbols(const std::string &path) {
    return NmSymbols("-D --defined-only", "'" + path + "'");
}

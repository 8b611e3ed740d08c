/*
 * Joins a set of strings into one text and splits such a text again. Splitting skips empty pieces
 * and adds to the set without clearing it.
 */
#include "kd/KdStrings.h"

std::string StringizeSet(const std::set<std::string> &members, char separator) {
    std::string text;
    bool first = true;
    for (const std::string &member : members) {
        if (!first)
            text += separator;
        text += member;
        first = false;
    }
    return text;
}

void ParseStrings(const std::string &text, std::set<std::string> &members, char separator) {
    std::string::size_type start = 0;
    while (start <= text.size()) {
        std::string::size_type end = text.find(separator, start);
        if (end == std::string::npos)
            end = text.size();
        if (end > start)
            members.insert(text.substr(start, end - start));
        // Steps past the separator; for "a,b" start runs 0, 2, 4 and the loop ends.
        start = end + 1;
    }
}

/*
 * Folds case bytewise, searches in folded copies and formats integers.
 */
#include "host/TextUtil.h"

#include <cctype>
#include <cstdio>

void nase_toupper(std::string &text) {
    for (char &c : text)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
}

std::string::size_type nase_findi(std::string haystack, std::string needle) {
    nase_toupper(haystack);
    nase_toupper(needle);
    return haystack.find(needle, 0);
}

char *napp_itoa(char *out, int n) {
    // The longest 32-bit text, "-2147483648", takes 11 characters plus the terminator.
    std::snprintf(out, 12, "%d", n);
    return out;
}

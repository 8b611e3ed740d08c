// Small text helpers: case folding, case-blind search and integer formatting.
#pragma once
#include <string>

// Upper-cases text in place, byte by byte.
void nase_toupper(std::string &text);

// Position of needle in haystack without regard to case, or std::string::npos.
std::string::size_type nase_findi(std::string haystack, std::string needle);

// Writes the decimal form of n into out (at least 12 bytes) and returns out.
char *napp_itoa(char *out, int n);

// Symbol names as nm lists them, for the tests that check what a library exports or leaves
// undefined.
#pragma once
#include <set>
#include <string>

// The names nm prints for the options and files ("nm <options> <files>" in POSIX format), of
// the symbol types listed in types (every type when empty). Empty when nm cannot be run.
std::set<std::string> NmSymbols(const std::string &options, const std::string &files,
                                const std::string &types = "");

// The symbols the library defines in its dynamic symbol table.
std::set<std::string> DefinedDynamicSymbols(const std::string &path);

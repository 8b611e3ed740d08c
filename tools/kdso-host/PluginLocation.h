// Where kdso-host finds what it needs beside itself.
#pragma once
#include <string>

// The path of name in the folder of the running kdso-host (name alone when that folder
// cannot be told).
std::string BesideExecutable(const std::string &name);

// The plug-in to load when none is named: libKdSnapNetApp.so beside kdso-host, in ../lib
// (an installed layout) or in the build tree's plugin/ folder, the first that exists; the
// bare file name (the loader's own search) when none does.
std::string FindPlugin();

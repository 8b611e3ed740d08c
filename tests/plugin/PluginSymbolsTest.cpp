// The plug-in carries all of our own code: beside the real platform libraries nothing of ours
// is there to bind to. Only platform interfaces and the C/C++ runtime may stay undefined, and
// no stand-in exports a copy of our code that the plug-in could bind to instead.
#include "NmSymbols.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

#if !defined(KDSO_PLUGIN_PATH) || !defined(KDSO_OWN_LIBRARIES) || !defined(KDSO_STAND_INS)
#error "KDSO_PLUGIN_PATH, KDSO_OWN_LIBRARIES and KDSO_STAND_INS must name the built libraries"
#endif

namespace {

// What our own static libraries (the plug-in's code, the JSON library) define for themselves:
// code and data, not the weak copies of inline functions and templates that every library
// that uses them carries.
std::set<std::string> OwnDefinitions() {
    return NmSymbols("--defined-only", KDSO_OWN_LIBRARIES, "TDBRGS");
}

// Those of names that own holds too.
std::set<std::string> Ours(const std::set<std::string> &names, const std::set<std::string> &own) {
    std::set<std::string> found;
    for (const std::string &name : names)
        if (own.count(name))
            found.insert(name);
    return found;
}

std::string Listed(const std::set<std::string> &names) {
    std::string text;
    for (const std::string &name : names)
        text += "\n  " + name;
    return text;
}

} // namespace

TEST(PluginSymbols, NothingOfOurOwnIsLeftUndefined) {
    const std::set<std::string> own = OwnDefinitions();
    ASSERT_GT(own.size(), 100u) << "nm listed nothing of " << KDSO_OWN_LIBRARIES;
    const std::set<std::string> undefined =
        NmSymbols("-D --undefined-only", std::string("'") + KDSO_PLUGIN_PATH + "'");
    ASSERT_FALSE(undefined.empty()) << "nm listed no undefined symbol of the plug-in";
    const std::set<std::string> ours = Ours(undefined, own);
    EXPECT_TRUE(ours.empty()) << "the plug-in leaves code of ours to other libraries:"
                              << Listed(ours);
}

TEST(PluginSymbols, StandInsExportNoCopyOfOurCode) {
    const std::set<std::string> own = OwnDefinitions();
    ASSERT_GT(own.size(), 100u) << "nm listed nothing of " << KDSO_OWN_LIBRARIES;
    const std::string standIns = KDSO_STAND_INS;
    std::size_t start = 0;
    while (start < standIns.size()) {
        std::size_t end = standIns.find(' ', start);
        if (end == std::string::npos)
            end = standIns.size();
        const std::string library = standIns.substr(start, end - start);
        start = end + 1;
        if (library.empty())
            continue;
        const std::set<std::string> exported = DefinedDynamicSymbols(library);
        EXPECT_FALSE(exported.empty()) << "nm listed no export of " << library;
        const std::set<std::string> ours = Ours(exported, own);
        EXPECT_TRUE(ours.empty()) << library << " exports code of ours:" << Listed(ours);
    }
}

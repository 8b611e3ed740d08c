/*
 * Each call reads kdlog's capture afresh and passes it to the header's templates, so results
 * reflect the moment of the call.
 */
#include "LogCapture.h"

#include "kd/EvDebug.h"

namespace kdtest {

std::vector<std::string> LoggedTexts() {
    return TextsOf(kdlog::Captured());
}

int CountLogged(const std::string &text) {
    return CountEqual(kdlog::Captured(), text);
}

int CountLoggedContaining(const std::string &part) {
    return CountContaining(kdlog::Captured(), part);
}

} // namespace kdtest

// The machine's devices and initiators as the utility object reports them. For now the
// host reports none: no devices, no initiators, no mount hosts; a bus refresh is only
// counted. Answers follow each operation's convention, so that a caller sees "nothing"
// rather than an error.
#include "OSUtilState.h"
#include "TextAnswer.h"

namespace hostsim {

namespace {

// No initiators: true would mean a reply; false with a names size of 0 means "none".
bool NoInitiators(const Answer &answer, std::int16_t *namesSize, std::int16_t *flagsSize,
                  std::int16_t *count) {
    if (answer.kind == Answer::kTooSmall) {
        if (namesSize)
            *namesSize = static_cast<std::int16_t>(answer.size);
        return false;
    }
    if (namesSize)
        *namesSize = 0;
    if (flagsSize)
        *flagsSize = 0;
    if (count)
        *count = 0;
    return false;
}

} // namespace

void OSUtil::refreshBus(const char * /*hostIdentifier*/, const char *const * /*initiators*/,
                        const char *const * /*devices*/) {
    Next(Op::refreshBus);
}

std::int16_t OSUtil::getDeviceList(const char * /*hostIdentifier*/, const char * /*vendor*/,
                                   char /*separator*/, int size, char *buffer) {
    const Answer answer = Next(Op::getDeviceList);
    return detail::AnswerSizeResult(answer, std::string(), buffer, size);
}

bool OSUtil::detectHBAlist(const char * /*hostIdentifier*/, const char * /*arrayName*/,
                           char * /*names*/, std::int16_t *namesSize, char * /*flags*/,
                           std::int16_t *flagsSize, std::int16_t *count) {
    return NoInitiators(Next(Op::detectHBAlist), namesSize, flagsSize, count);
}

bool OSUtil::detectESXHBAlist(const char * /*hostIdentifier*/, const char * /*arrayName*/,
                              char * /*names*/, std::int16_t *namesSize, bool *isIscsi) {
    if (isIscsi)
        *isIscsi = false;
    return NoInitiators(Next(Op::detectESXHBAlist), namesSize, nullptr, nullptr);
}

bool OSUtil::detectAllESXHBAlist(const char * /*hostIdentifier*/, const char * /*arrayName*/,
                                 char * /*names*/, std::int16_t *namesSize, char * /*flags*/,
                                 std::int16_t *flagsSize, std::int16_t *count) {
    return NoInitiators(Next(Op::detectAllESXHBAlist), namesSize, flagsSize, count);
}

bool OSUtil::getDeviceNames(const char * /*hostIdentifier*/, const char * /*vendor*/,
                            std::vector<std::string> &names) {
    const Answer answer = Next(Op::getDeviceNames);
    names.clear();
    return answer.kind != Answer::kFail;
}

bool OSUtil::getMountHostList(const char * /*hostIdentifier*/,
                              std::vector<std::string> &addresses) {
    const Answer answer = Next(Op::getMountHostList);
    addresses.clear();
    return answer.kind != Answer::kFail;
}

} // namespace hostsim

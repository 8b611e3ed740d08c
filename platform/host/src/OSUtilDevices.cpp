// The machine's devices and initiators as the utility object reports them, from the world:
// the machine's initiators and block devices (sim/HostDevices.h), or, for a VMware host
// identifier, the initiators of that ESX host (sim/EsxHosts.h).
//
// - detectHBAlist: the machine's initiators, names joined by ',', one flag byte per
//   initiator (1 iSCSI, 0 FC) and their count. Buffers too small (or absent): false with
//   both sizes set to what is needed (the names' length plus the NUL; one byte per
//   initiator). No initiators, or a failure: false with the names size 0.
// - detectESXHBAlist: the ESX host's initiators of the protocol its first adapter has, with
//   that one protocol flag; detectAllESXHBAlist: every initiator of the ESX host with its
//   own flag, in the form of detectHBAlist. An identifier that names no ESX host has none.
// - getDeviceList and getDeviceNames: the machine's devices of the vendor, one multipath
//   name per LUN ("NetApp" lists LUN devices); an ESX host lists none, unless it lists its
//   mapped LUNs (sim::EsxHost::listsMappedLuns, sim::ListEsxDevices).
// - refreshBus: a bus refresh of the machine (what the caller passed is recorded); for an
//   ESX host only the record.
// - getMountHostList: the machine's addresses; none for an ESX host.
// Scripted answers: Fail makes the operation fail (initiator forms: names size 0);
// TooSmall(n) answers "too small" with n as the names size or the list size; Text(s) is the
// device list's text as given (getDeviceList) or split at '|' (getDeviceNames).
#include "OSUtilState.h"
#include "TextAnswer.h"
#include "TextSplit.h"

#include "sim/World.h"

#include <cstring>

namespace hostsim {

namespace {

std::string Text(const char *text) {
    return text ? std::string(text) : std::string();
}

std::vector<std::string> Texts(const char *const *texts) {
    std::vector<std::string> list;
    for (; texts && *texts; ++texts)
        list.push_back(*texts);
    return list;
}

std::string Joined(const std::vector<std::string> &names, char separator) {
    std::string text;
    for (const std::string &name : names) {
        if (!text.empty())
            text += separator;
        text += name;
    }
    return text;
}

// The machine's initiators; none when the identifier names an ESX host.
std::vector<sim::HostInitiator> MachineInitiators(const std::string &hostIdentifier) {
    sim::Lock lock(sim::WorldMutex());
    if (sim::IsVmwareHostIdentifier(hostIdentifier))
        return std::vector<sim::HostInitiator>();
    return sim::TheWorld().hostDevices.initiators;
}

// The initiators of the ESX host the identifier names; none when it names none.
std::vector<sim::HostInitiator> EsxInitiators(const std::string &hostIdentifier) {
    sim::Lock lock(sim::WorldMutex());
    const sim::EsxHost *esx = sim::FindEsxHost(sim::TheWorld(), hostIdentifier);
    return esx ? esx->initiators : std::vector<sim::HostInitiator>();
}

std::vector<std::string> DevicesOf(const std::string &hostIdentifier, const char *vendor) {
    if (sim::IsVmwareHostIdentifier(hostIdentifier)) {
        sim::Lock lock(sim::WorldMutex());
        const sim::EsxHost *esx = sim::FindEsxHost(sim::TheWorld(), hostIdentifier);
        if (esx && esx->listsMappedLuns)
            return sim::ListEsxDevices(sim::TheWorld(), *esx);
        return std::vector<std::string>();
    }
    return sim::ListHostDevices(sim::TheWorld(), Text(vendor));
}

// The device list as the host answers it: its own, or a scripted one.
std::vector<std::string> ListedDevices(const Answer &answer, const std::string &hostIdentifier,
                                       const char *vendor) {
    if (answer.kind == Answer::kText)
        return detail::SplitNonEmpty(answer.text, '|');
    return DevicesOf(hostIdentifier, vendor);
}

struct InitiatorBuffers {
    char *names;
    std::int16_t *namesSize;
    char *flags;
    std::int16_t *flagsSize;
    std::int16_t *count;
};

void SetSize(std::int16_t *size, long value) {
    if (size)
        *size = static_cast<std::int16_t>(value);
}

// Answers initiators in the detectHBAlist form.
bool AnswerInitiators(const Answer &answer, const std::vector<sim::HostInitiator> &initiators,
                      const InitiatorBuffers &out) {
    if (answer.kind == Answer::kFail || initiators.empty()) {
        SetSize(out.namesSize, 0);
        return false;
    }
    std::vector<std::string> names;
    for (const sim::HostInitiator &initiator : initiators)
        names.push_back(initiator.name);
    const std::string text = Joined(names, ',');
    const long namesNeeded =
        answer.kind == Answer::kTooSmall ? answer.size : static_cast<long>(text.size()) + 1;
    const long flagsNeeded = static_cast<long>(initiators.size());
    const bool fits = answer.kind != Answer::kTooSmall && out.names && out.namesSize && out.flags &&
                      out.flagsSize && *out.namesSize >= namesNeeded &&
                      *out.flagsSize >= flagsNeeded;
    if (!fits) {
        SetSize(out.namesSize, namesNeeded);
        SetSize(out.flagsSize, flagsNeeded);
        return false;
    }
    std::memcpy(out.names, text.c_str(), text.size() + 1);
    for (std::size_t i = 0; i < initiators.size(); ++i)
        out.flags[i] = initiators[i].protocol == sim::InitiatorProtocol::Iscsi ? 1 : 0;
    SetSize(out.count, flagsNeeded);
    return true;
}

// The initiators of the protocol the first one has.
std::vector<sim::HostInitiator> OfFirstProtocol(const std::vector<sim::HostInitiator> &initiators) {
    std::vector<sim::HostInitiator> same;
    for (const sim::HostInitiator &initiator : initiators)
        if (initiator.protocol == initiators.front().protocol)
            same.push_back(initiator);
    return same;
}

} // namespace

void OSUtil::refreshBus(const char *hostIdentifier, const char *const *initiators,
                        const char *const *devices) {
    Next(Op::refreshBus);
    const std::string host = Text(hostIdentifier);
    sim::World &world = sim::TheWorld();
    if (!sim::IsVmwareHostIdentifier(host)) {
        sim::RefreshHostDevices(world, host, Texts(initiators), Texts(devices));
        return;
    }
    sim::Lock lock(sim::WorldMutex());
    world.hostDevices.refreshes.push_back(sim::BusRefresh{host, Texts(initiators), Texts(devices)});
}

std::int16_t OSUtil::getDeviceList(const char *hostIdentifier, const char *vendor, char separator,
                                   int size, char *buffer) {
    const Answer answer = Next(Op::getDeviceList);
    const std::string listed = Joined(DevicesOf(Text(hostIdentifier), vendor), separator);
    return detail::AnswerSizeResult(answer, listed, buffer, size);
}

bool OSUtil::getDeviceNames(const char *hostIdentifier, const char *vendor,
                            std::vector<std::string> &names) {
    const Answer answer = Next(Op::getDeviceNames);
    names.clear();
    if (answer.kind == Answer::kFail)
        return false;
    names = ListedDevices(answer, Text(hostIdentifier), vendor);
    return true;
}

bool OSUtil::detectHBAlist(const char *hostIdentifier, const char * /*arrayName*/, char *names,
                           std::int16_t *namesSize, char *flags, std::int16_t *flagsSize,
                           std::int16_t *count) {
    const Answer answer = Next(Op::detectHBAlist);
    return AnswerInitiators(answer, MachineInitiators(Text(hostIdentifier)),
                            {names, namesSize, flags, flagsSize, count});
}

bool OSUtil::detectESXHBAlist(const char *hostIdentifier, const char * /*arrayName*/, char *names,
                              std::int16_t *namesSize, bool *isIscsi) {
    const Answer answer = Next(Op::detectESXHBAlist);
    std::vector<sim::HostInitiator> initiators = EsxInitiators(Text(hostIdentifier));
    if (!initiators.empty())
        initiators = OfFirstProtocol(initiators);
    // The reply carries one flag for all of its names.
    std::vector<char> flags(initiators.size() + 1, 0);
    std::int16_t flagsSize = static_cast<std::int16_t>(flags.size());
    std::int16_t count = 0;
    const bool answered =
        AnswerInitiators(answer, initiators, {names, namesSize, flags.data(), &flagsSize, &count});
    if (isIscsi)
        *isIscsi = answered && flags[0] != 0;
    return answered;
}

bool OSUtil::detectAllESXHBAlist(const char *hostIdentifier, const char * /*arrayName*/,
                                 char *names, std::int16_t *namesSize, char *flags,
                                 std::int16_t *flagsSize, std::int16_t *count) {
    const Answer answer = Next(Op::detectAllESXHBAlist);
    return AnswerInitiators(answer, EsxInitiators(Text(hostIdentifier)),
                            {names, namesSize, flags, flagsSize, count});
}

bool OSUtil::getMountHostList(const char *hostIdentifier, std::vector<std::string> &addresses) {
    const Answer answer = Next(Op::getMountHostList);
    addresses.clear();
    if (answer.kind == Answer::kFail)
        return false;
    if (!sim::IsVmwareHostIdentifier(Text(hostIdentifier))) {
        sim::Lock lock(sim::WorldMutex());
        addresses = sim::TheWorld().machine.addresses;
    }
    return true;
}

} // namespace hostsim

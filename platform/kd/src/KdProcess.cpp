/*
 * Answers shell commands from a table in the simulated world and starts no real process. SetOutput
 * stores an answer under the exact command text, system looks it up there, and Reset empties the
 * table together with the history. The world's lock guards both.
 */
#include "kd/KdThread.h"

#include "sim/World.h"

int KdProcess::system(const std::string &command, std::string &output, std::string &error,
                      int /*timeoutSeconds*/, bool /*detach*/) {
    sim::Lock lock(sim::WorldMutex());
    sim::Machine &machine = sim::TheWorld().machine;
    // Recorded before the lookup, so the history holds unknown commands too.
    machine.commandHistory.push_back(command);
    const auto found = machine.commands.find(command);
    if (found == machine.commands.end()) {
        // Output is cleared so that text from an earlier call cannot pass for this command's.
        output.clear();
        error = command + ": command not found";
        return 127;
    }
    output = found->second.output;
    error = found->second.error;
    return found->second.exitCode;
}

int KdProcess::system(const std::string &command, std::string &output) {
    std::string error;
    return system(command, output, error, 0, false);
}

namespace kdprocess {

void SetOutput(const std::string &command, int exitCode, const std::string &output,
               const std::string &error) {
    sim::Lock lock(sim::WorldMutex());
    sim::CommandAnswer &answer = sim::TheWorld().machine.commands[command];
    answer.exitCode = exitCode;
    answer.output = output;
    answer.error = error;
}

void Reset() {
    sim::Lock lock(sim::WorldMutex());
    sim::TheWorld().machine.commands.clear();
    sim::TheWorld().machine.commandHistory.clear();
}

std::vector<std::string> History() {
    sim::Lock lock(sim::WorldMutex());
    return sim::TheWorld().machine.commandHistory;
}

} // namespace kdprocess

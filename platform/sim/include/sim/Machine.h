// The machine the plug-in runs on: names, addresses, listeners, commands.
#pragma once
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace sim {

// ---- the machine the plug-in runs on -----------------------------------------------------

struct Listener {
    std::string address;
    int port = 0;
};

struct Machine {
    std::string hostName = "client1";
    std::vector<std::string> addresses{"10.0.0.10"};
    std::map<std::string, std::vector<std::string>> names;  // host name -> addresses
    std::set<std::pair<std::string, int>> listeners;       // address, port that accept
    std::map<std::string, std::pair<int, std::string>> commands;  // command -> exit, output
    std::vector<std::string> commandHistory;
};

}  // namespace sim

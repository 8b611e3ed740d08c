// Where an aim leads in the world, and the connect itself.
#pragma once
#include "OntapState.h"
#include "sim/World.h"
#include <string>

namespace ontap_detail {

// What an aim or a connection reaches.
struct Reach {
    sim::Array *array = nullptr;
    sim::Vserver *vserver = nullptr; // null: a filer's or cluster's own interface
    sim::ManagementServer *server = nullptr;
    const std::string *login = nullptr; // the login and password that apply
    const std::string *password = nullptr;
};

struct Refusal {
    int error = 0;
    std::string text;
};

// Where the aim leads, before reachability and login are looked at.
bool Resolve(sim::World &world, const OntapState &state, const std::string &host,
             const std::string &physicalFiler, Reach &reach, Refusal &refusal);

// A real connect of the state's aim (the MetroCluster partner when the aim cannot be
// reached). Fills the state's connection and flags, and counts the connect.
bool Connect(sim::World &world, OntapState &state, Refusal &refusal);

// The world objects of the state's open connection; false when they are gone.
bool Connected(sim::World &world, const OntapState &state, Reach &reach);

bool IsReachable(const Reach &reach);

// The system a call talks to: the vserver, else the array or server, else "".
std::string SystemOf(const Reach &reach);

} // namespace ontap_detail

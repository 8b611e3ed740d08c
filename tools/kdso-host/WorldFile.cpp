#include "WorldFile.h"

#include "sim/Builder.h"
#include "sim/HostDevices.h"
#include "sim/World.h"
#include "json/kdjson.h"

#include <cmath>
#include <cstdio>
#include <fstream>
#include <optional>
#include <set>
#include <sstream>
#include <stdexcept>
#include <vector>

namespace {

// A mistake in the document, with the place it was found.
struct WorldFileError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// One object of the document with its place ("arrays[0].vservers[1]"), which checks keys
// and types as they are read.
class Node {
  public:
    Node(const kdjson::Object &object, std::string where)
        : m_object(object), m_where(std::move(where)) {}

    // Refuses keys outside allowed.
    void OnlyKeys(const std::set<std::string> &allowed) const {
        for (const auto &member : m_object.kv_map())
            if (!allowed.count(member.first))
                Fail(member.first, "unknown key");
    }
    bool Has(const std::string &key) const { return m_object.kv_map().count(key) != 0; }

    std::string Text(const std::string &key, const std::string &fallback = "") const {
        if (!Has(key))
            return fallback;
        if (!m_object.has<kdjson::String>(key))
            Fail(key, "expected a string");
        return m_object.get<kdjson::String>(key);
    }
    std::string RequiredText(const std::string &key) const {
        if (!Has(key))
            Fail(key, "missing");
        std::string text = Text(key);
        if (text.empty())
            Fail(key, "must not be empty");
        return text;
    }
    long long Integer(const std::string &key, long long fallback) const {
        if (!Has(key))
            return fallback;
        if (!m_object.has<kdjson::Number>(key))
            Fail(key, "expected a number");
        const kdjson::Number number = m_object.get<kdjson::Number>(key);
        if (number != std::floor(number) || number < 0 || number > 1e15)
            Fail(key, "expected a whole number from 0 up");
        return static_cast<long long>(number);
    }
    bool Flag(const std::string &key) const {
        if (!Has(key))
            return false;
        if (!m_object.has<kdjson::Boolean>(key))
            Fail(key, "expected true or false");
        return m_object.get<kdjson::Boolean>(key);
    }
    std::vector<std::string> Texts(const std::string &key) const {
        std::vector<std::string> texts;
        const kdjson::Array *array = List(key);
        if (!array)
            return texts;
        std::size_t i = 0;
        for (const kdjson::Value &value : array->values()) {
            if (!value.is<kdjson::String>())
                Fail(key + "[" + std::to_string(i) + "]", "expected a string");
            texts.push_back(value.get<kdjson::String>());
            ++i;
        }
        return texts;
    }
    std::vector<Node> Objects(const std::string &key) const {
        std::vector<Node> nodes;
        const kdjson::Array *array = List(key);
        if (!array)
            return nodes;
        std::size_t i = 0;
        for (const kdjson::Value &value : array->values()) {
            const std::string where = Place(key) + "[" + std::to_string(i++) + "]";
            if (!value.is<kdjson::Object>())
                throw WorldFileError(where + ": expected an object");
            nodes.emplace_back(value.get<kdjson::Object>(), where);
        }
        return nodes;
    }
    std::optional<Node> Child(const std::string &key) const {
        if (!Has(key))
            return std::nullopt;
        if (!m_object.has<kdjson::Object>(key))
            Fail(key, "expected an object");
        return Node(m_object.get<kdjson::Object>(key), Place(key));
    }
    [[noreturn]] void Fail(const std::string &key, const std::string &what) const {
        throw WorldFileError(Place(key) + ": " + what);
    }

  private:
    std::string Place(const std::string &key) const {
        return m_where.empty() ? key : m_where + "." + key;
    }
    const kdjson::Array *List(const std::string &key) const {
        if (!Has(key))
            return nullptr;
        if (!m_object.has<kdjson::Array>(key))
            Fail(key, "expected a list");
        return &m_object.get<kdjson::Array>(key);
    }

    const kdjson::Object &m_object;
    std::string m_where;
};

std::uint64_t GiB(const Node &node, const std::string &key, std::uint64_t fallbackGiB) {
    return static_cast<std::uint64_t>(node.Integer(key, static_cast<long long>(fallbackGiB))) *
           sim::kGiB;
}

sim::Role RoleOf(const Node &lif) {
    static const std::pair<const char *, sim::Role> roles[] = {
        {"nfs", sim::Role::Nfs},
        {"cifs", sim::Role::Cifs},
        {"iscsi", sim::Role::Iscsi},
        {"fcp", sim::Role::Fcp},
        {"management", sim::Role::Management}};
    const std::string text = lif.RequiredText("role");
    for (const auto &role : roles)
        if (text == role.first)
            return role.second;
    lif.Fail("role", "expected one of nfs, cifs, iscsi, fcp, management");
}

void AddVolume(sim::Builder &build, const Node &volume) {
    volume.OnlyKeys({"name", "aggregate", "sizeGiB", "junction", "qtrees", "files", "luns",
                     "snapshots", "exportPolicy", "exports", "shares"});
    build.Volume(volume.RequiredText("name"), volume.Text("aggregate"),
                 GiB(volume, "sizeGiB", 100));
    if (volume.Has("junction"))
        build.Junction(volume.Text("junction"));
    for (const std::string &qtree : volume.Texts("qtrees"))
        build.Qtree(qtree);
    for (const Node &file : volume.Objects("files")) {
        file.OnlyKeys({"path", "contents"});
        build.File(file.RequiredText("path"), file.Text("contents"));
    }
    for (const Node &lun : volume.Objects("luns")) {
        lun.OnlyKeys({"name", "sizeGiB", "contents", "maps"});
        build.Lun(lun.RequiredText("name"), GiB(lun, "sizeGiB", 10), lun.Text("contents"));
        for (const Node &map : lun.Objects("maps")) {
            map.OnlyKeys({"igroup", "lunId"});
            build.Map(map.RequiredText("igroup"), static_cast<int>(map.Integer("lunId", 0)));
        }
    }
    if (std::optional<Node> policy = volume.Child("exportPolicy")) {
        policy->OnlyKeys({"name", "clientMatch"});
        build.ExportPolicy(policy->RequiredText("name"), policy->RequiredText("clientMatch"));
    }
    for (const Node &entry : volume.Objects("exports")) {
        entry.OnlyKeys({"path", "rwHosts"});
        build.Export(entry.RequiredText("path"), entry.Texts("rwHosts"));
    }
    for (const Node &share : volume.Objects("shares")) {
        share.OnlyKeys({"name", "path", "acl"});
        build.Share(share.RequiredText("name"), share.RequiredText("path"));
        for (const Node &acl : share.Objects("acl")) {
            acl.OnlyKeys({"user", "access"});
            build.ShareAcl(acl.RequiredText("user"), acl.RequiredText("access"));
        }
    }
    for (const std::string &snapshot : volume.Texts("snapshots"))
        build.Snapshot(snapshot);
}

void AddLogin(sim::Builder &build, const Node &node) {
    if (node.Has("login") || node.Has("password"))
        build.Login(node.Text("login"), node.Text("password"));
}

// Interfaces, log-ins, initiator groups and volumes of a vserver or a filer's own unit.
void AddUnit(sim::Builder &build, const Node &unit) {
    for (const Node &lif : unit.Objects("lifs")) {
        lif.OnlyKeys({"name", "address", "role", "node"});
        build.Lif(lif.RequiredText("name"), lif.RequiredText("address"), RoleOf(lif),
                  lif.Text("node"));
    }
    for (const std::string &initiator : unit.Texts("loggedIn"))
        build.LoggedIn(initiator);
    for (const Node &igroup : unit.Objects("igroups")) {
        igroup.OnlyKeys({"name", "protocol", "osType", "initiators"});
        build.Igroup(igroup.RequiredText("name"), igroup.Text("protocol", "iscsi"),
                     igroup.Text("osType", "linux"), igroup.Texts("initiators"));
    }
    for (const Node &volume : unit.Objects("volumes"))
        AddVolume(build, volume);
}

void AddVersion(sim::Builder &build, const Node &array) {
    const std::string text = array.Text("version");
    if (text.empty())
        return;
    int major = 0, minor = 0, micro = 0;
    char rest = 0;
    const int read = std::sscanf(text.c_str(), "%d.%d.%d%c", &major, &minor, &micro, &rest);
    if (read < 2 || read > 3)
        array.Fail("version", "expected major.minor or major.minor.micro");
    build.Version(major, minor, read == 3 ? micro : 0);
}

void AddArray(sim::Builder &build, const Node &array) {
    array.OnlyKeys({"cluster", "filer", "addresses", "aliases", "login", "password", "version",
                    "unreachable", "register", "nodes", "aggregates", "vservers", "lifs",
                    "loggedIn", "igroups", "volumes"});
    const bool cluster = array.Has("cluster");
    if (cluster == array.Has("filer"))
        array.Fail(cluster ? "filer" : "cluster", "give exactly one of cluster and filer");
    if (cluster)
        build.Cluster(array.RequiredText("cluster"));
    else
        build.Filer(array.RequiredText("filer"));
    for (const std::string &address : array.Texts("addresses"))
        build.Address(address);
    for (const std::string &alias : array.Texts("aliases"))
        build.Alias(alias);
    AddLogin(build, array);
    AddVersion(build, array);
    for (const Node &node : array.Objects("nodes")) {
        node.OnlyKeys({"name", "address"});
        build.Node(node.RequiredText("name"), node.Text("address"));
    }
    for (const Node &aggregate : array.Objects("aggregates")) {
        aggregate.OnlyKeys({"name", "node", "sizeGiB"});
        build.Aggregate(aggregate.RequiredText("name"), aggregate.Text("node"),
                        GiB(aggregate, "sizeGiB", 1024));
    }
    if (cluster && (array.Has("lifs") || array.Has("volumes") || array.Has("igroups")))
        array.Fail("volumes", "a cluster's storage belongs to its vservers");
    if (!cluster && array.Has("vservers"))
        array.Fail("vservers", "a 7-mode filer has no vservers");
    AddUnit(build, array);
    if (array.Flag("unreachable"))
        build.Unreachable();
    if (array.Has("register"))
        build.Register(static_cast<int>(array.Integer("register", 0)));
    for (const Node &vserver : array.Objects("vservers")) {
        vserver.OnlyKeys(
            {"name", "login", "password", "register", "lifs", "loggedIn", "igroups", "volumes"});
        build.Vserver(vserver.RequiredText("name"));
        AddLogin(build, vserver);
        AddUnit(build, vserver);
        if (vserver.Has("register"))
            build.Register(static_cast<int>(vserver.Integer("register", 0)));
    }
}

void AddServer(sim::Builder &build, const Node &server) {
    server.OnlyKeys({"ocum", "dfm", "addresses", "login", "password", "register", "hostNames",
                     "storageServices", "datasets"});
    const bool ocum = server.Has("ocum");
    if (ocum == server.Has("dfm"))
        server.Fail("ocum", "give exactly one of ocum and dfm");
    if (ocum)
        build.Ocum(server.RequiredText("ocum"));
    else
        build.Dfm(server.RequiredText("dfm"));
    for (const std::string &address : server.Texts("addresses"))
        build.Address(address);
    AddLogin(build, server);
    for (const Node &name : server.Objects("hostNames")) {
        name.OnlyKeys({"fileServer", "name"});
        build.HostName(name.RequiredText("fileServer"), name.RequiredText("name"));
    }
    for (const Node &service : server.Objects("storageServices")) {
        service.OnlyKeys({"id", "name"});
        build.StorageService(service.RequiredText("id"), service.Text("name"));
    }
    for (const Node &dataset : server.Objects("datasets")) {
        dataset.OnlyKeys({"id", "name", "storageService", "nodes", "members"});
        build.Dataset(dataset.RequiredText("id"), dataset.Text("name"),
                      dataset.Text("storageService"));
        for (const Node &node : dataset.Objects("nodes")) {
            node.OnlyKeys({"id", "name"});
            build.DatasetNode(static_cast<int>(node.Integer("id", 1)), node.RequiredText("name"));
        }
        for (const Node &member : dataset.Objects("members")) {
            member.OnlyKeys({"id", "name"});
            build.DatasetMember(member.RequiredText("id"), member.RequiredText("name"));
        }
    }
    if (server.Has("register"))
        build.Register(static_cast<int>(server.Integer("register", 0)));
}

void AddMachine(const Node &machine) {
    machine.OnlyKeys({"initiators"});
    for (const Node &initiator : machine.Objects("initiators")) {
        initiator.OnlyKeys({"name", "protocol"});
        const std::string protocol = initiator.Text("protocol", "iscsi");
        if (protocol != "iscsi" && protocol != "fc")
            initiator.Fail("protocol", "expected iscsi or fc");
        sim::AddHostInitiator(sim::TheWorld(), initiator.RequiredText("name"),
                              protocol == "fc" ? sim::InitiatorProtocol::Fc
                                               : sim::InitiatorProtocol::Iscsi);
    }
}

} // namespace

bool LoadWorldText(const std::string &text, const std::string &source, std::string &error) {
    kdjson::Object document;
    if (!document.parse(text)) {
        error =
            source + ": not a JSON object: a syntax error, a truncated document, or not one {...}";
        return false;
    }
    sim::Lock lock(sim::WorldMutex());
    try {
        Node root(document, "");
        root.OnlyKeys({"machine", "arrays", "servers"});
        sim::Builder build;
        for (const Node &array : root.Objects("arrays"))
            AddArray(build, array);
        for (const Node &server : root.Objects("servers"))
            AddServer(build, server);
        if (std::optional<Node> machine = root.Child("machine"))
            AddMachine(*machine);
    } catch (const std::exception &problem) {
        // WorldFileError names the place; the builder's logic_error says what does not fit.
        error = source + ": " + problem.what();
        return false;
    }
    return true;
}

bool LoadWorldFile(const std::string &path, std::string &error) {
    std::ifstream input(path, std::ios::binary);
    if (!input) {
        error = path + ": cannot be read";
        return false;
    }
    std::ostringstream text;
    text << input.rdbuf();
    return LoadWorldText(text.str(), path, error);
}

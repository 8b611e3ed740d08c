#include "WorldFile.h"

#include "ShortText.h"
#include "WorldFileSyntax.h"

// The array library's own rules for initiator groups and mappings: a world file holds only
// what the arrays would let a system hold.
#include "OntapIgroupRules.h"
#include "OntapMapRules.h"
#include "ontap/OntapErrors.h"

#include "sim/Builder.h"
#include "sim/Find.h"
#include "sim/HostDevices.h"
#include "sim/OsTypes.h"
#include "sim/World.h"
#include "json/kdjson.h"

#include <sys/stat.h>

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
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

// ONTAP's rule for volume names: letters, digits and '_', starting with a letter or '_', at most
// 203 characters. LUN names may also hold '-', '.', '{' and '}'.
constexpr std::size_t kMaxOntapName = 203;

bool IsOntapName(const std::string &name, bool lun) {
    if (name.empty() || name.size() > kMaxOntapName)
        return false;
    // The casts keep bytes from 0x80 up from reaching isalpha and isdigit as negative values, for
    // which those functions are undefined.
    const auto letter = [](char c) { return std::isalpha(static_cast<unsigned char>(c)) != 0; };
    const auto digit = [](char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; };
    if (!letter(name[0]) && name[0] != '_')
        return false;
    // The extra LUN characters are accepted here only, after the test of the first character, so
    // "a-b" passes as a LUN name while "-ab" does not.
    for (char c : name)
        if (!letter(c) && !digit(c) && c != '_' &&
            !(lun && (c == '-' || c == '.' || c == '{' || c == '}')))
            return false;
    return true;
}

// One object of the document with its place ("arrays[0].vservers[1]"), which checks keys
// and types as they are read.
class Node {
  public:
    // Keeps a reference to the object, so the parsed document must outlive its Nodes. The place is
    // empty for the root alone, which is why messages about top-level keys start with the key
    // itself.
    Node(const kdjson::Object &object, std::string where)
        : m_object(object), m_where(std::move(where)) {}

    // Refuses keys outside allowed.
    void OnlyKeys(const std::set<std::string> &allowed) const {
        for (const auto &member : m_object.kv_map())
            if (!allowed.count(member.first))
                throw WorldFileError(m_where + (m_where.empty() ? "" : ": ") + "unknown key " +
                                     Quoted(member.first));
    }
    bool Has(const std::string &key) const { return m_object.kv_map().count(key) != 0; }

    // An absent key gives the fallback, but a key of another type is an error. An empty string is
    // returned as it stands, so callers of Text treat "" much like an absent key; RequiredText is
    // for those that cannot.
    std::string Text(const std::string &key, const std::string &fallback = "") const {
        if (!Has(key))
            return fallback;
        if (!m_object.has<kdjson::String>(key))
            Fail(key, "expected a string");
        const std::string text = m_object.get<kdjson::String>(key);
        RefuseNul(key, text);
        return text;
    }
    std::string RequiredText(const std::string &key) const {
        if (!Has(key))
            Fail(key, "missing");
        std::string text = Text(key);
        if (text.empty())
            Fail(key, "must not be empty");
        return text;
    }
    // A whole number from minimum to maximum (fallback when the key is absent).
    long long Integer(const std::string &key, long long fallback, long long minimum,
                      long long maximum) const {
        if (!Has(key))
            return fallback;
        if (!m_object.has<kdjson::Number>(key))
            Fail(key, "expected a number");
        const kdjson::Number number = m_object.get<kdjson::Number>(key);
        // Compares in the JSON library's number type and converts only afterwards, so the cast
        // never sees a value outside the range. With a range of 0 to 4095, 7.0 passes while 7.5,
        // -1 and 4096 are refused. The fallback returned above is not held against the range.
        if (number != std::floor(number) || number < static_cast<kdjson::Number>(minimum) ||
            number > static_cast<kdjson::Number>(maximum))
            Fail(key, "expected a whole number from " + std::to_string(minimum) + " to " +
                          std::to_string(maximum));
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
            // The place is relative to this node, because Fail puts m_where in front: the second
            // entry of "addresses" in the first array is reported as arrays[0].addresses[1].
            const std::string place = key + "[" + std::to_string(i) + "]";
            if (!value.is<kdjson::String>())
                Fail(place, "expected a string");
            texts.push_back(value.get<kdjson::String>());
            RefuseNul(place, texts.back());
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
            // Unlike in Texts, the full place is built here, since it becomes the m_where of the
            // new Node and the start of the places below it, as in
            // arrays[0].vservers[1].volumes[0].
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
    // Every path out is a throw, and [[noreturn]] tells the compiler so. RoleOf depends on it: it
    // ends in a call to Fail with no return after it.
    [[noreturn]] void Fail(const std::string &key, const std::string &what) const {
        throw WorldFileError(Place(key) + ": " + what);
    }

  private:
    // A password is not quoted, not even the short piece a message shows of other texts.
    void RefuseNul(const std::string &key, const std::string &text) const {
        if (text.find('\0') != std::string::npos)
            Fail(key, key == "password" ? std::string("holds a NUL character")
                                        : "holds a NUL character: " + Quoted(text));
    }
    std::string Place(const std::string &key) const {
        return m_where.empty() ? key : m_where + "." + key;
    }
    // Null stands for an absent key, which Texts and Objects turn into an empty list. A key that
    // is present but holds something other than a list is refused, so it cannot pass for an empty
    // one.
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

// Limits that keep every number inside what the world holds it in.
constexpr long long kMaxGiB = 1LL << 24; // 16 PiB: bytes fit 64 bits
constexpr long long kMaxLunId = 4095;    // the arrays' LUN ids
constexpr long long kMaxId = 2147483647; // control-host and dataset node ids
constexpr int kMaxVersionPart = 9999;
constexpr int kLastSevenModeMajor = 8; // 7-mode ended with ONTAP 8
constexpr int kFirstClusterMajor = 8;  // cluster mode began with it

// Reads a size in GiB and returns bytes; the fallback is in GiB too. Zero is accepted. The product
// is formed in 64 unsigned bits, after Integer has limited the factor to kMaxGiB.
std::uint64_t GiB(const Node &node, const std::string &key, std::uint64_t fallbackGiB) {
    return static_cast<std::uint64_t>(
               node.Integer(key, static_cast<long long>(fallbackGiB), 0, kMaxGiB)) *
           sim::kGiB;
}

sim::Role RoleOf(const Node &lif) {
    static const std::pair<const char *, sim::Role> roles[] = {
        {"nfs", sim::Role::Nfs},
        {"cifs", sim::Role::Cifs},
        {"iscsi", sim::Role::Iscsi},
        {"fcp", sim::Role::Fcp},
        {"management", sim::Role::Management}};
    // The role is compared exactly, so "NFS" is refused although names elsewhere in the document
    // ignore case.
    const std::string text = lif.RequiredText("role");
    for (const auto &role : roles)
        if (text == role.first)
            return role.second;
    lif.Fail("role", "expected one of nfs, cifs, iscsi, fcp, management");
}

// Names that must be unique in their scope (compared without regard to case, as the arrays
// compare them).
class Names {
  public:
    // exact: compared as written (snapshot names, junction paths).
    explicit Names(const char *what, bool exact = false) : m_what(what), m_exact(exact) {}
    void Add(const Node &node, const std::string &key, const std::string &name) {
        if (!m_names.insert(Key(name)).second)
            node.Fail(key, std::string("duplicate ") + m_what + " " + Quoted(name));
    }
    bool Has(const std::string &name) const { return m_names.count(Key(name)) != 0; }
    // Adds a name that may repeat.
    void Note(const std::string &name) { m_names.insert(Key(name)); }
    // Refuses a name that is given but not declared here.
    void Require(const Node &node, const std::string &key, const std::string &name) const {
        if (!name.empty() && !Has(name))
            node.Fail(key, std::string("unknown ") + m_what + " " + Quoted(name));
    }

  private:
    // The name as it is compared.
    std::string Key(std::string text) const {
        if (!m_exact)
            for (char &c : text)
                c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        return text;
    }
    const char *m_what;
    bool m_exact;
    std::set<std::string> m_names;
};

// Builds the world from the document, refusing what would not make sense in it.
class WorldReader {
  public:
    void Read(const Node &root) {
        root.OnlyKeys({"machine", "arrays", "servers"});
        // Arrays come first whatever the order of keys in the document: AddArray fills
        // m_fileServers and the world's volumes, and AddMachine checks its sources against both.
        for (const Node &array : root.Objects("arrays"))
            AddArray(array);
        for (const Node &server : root.Objects("servers"))
            AddServer(server);
        if (std::optional<Node> machine = root.Child("machine"))
            AddMachine(*machine);
        // Runs last, so that a mistake inside an array, a server or the machine is reported with
        // its own place before the general complaint that there is nothing to back up. By now the
        // lists it reads again have passed their type checks.
        RequireAJob(root);
    }

  private:
    // A world the demo can run a job over: arrays, and a machine that uses something of them.
    static void RequireAJob(const Node &root) {
        if (root.Objects("arrays").empty())
            throw WorldFileError("the world has no arrays: \"arrays\" must list at least one "
                                 "cluster or filer");
        const std::optional<Node> machine = root.Child("machine");
        if (!machine)
            throw WorldFileError("the world has no machine: \"machine\" must say which "
                                 "initiators, NFS exports or CIFS shares the job backs up");
        if (machine->Objects("initiators").empty() && machine->Objects("nfsExports").empty() &&
            machine->Objects("cifsShares").empty())
            throw WorldFileError("machine: lists no initiator, NFS export or CIFS share, so the "
                                 "job would have nothing to back up");
    }

    // The builder gets only the number, with no name, so this must be called while the system it
    // belongs to is still the one being built. Ids share one set across arrays, vservers and
    // servers. Zero is refused when written out; leaving the key out is the way to stay
    // unregistered.
    void Register(const Node &node) {
        if (!node.Has("register"))
            return;
        const long long id = node.Integer("register", 0, 1, kMaxId);
        if (!m_registerIds.insert(id).second)
            node.Fail("register", "duplicate control-host id " + std::to_string(id));
        m_build.Register(static_cast<int>(id));
    }

    // All systems share m_systems, so a vserver cannot repeat the name of a vserver in another
    // array, nor that of a cluster, filer or management server. The name is not added to
    // m_fileServers here: callers do that for filers and vservers, which leaves clusters and
    // management servers out as NAS sources.
    std::string SystemName(const Node &node, const std::string &key) {
        const std::string name = node.RequiredText(key);
        m_systems.Add(node, key, name);
        return name;
    }

    void AddLogin(const Node &node) {
        // One of the two keys is enough to set a login; the other is then passed as an empty text.
        if (node.Has("login") || node.Has("password"))
            m_build.Login(node.Text("login"), node.Text("password"));
    }

    // The array's version: two or three numbers, within what its mode ran (7-mode ended with
    // ONTAP 8; cluster mode began with it).
    void AddVersion(const Node &array, bool cluster) {
        const std::string text = array.Text("version");
        if (text.empty())
            return;
        int parts[3] = {0, 0, 0};
        int count = 0;
        std::size_t digits = 0;
        bool ok = true;
        for (char c : text) {
            if (c == '.' && digits > 0 && count < 2) {
                ++count;
                digits = 0;
            } else if (c >= '0' && c <= '9' && parts[count] <= kMaxVersionPart) {
                parts[count] = parts[count] * 10 + (c - '0');
                ++digits;
            } else {
                ok = false;
                break;
            }
        }
        if (!ok || digits == 0 || count < 1 || parts[0] > kMaxVersionPart ||
            parts[1] > kMaxVersionPart || parts[2] > kMaxVersionPart)
            array.Fail("version", "expected major.minor or major.minor.micro, each a number up "
                                  "to " +
                                      std::to_string(kMaxVersionPart) + ", not " + Quoted(text));
        if (cluster && parts[0] < kFirstClusterMajor)
            array.Fail("version", "a cluster runs ONTAP " + std::to_string(kFirstClusterMajor) +
                                      " or later, not " + Quoted(text) + " (a 7-mode version)");
        if (!cluster && parts[0] > kLastSevenModeMajor)
            array.Fail("version", "a 7-mode filer runs ONTAP " +
                                      std::to_string(kLastSevenModeMajor) + " or earlier, not " +
                                      Quoted(text) + " (a cluster-only version)");
        m_build.Version(parts[0], parts[1], parts[2]);
    }

    // The names that are unique within one vserver or filer.
    struct UnitNames {
        Names volumes{"volume"};
        Names igroups{"igroup"};
        Names shares{"share"};
        Names junctions{"junction", true};
    };

    void AddVolume(const Node &volume, UnitNames &unit) {
        volume.OnlyKeys({"name", "aggregate", "sizeGiB", "junction", "qtrees", "files", "luns",
                         "snapshots", "exportPolicy", "exports", "shares"});
        const std::string name = volume.RequiredText("name");
        if (!IsOntapName(name, false))
            volume.Fail("name", "ONTAP refuses the volume name " + Quoted(name) +
                                    ": letters, digits and '_' only, starting with a letter or "
                                    "'_', at most 203 characters");
        unit.volumes.Add(volume, "name", name);
        if (!volume.Has("aggregate"))
            volume.Fail("aggregate", "missing: a volume lies in one of its array's aggregates");
        const std::string aggregate = volume.RequiredText("aggregate");
        m_aggregates.Require(volume, "aggregate", aggregate);
        m_build.Volume(name, aggregate, GiB(volume, "sizeGiB", 100));
        AddJunction(volume, unit.junctions);
        for (const std::string &qtree : volume.Texts("qtrees"))
            m_build.Qtree(qtree);
        for (const Node &file : volume.Objects("files")) {
            file.OnlyKeys({"path", "contents"});
            m_build.File(file.RequiredText("path"), file.Text("contents"));
        }
        Names luns("LUN");
        for (const Node &lun : volume.Objects("luns")) {
            lun.OnlyKeys({"name", "sizeGiB", "contents", "maps"});
            const std::string lunName = lun.RequiredText("name");
            if (!IsOntapName(lunName, true))
                lun.Fail("name", "ONTAP refuses the LUN name " + Quoted(lunName) +
                                     ": letters, digits, '_', '-', '.', '{' and '}' only, starting "
                                     "with a letter or '_', at most 203 characters");
            luns.Add(lun, "name", lunName);
            m_build.Lun(lunName, GiB(lun, "sizeGiB", 10), lun.Text("contents"));
            for (const Node &map : lun.Objects("maps")) {
                map.OnlyKeys({"igroup", "lunId"});
                const std::string igroup = map.RequiredText("igroup");
                unit.igroups.Require(map, "igroup", igroup);
                AddMap(map, igroup, static_cast<int>(map.Integer("lunId", 0, 0, kMaxLunId)));
            }
        }
        if (std::optional<Node> policy = volume.Child("exportPolicy")) {
            policy->OnlyKeys({"name", "clientMatch"});
            m_build.ExportPolicy(policy->RequiredText("name"), policy->RequiredText("clientMatch"));
        }
        for (const Node &entry : volume.Objects("exports")) {
            entry.OnlyKeys({"path", "rwHosts"});
            m_build.Export(entry.RequiredText("path"), entry.Texts("rwHosts"));
        }
        for (const Node &share : volume.Objects("shares")) {
            share.OnlyKeys({"name", "path", "acl"});
            const std::string shareName = share.RequiredText("name");
            unit.shares.Add(share, "name", shareName);
            m_build.Share(shareName, share.RequiredText("path"));
            for (const Node &acl : share.Objects("acl")) {
                acl.OnlyKeys({"user", "access"});
                m_build.ShareAcl(acl.RequiredText("user"), acl.RequiredText("access"));
            }
        }
        AddSnapshots(volume);
    }

    // A cluster volume's place in its vserver's namespace ("/<volume>" unless given), which
    // no other volume of the vserver takes. A 7-mode volume has none: it is /vol/<volume>.
    void AddJunction(const Node &volume, Names &junctions) {
        const bool given = volume.Has("junction");
        if (given && m_sevenMode)
            volume.Fail("junction", "a 7-mode volume has no junction (it is /vol/<volume>)");
        if (given) {
            const std::string path = volume.Text("junction");
            if (path.empty() || path[0] != '/')
                volume.Fail("junction", "expected a path from the namespace's root, starting "
                                        "with '/', not " +
                                            Quoted(path));
            m_build.Junction(path);
        }
        if (!m_sevenMode)
            junctions.Add(volume, given ? "junction" : "name",
                          m_build.CurrentVolume().junctionPath);
    }

    // The volume's snapshots: each with a name, no name twice (compared as written).
    void AddSnapshots(const Node &volume) {
        Names snapshots("snapshot", true);
        const std::vector<std::string> names = volume.Texts("snapshots");
        for (std::size_t i = 0; i < names.size(); ++i) {
            const std::string place = "snapshots[" + std::to_string(i) + "]";
            if (names[i].empty())
                volume.Fail(place, "must not be empty");
            snapshots.Add(volume, place, names[i]);
            m_build.Snapshot(names[i]);
        }
    }

    // The declared group of the vserver or filer being read (names compared without regard
    // to case, as the document's are).
    sim::Igroup &DeclaredGroup(const std::string &name) {
        for (sim::Igroup &group : m_build.CurrentVserver().igroups)
            if (sim::SameName(group.name, name))
                return group;
        throw std::logic_error("igroup [" + name + "] was not declared");
    }

    // A group as the array lets one be made: a protocol and an OS type from its lists, and no
    // initiator that a group of another OS type holds.
    void AddIgroup(const Node &igroup, const std::string &name) {
        const std::string protocol = igroup.Text("protocol", "iscsi");
        if (!ontap_detail::IsIgroupProtocol(protocol))
            igroup.Fail("protocol", "ONTAP refuses the igroup protocol " + Quoted(protocol) +
                                        ": expected iscsi, fcp or mixed");
        const std::string osType = igroup.Text("osType", "linux");
        if (!sim::IsIgroupOsType(osType))
            igroup.Fail("osType", "ONTAP refuses the igroup OS type " + Quoted(osType) +
                                      ": not one of its initiator-group OS types (linux, "
                                      "windows, vmware, ...)");
        const std::vector<std::string> initiators = igroup.Texts("initiators");
        if (const sim::Igroup *other = ontap_detail::GroupOfAnotherOsType(m_build.CurrentVserver(),
                                                                          name, initiators, osType))
            igroup.Fail("initiators", "ONTAP refuses the igroup: an initiator of it belongs to "
                                      "igroup " +
                                          Quoted(other->name) + " of OS type " +
                                          Quoted(other->osType));
        m_build.Igroup(name, protocol, osType, initiators);
    }

    // Maps the LUN just read to a declared group, as the array would map it: once per group,
    // reaching each initiator through one group only, at an id no other LUN has for it.
    void AddMap(const Node &map, const std::string &igroup, int lunId) {
        const sim::Igroup &group = DeclaredGroup(igroup);
        const sim::Lun &lun = m_build.CurrentLun();
        if (ontap_detail::MappingTo(lun, group.name))
            map.Fail("igroup", "the LUN is mapped to igroup " + Quoted(igroup) + " already");
        const ontap_detail::MapDecision decision = ontap_detail::DecideMapping(
            m_build.CurrentVserver(), lun, group.name, group.initiators, lunId);
        if (decision.error == MO_ERR_NAME_IN_USE)
            map.Fail("igroup", "ONTAP refuses the mapping: the LUN reaches an initiator of "
                               "igroup " +
                                   Quoted(igroup) + " through another igroup already");
        if (decision.error != 0)
            map.Fail("lunId", "ONTAP refuses the mapping: an initiator of igroup " +
                                  Quoted(igroup) + " sees another LUN at id " +
                                  std::to_string(lunId) + " already");
        m_build.Map(group.name, lunId);
    }

    // Interfaces, log-ins, initiator groups and volumes of a vserver or a filer's own unit.
    void AddUnit(const Node &unit) {
        for (const Node &lif : unit.Objects("lifs")) {
            lif.OnlyKeys({"name", "address", "role", "node"});
            const std::string node = lif.Text("node");
            m_nodes.Require(lif, "node", node);
            const std::string name = lif.RequiredText("name");
            const std::string address = lif.RequiredText("address");
            m_build.Lif(name, address, RoleOf(lif), node);
            m_fileServers.Note(name);
            m_fileServers.Note(address);
        }
        for (const std::string &initiator : unit.Texts("loggedIn"))
            m_build.LoggedIn(initiator);
        UnitNames names;
        for (const Node &igroup : unit.Objects("igroups")) {
            igroup.OnlyKeys({"name", "protocol", "osType", "initiators"});
            const std::string name = igroup.RequiredText("name");
            names.igroups.Add(igroup, "name", name);
            AddIgroup(igroup, name);
        }
        for (const Node &volume : unit.Objects("volumes"))
            AddVolume(volume, names);
    }

    void AddArray(const Node &array) {
        array.OnlyKeys({"cluster", "filer", "addresses", "aliases", "login", "password", "version",
                        "unreachable", "register", "nodes", "aggregates", "vservers", "lifs",
                        "loggedIn", "igroups", "volumes"});
        const bool cluster = array.Has("cluster");
        if (cluster == array.Has("filer"))
            array.Fail(cluster ? "filer" : "cluster", "give exactly one of cluster and filer");
        if (cluster) {
            m_build.Cluster(SystemName(array, "cluster"));
        } else {
            const std::string name = SystemName(array, "filer");
            m_fileServers.Note(name);
            m_build.Filer(name);
        }
        for (const std::string &address : array.Texts("addresses"))
            m_build.Address(address);
        for (const std::string &alias : array.Texts("aliases"))
            m_build.Alias(alias);
        m_sevenMode = !cluster;
        AddLogin(array);
        AddVersion(array, cluster);
        m_nodes = Names("node");
        m_aggregates = Names("aggregate");
        for (const Node &node : array.Objects("nodes")) {
            node.OnlyKeys({"name", "address"});
            const std::string name = node.RequiredText("name");
            m_nodes.Add(node, "name", name);
            m_build.Node(name, node.Text("address"));
        }
        for (const Node &aggregate : array.Objects("aggregates")) {
            aggregate.OnlyKeys({"name", "node", "sizeGiB"});
            const std::string name = aggregate.RequiredText("name");
            m_aggregates.Add(aggregate, "name", name);
            const std::string node = aggregate.Text("node");
            m_nodes.Require(aggregate, "node", node);
            m_build.Aggregate(name, node, GiB(aggregate, "sizeGiB", 1024));
        }
        for (const char *key : {"lifs", "loggedIn", "igroups", "volumes"})
            if (cluster && array.Has(key))
                array.Fail(key, "a cluster's interfaces, log-ins, igroups and volumes belong to "
                                "its vservers");
        if (!cluster && array.Has("vservers"))
            array.Fail("vservers", "a 7-mode filer has no vservers");
        AddUnit(array);
        if (array.Flag("unreachable"))
            m_build.Unreachable();
        Register(array);
        for (const Node &vserver : array.Objects("vservers")) {
            vserver.OnlyKeys({"name", "login", "password", "register", "lifs", "loggedIn",
                              "igroups", "volumes"});
            const std::string name = SystemName(vserver, "name");
            m_fileServers.Note(name);
            m_build.Vserver(name);
            AddLogin(vserver);
            AddUnit(vserver);
            Register(vserver);
        }
    }

    // Follows the pattern of AddArray: Ocum or Dfm opens the server, and the calls after it fill
    // it in. Dataset nodes and members likewise come right after their Dataset, as they pass no
    // dataset id. A dataset node without an id gets 1.
    void AddServer(const Node &server) {
        server.OnlyKeys({"ocum", "dfm", "addresses", "login", "password", "register", "hostNames",
                         "storageServices", "datasets"});
        const bool ocum = server.Has("ocum");
        if (ocum == server.Has("dfm"))
            server.Fail("ocum", "give exactly one of ocum and dfm");
        if (ocum)
            m_build.Ocum(SystemName(server, "ocum"));
        else
            m_build.Dfm(SystemName(server, "dfm"));
        for (const std::string &address : server.Texts("addresses"))
            m_build.Address(address);
        AddLogin(server);
        for (const Node &name : server.Objects("hostNames")) {
            name.OnlyKeys({"fileServer", "name"});
            m_build.HostName(name.RequiredText("fileServer"), name.RequiredText("name"));
        }
        for (const Node &service : server.Objects("storageServices")) {
            service.OnlyKeys({"id", "name"});
            m_build.StorageService(service.RequiredText("id"), service.Text("name"));
        }
        for (const Node &dataset : server.Objects("datasets")) {
            dataset.OnlyKeys({"id", "name", "storageService", "nodes", "members"});
            m_build.Dataset(dataset.RequiredText("id"), dataset.Text("name"),
                            dataset.Text("storageService"));
            for (const Node &node : dataset.Objects("nodes")) {
                node.OnlyKeys({"id", "name"});
                m_build.DatasetNode(static_cast<int>(node.Integer("id", 1, 0, kMaxId)),
                                    node.RequiredText("name"));
            }
            for (const Node &member : dataset.Objects("members")) {
                member.OnlyKeys({"id", "name"});
                m_build.DatasetMember(member.RequiredText("id"), member.RequiredText("name"));
            }
        }
        Register(server);
    }

    void AddMachine(const Node &machine) {
        machine.OnlyKeys({"initiators", "nfsExports", "cifsShares"});
        for (const Node &initiator : machine.Objects("initiators")) {
            initiator.OnlyKeys({"name", "protocol"});
            // ONTAP's name for Fibre Channel is "fcp"; "fc" is taken as well.
            const std::string protocol = initiator.Text("protocol", "iscsi");
            const bool fc = protocol == "fcp" || protocol == "fc";
            if (protocol != "iscsi" && !fc)
                initiator.Fail("protocol", "expected iscsi or fcp");
            sim::AddHostInitiator(sim::TheWorld(), initiator.RequiredText("name"),
                                  fc ? sim::InitiatorProtocol::Fc : sim::InitiatorProtocol::Iscsi);
        }
        for (const Node &use : machine.Objects("nfsExports")) {
            use.OnlyKeys({"server", "path"});
            AddNasSource(use, sim::NasSource::Kind::Nfs, use.RequiredText("path"));
        }
        for (const Node &use : machine.Objects("cifsShares")) {
            use.OnlyKeys({"server", "share"});
            AddNasSource(use, sim::NasSource::Kind::Cifs, use.RequiredText("share"));
        }
    }

    // For a CIFS source, path holds the name of the share and not a path. The source joins the
    // world only after both checks have passed.
    void AddNasSource(const Node &use, sim::NasSource::Kind kind, const std::string &path) {
        sim::NasSource source;
        source.kind = kind;
        source.server = use.RequiredText("server");
        // Comes before RequireHeld so that an undeclared server is reported as unknown, and not as
        // a server without a fitting volume.
        m_fileServers.Require(use, "server", source.server);
        RequireHeld(use, kind, source.server, path);
        source.path = path;
        sim::TheWorld().machine.nasSources.push_back(source);
    }

    // Refuses an NFS export or CIFS share the machine uses that no volume of its file server
    // holds: an export's path must lie in a volume (its junction, or /vol/<name> on a filer),
    // a share must be one declared under a volume of the file server.
    static void RequireHeld(const Node &use, sim::NasSource::Kind kind, const std::string &server,
                            const std::string &path) {
        const sim::Array *array = nullptr;
        const sim::Vserver *unit = UnitReachedBy(server, array);
        // The unit is tested first because array is set only when a unit was found; swapping the
        // operands would dereference a null pointer for a name that matches nothing.
        if (kind == sim::NasSource::Kind::Nfs && !(unit && InVolume(*array, *unit, path)))
            use.Fail("path", "no volume of " + Quoted(server) + " holds the path " + Quoted(path));
        if (kind == sim::NasSource::Kind::Cifs && !(unit && HoldsShare(*array, *unit, path)))
            use.Fail("share",
                     "no volume of " + Quoted(server) + " holds a share named " + Quoted(path));
    }

    // The vserver or filer the machine reaches by the name: its own name, or the name or
    // address of one of its interfaces.
    static const sim::Vserver *UnitReachedBy(const std::string &server, const sim::Array *&holder) {
        // The first match in the world's order wins. The pointers lead into the world's own lists,
        // so they are for use at once, before anything is added to those lists.
        for (const sim::Array &array : sim::TheWorld().arrays)
            for (const sim::Vserver &unit : array.vservers) {
                bool reached = sim::SameName(unit.name, server);
                for (const sim::Interface &lif : unit.interfaces)
                    reached = reached || sim::SameName(lif.name, server) ||
                              sim::SameName(lif.address, server);
                if (reached) {
                    holder = &array;
                    return &unit;
                }
            }
        return nullptr;
    }

    // Not sim::PathInsideVolume: that one also takes the array's own spellings of a path
    // (/vol/<volume> and /<vserver>/<volume> on a cluster) and never the root junction "/",
    // while a world file names what the machine mounts: on a cluster the namespace's junction
    // paths only (the root's included), on a filer /vol/<volume>.
    static bool InVolume(const sim::Array &array, const sim::Vserver &unit,
                         const std::string &path) {
        for (const sim::Volume &volume : unit.volumes) {
            const std::string top =
                array.mode == sim::Mode::SevenMode ? "/vol/" + volume.name : volume.junctionPath;
            // The character after the prefix must end a path component: with the junction "/vol1",
            // the paths "/vol1" and "/vol1/a" match but "/vol10" does not. The root needs its own
            // case, since in "/a" the character after "/" is already a letter. A cluster volume
            // without a junction has an empty top and is skipped, as it would otherwise match
            // every path.
            if (!top.empty() && path.compare(0, top.size(), top) == 0 &&
                (path.size() == top.size() || path[top.size()] == '/' || top == "/"))
                return true;
        }
        return false;
    }

    static bool HoldsShare(const sim::Array &array, const sim::Vserver &unit,
                           const std::string &name) {
        // The name alone is not enough: the share's path must also lie in a volume of the unit. A
        // share at "/vol1" on a cluster thus does not count when no volume has a junction that
        // covers it.
        for (const sim::CifsShare &share : unit.shares)
            if (sim::SameName(share.name, name) && InVolume(array, unit, share.path))
                return true;
        return false;
    }

    sim::Builder m_build;
    Names m_systems{"array, vserver or server"};
    // Names the machine may reach a file server by: vservers, filers and their interfaces.
    Names m_fileServers{"file server"};
    Names m_nodes{"node"};           // of the array being read
    Names m_aggregates{"aggregate"}; // of the array being read
    bool m_sevenMode = false;        // the array being read is a 7-mode filer
    std::set<long long> m_registerIds;
};

} // namespace

bool LoadWorldText(const std::string &text, const std::string &source, std::string &error) {
    std::string syntax;
    // Goes first because it can say what is wrong and where, while parse only answers yes or no.
    if (!CheckWorldSyntax(text, syntax)) {
        error = source + ": " + syntax;
        return false;
    }
    kdjson::Object document;
    if (!document.parse(text)) {
        error =
            source + ": not a JSON object: a syntax error, a truncated document, or not one {...}";
        return false;
    }
    // Taken after parsing, which does not touch the world, and held until the return, so that
    // other holders of this mutex do not see a half-built world.
    sim::Lock lock(sim::WorldMutex());
    try {
        WorldReader().Read(Node(document, ""));
    } catch (const std::exception &problem) {
        // WorldFileError names the place; the builder's logic_error says what does not fit.
        error = source + ": " + problem.what();
        // What was built before the mistake is not taken back here, so after false the world may
        // hold part of the document.
        return false;
    }
    return true;
}

bool LoadWorldFile(const std::string &path, std::string &error) {
    struct stat info {};
    // A directory needs its own test, since on Linux opening one as a stream can succeed and only
    // reading it fails. When stat itself fails, the open below reports the file as unreadable.
    if (stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode)) {
        error = path + ": is a directory, not a world file";
        return false;
    }
    std::ifstream input(path, std::ios::binary);
    if (!input) {
        error = path + ": cannot be read";
        return false;
    }
    std::ostringstream text;
    text << input.rdbuf();
    return LoadWorldText(text.str(), path, error);
}

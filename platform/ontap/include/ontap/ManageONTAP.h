// ManageONTAP: the array client library's connection to one ONTAP array (a 7-mode filer, a
// cluster or one of its vservers), here over the simulated world of kdsim.
//
// Behaviour where the callers leave it to the library:
// - Aim. The setters aim the object; the connect resolves the aim in the world:
//   * physical filer set: the cluster (or filer) of that name. The vserver is the one named by
//     SetVserver, else the one that the file-server name names (vserver name or an interface's
//     name or address), else none: the cluster's own management interface. The cluster's login
//     and password apply (tunnelling).
//   * no physical filer: the file-server name names a filer or cluster (its name, an alias, an
//     address, a node), whose login applies; with SetVserver naming one of a cluster's vservers
//     the connection is that vserver's, still with the cluster's login. Otherwise the name names
//     a vserver (its name, NDMP or ZAPI host name, an interface's name or address), whose own
//     login applies.
//   Names are compared without regard to case.
// - Refused connects: 2 no or unknown host name, 15 vserver not found, 34 host known but
//   unreachable, 33 a wrong or empty login or password. Error texts name hosts and logins,
//   never passwords.
// - MetroCluster: when the aim cannot be reached (2 or 34) and a partner is set, the partner is
//   tried with the partner's login and password and the same vserver name; IsPartnerActive is
//   then true. Otherwise IsPartnerActive is the reached cluster's report that its partner serves.
// - Flags, filled by a connect: 0x1 cluster mode, 0x2 the cluster's own management interface
//   (no vserver), 0x10 a vserver with infinite volume, 0x100 partner active. CloseConnection
//   keeps them; re-aiming clears them.
// - Re-aiming: a setter that changes the file server, physical filer, vserver, login, password,
//   the partner's name, login, password or state, or the connect type drops an open connection;
//   setting the value it already has changes nothing. SetUniqueIdentifier, SetVolume and SetJobId
//   never drop it.
// - OpenConnection on an open connection answers 1 without asking the array again. Every other
//   operation connects on demand when the object is not connected (never opened, closed or
//   re-aimed), and fails with 34, dropping the connection, when its array became unreachable.
// - Last error: every operation (a method answering 1 or 0) sets it, a failure to its number and
//   text, a success to 0 and an empty text. Setters, accessors and the flag tests leave it.
// - SetPassword's flag says where the password came from (true: straight from a host getter);
//   both are used alike. The connect type (default MONTAP_CONNECT_HTTP) is stored and reported.
// - GetVserverName: the vserver set, else the vserver of the connection.
// - GetAliasList: a 7-mode filer gives one role (0) with its name, aliases, addresses and its
//   interfaces' names and addresses; a vserver gives role 1 (NFS) and role 2 (CIFS), each with the
//   name and address of every interface of that role in interface order (a role without
//   interfaces is left out); a cluster's management interface gives one role (0) with the
//   cluster's name, aliases and addresses. The list is replaced, and left alone on failure.
// - GetVserverList: on a cluster connection every vserver whose name equals the filter (empty:
//   all), on a vserver connection that vserver when it passes the filter; on 7-mode error 14.
//   Each carries its name, NDMP and ZAPI host names (its name when unset), its data interfaces
//   grouped by role in ascending order (1 NFS, 2 CIFS, 3 iSCSI, 4 FCP, each interface's name
//   then address), its aggregates and UUID. The flag and the query type list the same.
// - Counters and faults: every operation is counted in the world's counters under the system it
//   talks to and consults the world's fault rules before anything else; a faulted call fails with
//   the rule's error and changes nothing. A rule's target may be the array, the vserver, the
//   configured file-server name or one of the operation's own targets (volume, path, ...).
// - Threads: each operation takes the world's lock; one object is used by one thread at a time,
//   different objects from different threads.
// - Refusals as ONTAP's (the sections below give each call's): a LUN reaches an initiator
//   through at most one initiator group and a LUN id is unique per initiator; a serial number
//   is not set on a LUN while another mapped LUN of the vserver has it (LunSetSerialNumber;
//   mapping does not look at serials); LUN and initiator-group OS types come from ONTAP's
//   lists (sim/OsTypes.h); a volume is not restored over newer SnapMirror or SnapVault base
//   snapshots (the calls have no force flag); single-file restore takes files and LUNs, not
//   directories; a volume in relationships holds fewer snapshots (sim/SnapshotLimits.h); and
//   in cluster mode no snapshot is taken while a LUN clone of an active LUN of the volume
//   still shares blocks with it.
#pragma once
#include "host/OntapRecords.h"
#include "ontap/OntapErrors.h"
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace ontap_detail {
struct OntapState;
struct Access;
} // namespace ontap_detail

class ManageONTAPDFMBase;

class ManageONTAP {
  public:
    explicit ManageONTAP(std::uint64_t jobId = 0);
    ~ManageONTAP();
    ManageONTAP(const ManageONTAP &) = delete;
    ManageONTAP &operator=(const ManageONTAP &) = delete;

    void SetJobId(std::uint64_t jobId);

    // ---- aim
    void SetConnectType(montapConnectType type);
    void SetFileServerName(const std::string &name);
    void SetPhysicalFiler(const std::string &name);
    void SetVserver(const std::string &name);
    void SetLogin(const std::string &login);
    void SetPassword(const std::string &password, bool fromHost);
    void SetPartnerFileServerName(const std::string &name);
    void SetPartnerLogin(const std::string &login);
    void SetPartnerPassword(const std::string &password);
    void SetPartnerAsActive(bool active);
    void SetUniqueIdentifier(const std::string &id);

    // ---- connection
    int OpenConnection();
    int CloseConnection();
    bool IsConnected() const;
    bool IsCluster() const;
    bool IsClusterInterface() const;
    bool IsInfiniteVolVserver() const;
    bool IsPartnerActive() const;

    // ---- accessors
    std::string GetFileServerName() const;
    std::string GetVserverName() const;
    std::string GetVolume() const;
    void SetVolume(const std::string &volume);
    montapConnectType GetConnectType() const;

    // ---- the last error
    int GetLastError() const;
    int GetLastError(std::string &text) const;
    int GetLastError(MoErrCode_t &error) const;

    // ---- names and vservers
    int GetAliasList(std::vector<MOCModeAlias> &aliases);
    int GetVserverList(std::vector<MOVserverInfo_t> &vservers, const std::string &filter,
                       bool withInterfaces, int queryType);

    // ---- initiators, nodes and system identity (OntapInitiators.cpp, OntapNodes.cpp)
    // - IsInitiatorLoggedIn: loggedIn is whether the initiator has a session (iSCSI) or a
    //   fabric login (FC) on what the connection reaches: its vserver or 7-mode filer, or on
    //   a cluster's management interface any of its vservers. Names compare without regard to
    //   case; FC names also without their ':' separators. The flag says which kind the name
    //   is and is not otherwise consulted.
    // - GetSystemInformation: sSystemName is the name of what the connection reaches: the
    //   vserver, the 7-mode filer or the cluster; sText1 the array's model, sText2 its serial
    //   number, sText3 its ONTAP version ("<major>.<minor>.<micro>"), sText4 "7-mode" or
    //   "cluster-mode", sText5 its UUID; the other fields stay empty.
    // - GetAggrInfo: the aggregates of the cluster (or 7-mode filer) whose name equals name
    //   (empty: all), each with its sizes, state (15 online, 2 offline) and hosting node in
    //   vNodes. On a vserver connection error 14, as the array refuses aggregate queries
    //   there; a name that matches nothing gives error 16.
    // - GetNodeForIPAddress: the node that currently hosts the interface of that address or
    //   name (data or node management interface) among those the connection sees; error 16
    //   when none, 14 on 7-mode.
    // - GetAliasList (names): the names of every role of the role-list form, flattened in
    //   order without repeats; counted and faulted as that one call.
    int IsInitiatorLoggedIn(const std::string &initiator, bool isIscsi, bool &loggedIn);
    int GetSystemInformation(MOSystemInfo &info);
    int GetAggrInfo(std::vector<MOAggregateInfo> &aggregates, const std::string &name);
    int GetNodeForIPAddress(const std::string &address, std::string &node);
    int GetAliasList(std::vector<std::string> &names);

    // ---- cluster-mode volume list (OntapVolumeList.cpp)
    // GetVolumeListCMODE(volumes, name, junctionPath, volumeType, attributes): the volumes of
    // the vservers the connection sees that pass every non-empty filter: name is a volume
    // name, or, when it begins with '/', a path that names the volume holding it ("/vol/<vol>/
    // ...", "/<vserver>/<vol>/...", a junction path or a path below one); junctionPath the
    // junction path;
    // volumeType "infinitevol" (infinite volumes only), "flexgroup", "rw" or "dp". The
    // attribute names select nothing: every record is filled (name, aggregate, sizes, used
    // percentage, state 1 online, 2 offline, 3 restricted, 7 a data-protection volume that is
    // online, UUID, junction path, vserver, snapshot count and reserve). A list that matches
    // nothing succeeds empty; on 7-mode error 14.
    int GetVolumeListCMODE(std::vector<VolumeInfo_t> &volumes, const std::string &name,
                           const std::string &junctionPath, const std::string &volumeType,
                           const std::vector<std::string> &attributes);

    // ---- addresses (OntapAddresses.cpp)
    // - NormalizeIPv6Address(address): rewrites an IPv6 address in place in its canonical
    //   text form (RFC 5952: lower case, leading zeros dropped, the longest run of zero groups
    //   written "::"); 1 when it did. Anything that is not an IPv6 address (a host name, an
    //   IPv4 address, a bracketed or port-carrying form) stays unchanged and gives 0 (error 13).
    //   Needs no connection and never connects; counted like every call.
    int NormalizeIPv6Address(std::string &address);

    // ---- SCSI targets and LUNs by serial number (OntapLunLookup.cpp)
    // - GetFilerIscsiNodeName: the iSCSI target node name of the vserver or 7-mode filer the
    //   connection reaches; error 14 on a cluster's management interface, 16 when the iSCSI
    //   service has no node name there.
    // - GetFilerFCWorldWidePortNames: the FC target WWPNs of the same, in the form hosts are
    //   told them by the plug-in's identifiers: hexadecimal digits upper-cased, without ':'.
    //   Errors as above (16: no FC target port).
    // - GetLunPathFromSerialNumber: the path of the LUN whose 12-character serial number
    //   equals serial (exactly) among the vservers the connection sees (a cluster's
    //   management interface sees all of them); error 16 when none has it.
    // - GetPartnerHostName: a 7-mode filer's HA partner host name; error 16 without partner,
    //   14 in cluster mode. The second argument is accepted and changes nothing.
    int GetFilerIscsiNodeName(std::string &nodeName);
    int GetFilerFCWorldWidePortNames(std::vector<std::string> &wwpns);
    int GetLunPathFromSerialNumber(const std::string &serial, std::string &lunPath);
    int GetPartnerHostName(std::string &partner, const std::string &reserved);

    // ---- snapshots, volume snapshot settings, LUN moves and clones (OntapSnapshots.cpp,
    //      OntapVolumeSettings.cpp, OntapLunRename.cpp, OntapLunClones.cpp)
    // The volume argument names a volume by its name or "/vol/<volume>[/...]"; in cluster
    // mode also by "/<vserver>/<volume>[/...]" or by a path at or below its junction path
    // (the longest junction wins). A volume it does not name is error 42.
    // - CreateOntapSnap(volume, name): a snapshot of the volume taken at the world's time with
    //   a copy of its contents. Refused with 52 (volume not online), 95 (not a read-write
    //   volume), 35 (clone split in progress, or in cluster mode a LUN clone of an active LUN
    //   of the volume that still shares blocks with it), 13 (empty name, over 255 characters,
    //   or a name the volume has), 9 (the volume holds 255 snapshots before ONTAP 9.4, 1023
    //   from 9.4; up to 9.3 254 on a volume in a SnapMirror relationship and 251 in a SnapVault
    //   one, from 9.4 1019 on a SnapMirror destination: sim/SnapshotLimits.h), 8 (no free space in the volume), 96 (volume
    //   option "nosnap" is "on"). The last error record (GetLastError(MoErrCode_t&)) is the
    //   volume's result.
    // - CreateOntapMultiSnap(volumes, name, records, consistent): the same snapshot on every
    //   listed volume, all at one instant (consistent or not: the world has no writes in
    //   flight), appending one record per listed volume in order, 0 for a volume snapped and
    //   otherwise its refusal as above. A refused volume does not keep the others from being
    //   snapped; the result is 1 only when every listed volume was snapped, else the first
    //   refusal is the last error. An empty list snaps nothing and succeeds. A fault rule
    //   fails the whole call: no record, nothing snapped.
    // - GetSnapShotList(snapshots, volume, createdAfter, prefix): the volume's snapshots taken
    //   after createdAfter (seconds; 0: all) whose names begin with prefix, oldest first, with
    //   name, size, version GUID and SnapMirror label.
    // - GetSnapshotReservedSpaceList(volume, reserves): one entry, the snapshot reserve in
    //   bytes (the volume's reserve percentage of its size).
    // - TurnOffSnapSchedule(volume); SetSnapShotAutoDeleteOption(volume, option, value), for
    //   example ("state", "off").
    // - IsFlexGroupVolume(volume): 1 for a FlexGroup volume; 0 for a FlexVol (last error 0),
    //   a volume that does not exist (42) or a 7-mode array (14).
    // - IsSnapCloneDependencyOn(volume, on): the volume's snapshot-clone-dependency option.
    // - AreSnapsBusyForLUNs(volume, busy): whether a LUN clone keeps one of its snapshots busy.
    // - LunRename(from, to): moves a LUN within its volume (13 to another volume or onto a
    //   LUN that exists; 16 no LUN at from; 95 read-only volume). Snapshots busy for a LUN
    //   clone follow the clone's new path.
    // - CloneLunFromSnap(volume, snapName, lunPath, clonePath, existed): a LUN clone at
    //   clonePath (in the same volume) of the LUN lunPath as the snapshot holds it, or of the
    //   active LUN when snapName is empty; the snapshot becomes busy for the clone. The clone
    //   has a new serial number and no mappings. existed: a LUN was already at clonePath
    //   (nothing is made, 1). 16 no such snapshot or LUN, 52 volume not online. In cluster mode
    //   a clone of the active LUN shares blocks with it for sim::kActiveLunCloneSplitMs of the
    //   world's clock; until then CreateOntapSnap refuses the volume (35).
    int CreateOntapSnap(const std::string &volume, const std::string &name);
    int CreateOntapMultiSnap(const std::vector<std::string> &volumes, const std::string &name,
                             std::vector<MoErrCode_t> &records, bool consistent);
    int GetSnapShotList(std::vector<SnapShotInfo_t> &snapshots, const std::string &volume,
                        std::int64_t createdAfter, const std::string &prefix);
    int GetSnapshotReservedSpaceList(const std::string &volume,
                                     std::vector<SnapShotReserveSpaceInfo_t> &reserves);
    int TurnOffSnapSchedule(const std::string &volume);
    int SetSnapShotAutoDeleteOption(const std::string &volume, const std::string &option,
                                    const std::string &value);
    int IsFlexGroupVolume(const std::string &volume);
    int IsSnapCloneDependencyOn(const std::string &volume, bool &dependencyOn);
    int AreSnapsBusyForLUNs(const std::string &volume, bool &busy);
    int LunRename(const std::string &from, const std::string &to);
    int CloneLunFromSnap(const std::string &volume, const std::string &snapName,
                         const std::string &lunPath, const std::string &clonePath, bool &existed);

    // ---- version, NFS exports, CIFS shares, volume list and volume options (OntapVersion.cpp,
    //      OntapExports.cpp, OntapShares.cpp, OntapVolumeListNative.cpp, OntapVolumeOptions.cpp)
    // Volume and path arguments name a volume by its name or "/vol/<volume>[/...]"; in cluster
    // mode also by "/<vserver>/<volume>[/...]" or by a path at or below its junction path (the
    // longest junction wins).
    // - GetFileServerVersion(major, minor, micro, flag): the ONTAP version of the array (of the
    //   management server on a server object's connection); the flag changes nothing.
    // - ListNfsExportRules(exportPath, persistent, rules): 7-mode only (14 otherwise): the rule
    //   of the export entry whose path is exportPath exactly (16 when there is none); the flag
    //   changes nothing.
    // - ListNfsExportRulesCMode(rules, exportPath, policyName): cluster mode only (14
    //   otherwise): the rules of policyName, or when it is empty of the export policy of the
    //   qtree the path names (when the qtree has one) or else of the volume; the vserver's
    //   "default" policy has no rules until the world gives it some. 16 when the path lies on
    //   no volume or the policy does not exist.
    // - GetActualStoragePathForNfsExport(exportPath, storagePath): "/vol/<volume>" and the part
    //   of the path inside the volume; on 7-mode the export entry's actual path (its own path
    //   when it has none). 16 when there is no such export.
    // - GetNameAndVolume(unc, fileServer, volume, shareName, sharePath): the share that the UNC
    //   path "\\<server>\<share>[\dir...]" names (the server part may carry the prefix
    //   "UNC-NT_", and one leading backslash does for two): the vserver's (or filer's) name,
    //   the share's volume, its name and its path as the array keeps it (cluster mode: in the
    //   namespace, "/<junction>[/...]"; 7-mode "/vol/<volume>[/...]") followed by the
    //   directory below the share. 16 no such server or share, 13 not a UNC path.
    // - GetShareACL(acls, shareName, unc): the ACL of the share of that name, or when it is
    //   empty of the share the UNC path names (access right and user or group).
    // - GetCIFSSharesList1(shares, volume, path, shareName, unc): the shares that pass every
    //   non-empty filter: on that volume, at or below that path, of that name, named by that
    //   UNC path; each with its UNC path "\\<server>\<share>" and its properties.
    // - GetVolumeList(volumes, volume, attributes): every volume the connection sees (volume
    //   empty) or the one volume named (42 when none); records as GetVolumeListCMODE's.
    // - GetVolumeOption(volume, option, value): 16 when the volume does not have the option;
    //   SetVolumeOption(volume, option, value) sets it.
    int GetFileServerVersion(int &major, int &minor, int &micro, bool flag);
    int ListNfsExportRules(const std::string &exportPath, bool persistent,
                           std::vector<NFSSecurityRuleInfo_t> &rules);
    int ListNfsExportRulesCMode(std::vector<NFSExportRuleInfo_t> &rules,
                                const std::string &exportPath, const std::string &policyName);
    int GetActualStoragePathForNfsExport(const std::string &exportPath, std::string &storagePath);
    int GetNameAndVolume(const std::string &unc, std::string &fileServer, std::string &volume,
                         std::string &shareName, std::string &sharePath);
    int GetShareACL(std::vector<CIFSShareACL_t> &acls, const std::string &shareName,
                    const std::string &unc);
    int GetCIFSSharesList1(std::vector<CIFSShareInfo_t> &shares, const std::string &volume,
                           const std::string &path, const std::string &shareName,
                           const std::string &unc);
    int GetVolumeList(std::vector<VolumeInfo_t> &volumes, const std::string &volume,
                      const std::vector<std::string> &attributes);
    int GetVolumeOption(const std::string &volume, const std::string &option, std::string &value);
    int SetVolumeOption(const std::string &volume, const std::string &option,
                        const std::string &value);

    // ==== volume clones, LUN clones, initiator groups and mappings, exports and shares made
    //      for mounts, clone splits (mount and unmount)
    // (OntapVolumeClones.cpp, OntapVolumeRemoval.cpp, OntapMountLuns.cpp, OntapLunMappings.cpp,
    //  OntapMountExports.cpp, OntapCloneSplits.cpp, OntapMountShares.cpp)
    // Volume and path arguments name a volume as in the sections above (a name, "/vol/<vol>
    // [/...]", cluster mode also "/<vserver>/<vol>[/...]" or a junction path); a LUN path
    // ("/vol/<vol>/lun") therefore names its volume too. A volume named by nothing is 42.
    // Every create is whole or nothing: a failed call leaves the world as it was.
    // A native-path export is removed by the native path the mount recorded, whatever path it
    // was exported under (the two-text DeleteNfsExport below resolves it), on both modes.
    // - GetSnapList: see the snapshot deletion section.
    // - CloneVolume(volume, existed, snapName, cloneName): a FlexClone named cloneName of the
    //   volume as the snapshot holds it, in the parent's vserver and aggregate. When a volume
    //   named cloneName exists there already, existed is true and nothing is made (1). The
    //   clone carries a copy of that snapshot (same name and creation time, not busy) and the
    //   files and LUNs the snapshot held, at their paths in the clone ("/vol/<clone>/..."),
    //   online, unmapped, with new serial numbers and UUIDs; the qtrees keep their export
    //   policies, the volume has "default". Cluster mode: the clone is mounted at junction
    //   "/" + cloneName. The parent's snapshot is busy for the clone (owner kind VolumeClone).
    //   Refused: 16 no such snapshot, 52 parent not online, 44 a FlexGroup parent, 96 an
    //   infinite volume, 13 a name that is empty, over 203 characters or not [A-Za-z0-9_], 8
    //   when the aggregate has no room for the parent's used size.
    // - VolumeMountUnmountOp(volume, mount): mount sets the junction "/" + name when the
    //   volume has none (a volume already mounted stays where it is); unmount clears it. 14 on
    //   7-mode.
    // - GetRootVolName(name): the vserver's root volume (empty when unset); 14 on 7-mode or a
    //   cluster's management interface.
    // - GetLSSnapMirrorList(list, vserver): the load-sharing relationships whose source is a
    //   volume of that vserver (empty: the connection's) with sSrcFiler the source vserver,
    //   sSrcVolume, sDstFiler, sDstVolume, the id and the state. 14 on 7-mode.
    // - LSSnapMirrorUpdate(relationship): starts an update of the load-sharing relationship
    //   with that id (or source and destination volume); 16 when there is none. The mirror's
    //   content is not modelled: the call is counted and recorded only.
    // - GetVserverAndVolName(volumePath, vserver, volume): the vserver and name of the volume
    //   the path names; 42 when none.
    // - IsInfiniteVolume(path, volumes): true (1) when the path names an infinite volume, with
    //   its record (junction path) in volumes; 0 otherwise (last error 0, or 42 no volume).
    // - GetQTreeListCMODE(qtrees, volume): the volume's qtrees, sName the name and sAttr3 its
    //   export policy. 14 on 7-mode.
    // - TakeVolOffline(volume): the volume goes offline; already offline succeeds (1); 42 no
    //   volume; 35 while a clone split runs. Offline keeps junction, exports and shares.
    // - DestroyVolume(volume, parent): removes an offline volume with everything on it (LUNs
    //   and their mappings, its 7-mode export entries and the CIFS shares on it) and releases
    //   the parent snapshot it was cloned from. The second argument is not consulted. Refused:
    //   42 no volume, 13 the volume is online, 11 a clone or LUN clone still holds one of its
    //   snapshots. A cluster export policy is never removed with a volume.
    // - GetLunsInfo: see the reporting section.
    // - UncloneLunFromSnap: see the LUN provisioning section.
    // - CloneLunFromSnap2(volume, snapName, lunPath, clonePath, createTime, existed, flag): as
    //   CloneLunFromSnap, from the snapshot of that name of volume (the volume clone, which
    //   carries its parent's snapshot); a createTime other than 0 must equal the snapshot's
    //   (else 16). flag is not consulted.
    // - CloneLunFromAFileUsingSnap(volume, snapName, path, clonePath, existed): a LUN clone at
    //   clonePath of what the snapshot holds at path: a LUN of that path, else a file of the
    //   volume at that path ("/vol/<volume>/<file>"), whose contents the new LUN holds. The
    //   snapshot is busy for the clone as for CloneLunFromSnap, whose refusals it shares; 16
    //   when the snapshot holds neither. existed: a LUN was already at clonePath (1).
    // - LunSetSerialNumber(lunPath, serial): sets the LUN's serial (13 unless 12 printable
    //   characters; 16 no LUN; 17 another mapped LUN of the vserver has that serial, also one
    //   that sim::ClaimNextSerial let take it at that moment). GetLunSerialNumber(lunPath,
    //   serial): reads it (16 no LUN).
    // - AssignLunToInitiator(groups, lunPath): for each record in order: a group of that name
    //   is used when it exists (initiators missing from it are added), otherwise it is made
    //   with the record's initiators, OS type and protocol (iSCSI or FC by bIsIscsi); a record
    //   whose OS type is "USERCREATED" needs its group to exist (16). Error 39 in iError (and
    //   sErrorMsg) when the existing group's OS type differs from the record's, or an
    //   initiator already belongs to another group of another OS type; such a record changes
    //   nothing. Error 13 when a group to make has an OS type off the initiator-
    //   group list (sim/OsTypes.h); 17 when the LUN is already mapped to one of the group's
    //   initiators (after the record's are added) through another group. Initiators the record
    //   adds to an existing group are checked against every LUN mapped to that group: 17 when
    //   an added initiator already sees one of them through another group, 13 when it sees
    //   another LUN at one of their ids; such a record changes nothing. Otherwise the LUN is
    //   mapped to the group (a mapping it has already is kept) with the lowest LUN id that none
    //   of the group's initiators sees through any group, given in iLunId. The call succeeds (1)
    //   once the LUN is found, whatever the records' outcomes: each record tells its own.
    // - AssignLunToInitiator(group, initiators, lunPath, osType, isIscsi, lunId): see LUN
    //   provisioning.
    // - GetIgroupInfo(name, withInitiators, groups): the groups (all for an empty name), with
    //   sAttr1 the name, sAttr2 the protocol, sOsType and vInitiators.
    // - UnAssignLunFromAllInitiators(lunPath): removes every mapping of the LUN; a LUN without
    //   mappings succeeds (1). 16 when there is no such LUN. Groups stay.
    // - CreateNfsExportCMode(exportPath, volume, policy, qtree, rules): cluster mode only (14).
    //   Makes the export policy with the rules (indexes as given; an existing policy of that
    //   name gets the rules instead) and assigns it to the volume and, with qtree set, to the
    //   qtree named by the path's component after the volume ("/<clone>/<qtree>"; 16 when the
    //   volume has no such qtree). 13 for an empty policy name.
    // - CreateNfsExport(exportPath, rules): the export entry of the path with the first rule's
    //   hosts (an existing entry of the path is replaced); 13 without a rule. 7-mode: the path
    //   must lie on a volume ("/vol/<vol>[/...]", 42 otherwise). Cluster mode (the export of
    //   a native path, "/<volume>" or a junction path): any path that names a volume of the
    //   vserver (42 otherwise); the entry belongs to that volume and goes when it is destroyed.
    //   ModifyNfsExport(exportPath, rules): 7-mode only (14): replaces the rules of an existing
    //   entry (16 none).
    // - DeleteNfsExport(exportPath): removes the 7-mode entry of that exact path; 16 when there
    //   is none, 14 in cluster mode.
    // - DeleteNfsExport(nativePath, second): removes the export of a native path, both modes.
    //   The native path names its volume (42 when none); the entry removed is the one of that
    //   exact path, else in cluster mode the entry "/<volume>" of the volume it names (the path
    //   a native mount exports "/<vserver>/<volume>[/dir]" under). So the native path the mount
    //   recorded always reaches the export it made. 16 when there is no such entry. The second
    //   text is not consulted.
    // - ModifyShareCMODE(properties, vscanProfile, shareName, unc): cluster mode only (14): the
    //   share of that name (names compare without regard to case, among the vservers the
    //   connection sees; the UNC text is not consulted) gets the properties (when the list is
    //   not empty, replacing its own) and the virus-scan profile (when not empty). 16 no such
    //   share.
    // - ModifyShare(browsable, shareName, unc): the share (found as above, both modes) gains or
    //   loses the property "browsable". 16 no such share.
    //   Shares are never made or removed by a mount: they go with the volume they lie on
    //   (DestroyVolume), and property changes on a share that stays remain.
    // - DeleteNfsExportCMODE(policy): deletes the export policy; 16 when there is none, 13
    //   while a volume or qtree uses it, 13 for "default".
    // - LunCloneSplit(lunPath, flag, wait): the LUN clone no longer depends on its snapshot
    //   (its clone parent and backing snapshot are cleared and the snapshot released at once:
    //   splits are not modelled as running in the background). 16 no LUN, 13 not a clone. The
    //   two flags are not consulted.
    // - VolumeCloneSplit(volume, wait): the volume clone no longer depends on its parent (the
    //   parent snapshot is released at once). 42 no volume, 13 not a clone, 11 while a LUN
    //   clone still holds one of the clone's snapshots, 35 while a split is marked as running
    //   (Volume::cloneSplitting). The flag is not consulted.
    int CloneVolume(const std::string &volume, bool &existed, const std::string &snapName,
                    const std::string &cloneName);
    int VolumeMountUnmountOp(const std::string &volume, bool mount);
    int GetRootVolName(std::string &name);
    int GetLSSnapMirrorList(std::vector<SVSMRelationshipInfo> &relationships,
                            const std::string &vserver);
    int LSSnapMirrorUpdate(const SVSMRelationshipInfo &relationship);
    int GetVserverAndVolName(const std::string &volumePath, std::string &vserver,
                             std::string &volume);
    int IsInfiniteVolume(const std::string &path, std::vector<VolumeInfo_t> &volumes);
    int GetQTreeListCMODE(std::vector<QtreeInfo> &qtrees, const std::string &volume);
    int TakeVolOffline(const std::string &volume);
    int DestroyVolume(const std::string &volume, const std::string &parent);
    int CloneLunFromSnap2(const std::string &volume, const std::string &snapName,
                          const std::string &lunPath, const std::string &clonePath,
                          std::int64_t createTime, bool &existed, bool flag);
    int CloneLunFromAFileUsingSnap(const std::string &volume, const std::string &snapName,
                                   const std::string &path, const std::string &clonePath,
                                   bool &existed);
    int LunSetSerialNumber(const std::string &lunPath, const std::string &serial);
    int GetLunSerialNumber(const std::string &lunPath, std::string &serial);
    int AssignLunToInitiator(std::vector<LunIgroupAssign_t> &groups, const std::string &lunPath);
    int GetIgroupInfo(const std::string &name, bool withInitiators,
                      std::vector<IgroupInfo_t> &groups);
    int UnAssignLunFromAllInitiators(const std::string &lunPath);
    int CreateNfsExportCMode(const std::string &exportPath, const std::string &volume,
                             const std::string &policy, bool qtree,
                             const std::vector<NFSExportRuleInfo_t> &rules);
    int CreateNfsExport(const std::string &exportPath,
                        const std::vector<NFSSecurityRuleInfo_t> &rules);
    int ModifyNfsExport(const std::string &exportPath,
                        const std::vector<NFSSecurityRuleInfo_t> &rules);
    int DeleteNfsExport(const std::string &exportPath);
    int DeleteNfsExport(const std::string &nativePath, const std::string &second);
    int DeleteNfsExportCMODE(const std::string &policy);
    int ModifyShareCMODE(const std::vector<std::string> &properties,
                         const std::string &vscanProfile, const std::string &shareName,
                         const std::string &unc);
    int ModifyShare(bool browsable, const std::string &shareName, const std::string &unc);
    int LunCloneSplit(const std::string &lunPath, bool flag, bool wait);
    int VolumeCloneSplit(const std::string &volume, bool wait);
    // ---- what only the unmount and the mapped test need (OntapUnmountExports.cpp,
    //      OntapUnmountLuns.cpp)
    // - ModifyVolumeCMODE(volume, reserved1, reserved2, exportPolicy): the volume now uses
    //   that export policy ("default" or a policy of its vserver; 16 otherwise). Cluster mode
    //   only (14); the two reserved texts must be empty (13).
    // - ModifyQtree(volume, qtree, reserved1, reserved2, exportPolicy, reserved3): the same for
    //   one qtree of the volume (16 no such qtree or policy).
    // - GetVolumeExportPolicy(volume, policy): the export policy the volume uses (cluster mode;
    //   14 on 7-mode, 42 no volume).
    // - GetVolumeCloneParent(volume, parentVolume, parentSnapshot): the volume and snapshot a
    //   volume clone was made from; both empty for a volume that is not a clone or was split.
    //   42 no volume.
    // - DeleteNfsExport(nativePath, second): see above.
    // - UnAssignLunFromInitiator: see LUN provisioning.
    // - UncloneLunFromAFileUsingSnap(volume, snapName, lunPath, kind): removes the LUN as
    //   UncloneLunFromSnap does, with its refusals, as a call of its own name (counted, logged
    //   and matched by fault rules as UncloneLunFromAFileUsingSnap); kind is not consulted.
    // - GetLunsForSnapShot(snapName, volume, found, lunPaths): the paths (as the volume had
    //   them) of the LUNs the snapshot holds; found false and 16 when the volume has no such
    //   snapshot, 42 no volume.
    // - IsLunAssignedToInitiator(lunPath, initiators, assigned, groups): groups names every
    //   group the LUN is mapped to; assigned is true when one of them holds one of the
    //   initiators (compared without regard to case). 16 no such LUN.
    int ModifyVolumeCMODE(const std::string &volume, const std::string &reserved1,
                          const std::string &reserved2, const std::string &exportPolicy);
    int ModifyQtree(const std::string &volume, const std::string &qtree,
                    const std::string &reserved1, const std::string &reserved2,
                    const std::string &exportPolicy, const std::string &reserved3);
    int GetVolumeExportPolicy(const std::string &volume, std::string &policy);
    int GetVolumeCloneParent(const std::string &volume, std::string &parentVolume,
                             std::string &parentSnapshot);
    int UncloneLunFromAFileUsingSnap(const std::string &volume, const std::string &snapName,
                                     const std::string &lunPath, const std::string &kind);
    int GetLunsForSnapShot(const std::string &snapName, const std::string &volume, bool &found,
                           std::vector<std::string> &lunPaths);
    int IsLunAssignedToInitiator(const std::string &lunPath,
                                 const std::vector<std::string> &initiators, bool &assigned,
                                 std::vector<std::string> &groups);

    // 7-mode SnapVault secondaries made writable (OntapSnapVaultSecondary.cpp); cluster-mode
    // arrays answer 14, a volume named by nothing 42.
    // - GetSecondarySnapVaultRelations(relations, volume): the vault relationships whose
    //   destination is that volume of the connected filer, in the world's order: sAttr1 the
    //   source path, sDstPath the destination path, both "<filer>:/vol/<volume>[/<qtree>]".
    // - DeleteSecondarySnapVaultRelation(relation): removes the vault relationship with that
    //   destination path (sDstPath) on the connected filer; 16 when there is none.
    // - InPlaceVolumeRestoreFromSnap2(volume, snapName, flag, createTime, snapVault): the
    //   volume's files and LUNs become those of the snapshot and the volume becomes writable.
    //   16 for a snapshot the volume lacks, 13 when createTime is not 0 and differs from the
    //   snapshot's, 13 while a vault relationship still has the volume as its destination.
    //   The flags change nothing.
    bool GetSecondarySnapVaultRelations(std::vector<SnapVaultInfo> &relations,
                                        const std::string &volume);
    int DeleteSecondarySnapVaultRelation(const SnapVaultInfo &relation);
    int InPlaceVolumeRestoreFromSnap2(const std::string &volume, const std::string &snapName,
                                      bool flag, std::int64_t createTime, bool snapVault);

    // ==== snapshot deletion (delete and reconcile)
    // (OntapSnapshotDelete.cpp) Volume arguments name a volume as for the snapshot operations
    // above (42 when they name none).
    // - DeleteOntapSnap(volume, snapName, busy): deletes the volume's snapshot of that name.
    //   Refused, nothing changed: 52 volume not online, 16 no snapshot of that name, 11 the
    //   snapshot is busy: a LUN clone, a volume clone or a relationship keeps it (owners), or
    //   it is the base snapshot of a SnapMirror or SnapVault relationship at either end of
    //   which the volume is. busy is true exactly on 11.
    // - IsSnapshotSnapVaultBaseSnap(volume, snapName, isBase): whether the snapshot is the base
    //   snapshot of a SnapVault relationship (type 1) at either end of which the volume is, or
    //   a SnapVault owner keeps it. 1 when answered (the last error is then 0, also when it is
    //   a base); 16 no such snapshot.
    // - UncloneLunFromSnap: see LUN provisioning below (one operation removes LUN clones and
    //   LUNs).
    // - GetSnapList(snapshots): every snapshot of the volume that SetVolume selected, oldest
    //   first, with its name and creation time; 13 when no volume is selected.
    int DeleteOntapSnap(const std::string &volume, const std::string &snapName, bool &busy);
    int IsSnapshotSnapVaultBaseSnap(const std::string &volume, const std::string &snapName,
                                    bool &isBase);
    int GetSnapList(std::vector<SnapInfo_t> &snapshots);

    // ==== volume and LUN reverts, single-file restores, relationship baselines (revert)
    // Reverts and restores (OntapRevert.cpp) name a volume, file or LUN as the other volume
    // operations do (sim/Restores.h states what the data does).
    // - GetSnapList: see snapshot deletion above.
    // - InPlaceVolumeRestoreFromSnap(volume, snapName, allowRootVolume): the volume's files and
    //   LUNs become the snapshot's and every later snapshot of the volume is deleted. Refused
    //   with 16 (no such snapshot), 11 (a later snapshot is busy for a clone or is the base of
    //   a SnapMirror or SnapVault relationship that is not broken off), 52 (volume not
    //   online), 95 (not a read-write volume), 13 (a root volume without allowRootVolume).
    // - InPlaceFileRestoreFromSnap(path, snapName, waitForSplit, reserved): the file or LUN at
    //   path becomes the snapshot's version; a LUN goes offline. Refused, nothing changed: 16
    //   when the snapshot does not exist or holds no file or LUN there, 13 when it holds a
    //   directory there (files or LUNs below path), 52, 95 as above. The flag and the last text
    //   change nothing (the restore is done when the call returns).
    // - GetLunSerialNumber: see the mount section.
    // - MarkLunOnline(path, wasOnline): brings the LUN online; wasOnline says it already was.
    int InPlaceVolumeRestoreFromSnap(const std::string &volume, const std::string &snapName,
                                     bool allowRootVolume);
    int InPlaceFileRestoreFromSnap(const std::string &path, const std::string &snapName,
                                   bool waitForSplit, const std::string &reserved);
    int MarkLunOnline(const std::string &path, bool &wasOnline);

    // Relationship baselines on 7-mode filers (OntapBaseline.cpp; sim/Baselines.h). Paths are
    // "/vol/<volume>[/<qtree>]"; every one is error 14 on a cluster-mode connection.
    // - GetVaultMirrorRelationsInfo(relationships, volume): the SnapVault and SnapMirror
    //   relationships whose source is that volume of the filer, with source and destination
    //   filers, paths and volumes, type, base snapshot, mirror state, status and id; the
    //   bookkeeping fields stay empty and iFlags 0. A volume without relationships gives an
    //   empty list; 42 for a volume the filer does not have. With volume empty: every
    //   relationship (of any type) with an end on the filer.
    // - SVSecondarySnapTransfer(dstPath, snapName), on the SnapVault secondary: transfers the
    //   source's snapshot, which becomes the relationship's base. 16 no vault relationship to
    //   that path on this filer, or no such snapshot on the source; 103 a transfer runs.
    // - SMBreakRelationship(dstFiler, dstPath): the mirror becomes "broken-off" (16 no mirror
    //   to that destination, 13 already broken).
    // - SMResyncRelationship(dstFiler, dstPath, srcFiler, srcPath): re-establishes a broken
    //   mirror from its source on their newest common snapshot. 16 no such mirror, 13 the
    //   source differs or the mirror is not broken, and 16 when they have no common snapshot.
    int GetVaultMirrorRelationsInfo(std::vector<SVSMRelationshipInfo> &relationships,
                                    const std::string &volume);
    int SVSecondarySnapTransfer(const std::string &dstPath, const std::string &snapName);
    int SMBreakRelationship(const std::string &dstFiler, const std::string &dstPath);
    int SMResyncRelationship(const std::string &dstFiler, const std::string &dstPath,
                             const std::string &srcFiler, const std::string &srcPath);

    // ==== SnapMirror and SnapVault relationships and transfers (replication)
    // (OntapRelationshipList.cpp, OntapRelationshipSnapshots.cpp, OntapTransferStart.cpp,
    //  OntapTransferProgress.cpp)
    // Relationship paths are "<system>:<volume>" in both modes (the system is the vserver or
    // the 7-mode filer; compared without regard to case). Records carry the source and
    // destination system, path and volume, type, mirror state, status ("idle", "queued",
    // "transferring"), base snapshot, id and the SVM-DR constituent flag.
    // - GetSnapMirrorDestinationCMode(list, sourcePath, type): the relationships of that type
    //   whose source is sourcePath ("<system>:<volume>", or a path that names the volume as
    //   in the volume operations) and lies among the systems the connection sees; the list is
    //   replaced (empty when none).
    // - GetSecondaryRelationsList(list, unused, dstSystem, dstVolume, id): the relationships
    //   whose destination the connection sees, by id when id is not empty, else by
    //   destination system and volume.
    // - GetVserverAndVolName: see the mount section.
    // - GetSnapShotListCMODE(list, volume, createdAfter, name, versionGuid): the volume's
    //   snapshots taken after createdAfter (seconds, 0: all) that have that name and that
    //   version GUID (each filter only when not empty), oldest first. The volume is named as in
    //   the volume operations, or in either mode by "/<system>/<volume>".
    // - ModifySnapshot(name, record): sets the snapmirror label of the record on the snapshot
    //   of that name on every volume the connection sees that holds one; 16 when none does.
    // - StartSVSMUpdate(operationId, target, snapshot): starts a transfer on the relationship
    //   whose destination path is target, of the snapshot named (empty: the newest the
    //   relationship sends); for target "<system>:" on every SVM-DR constituent relationship
    //   to that system, answering the first operation id. 103 a transfer runs already, 13 the
    //   relationship is broken off or its policy does not send the snapshot, 16 no such
    //   relationship or snapshot. The transfer stays queued for the relationship's queue time,
    //   then runs for its transfer time on the world's clock.
    // - GetSnapMirrorInfoCMode(progress, target): the relationship record of target with the
    //   running transfer's operation id and snapshot (empty when none runs) and the last
    //   error; 16 when there is no such relationship.
    int GetSnapMirrorDestinationCMode(std::vector<SVSMRelationshipInfo> &relationships,
                                      const std::string &sourcePath, eRelationshipType type);
    int GetSecondaryRelationsList(std::vector<SVSMRelationshipInfo> &relationships,
                                  const std::string &unused, const std::string &dstSystem,
                                  const std::string &dstVolume, const std::string &id);
    int GetSnapShotListCMODE(std::vector<SnapShotInfo_t> &snapshots, const std::string &volume,
                             std::int64_t createdAfter, const std::string &name,
                             const std::string &versionGuid);
    int ModifySnapshot(const std::string &name, const SnapShotInfo_t &record);
    int StartSVSMUpdate(std::string &operationId, const std::string &target,
                        const std::string &snapshot);
    int GetSnapMirrorInfoCMode(_SVSMRelationshipProgressInfo &progress, const std::string &target);

    // ==== reporting: storage pools, volumes and LUNs as reports read them
    // (OntapReport.cpp)
    // - GetInterfaceType: 1 a 7-mode filer, 2 a cluster's management interface, 3 a vserver.
    // - GetLunsInfo(luns, lunPath, volume): the LUN at lunPath (exactly; 16 when none), else
    //   every LUN of the volume named (42 when none), else every LUN the connection sees.
    //   Each with path, size, used bytes, online flag, serial (sText1), OS type (sText2),
    //   comment (sText3), clone parent and backing snapshot.
    // - GetVaultMirrorRelationsInfo: see the relationship baselines above (reports list them
    //   with an empty volume).
    // - GetVaultMirrorRelationsInfoCMODE(relationships): cluster mode only (14 otherwise):
    //   the relationships whose source or destination is a vserver the connection sees;
    //   sSrcPath "<vserver>:<volume>", sDstPath "/<vserver>/<volume>".
    // - VolumeMountUnmountOp: see the mount section.
    int GetInterfaceType(MOInterfaceType &type);
    int GetLunsInfo(std::vector<LunInfo_t> &luns, const std::string &lunPath,
                    const std::string &volume);
    int GetVaultMirrorRelationsInfoCMODE(std::vector<SVSMRelationshipInfo> &relationships);

    // ==== LUN provisioning: create, delete, resize, map and unmap
    // (OntapProvisionLuns.cpp, OntapProvisionVolumes.cpp, OntapProvisionMaps.cpp)
    // Volume arguments name a volume as the snapshot operations above read them; LUN paths are
    // "/vol/<volume>/[<qtree>/]<name>". A LUN's space is its whole size (space-reserved LUNs):
    // the free space of a volume is its size less the sizes of its LUNs, the free space of an
    // aggregate its size less its used bytes and the sizes of the volumes on it.
    // - LunCreate(aggregate, volume, name, size, osType, makeVolume, spaceReserved): a LUN of
    //   size bytes and that OS type (stored as given; 13 unless on the LUN list of
    //   sim/OsTypes.h) at "/vol/<volume>/<name>", online, with a new serial number and no
    //   mappings. When the vserver (or 7-mode filer) has no volume of
    //   that name and makeVolume is set, a read-write volume of that name is first made on the
    //   aggregate, sized for the LUN (its size plus a tenth) and growing by itself (option
    //   "autosize" "on"); the aggregate must be one of the
    //   array's (16 otherwise), and is added to the vserver's aggregates. An existing volume is
    //   used whatever aggregate it lies on. Refused with 13 (empty name or OS type, size 0),
    //   17 (a LUN of that path exists), 42 (no such volume and makeVolume not set), 52 (volume
    //   not online), 95 (not a read-write volume), 8 (no room for the LUN in the volume, or
    //   for the new volume in the aggregate).
    // - GetLunPath(name, volume, path): the path of the volume's LUN whose last path component
    //   equals name (the first in the volume's order); 42 no such volume, 16 no such LUN.
    // - UncloneLunFromSnap(volume, snapName, lunPath): removes the LUN at lunPath from the
    //   volume (a LUN clone or any other LUN; with snapName given it must be a clone, of that
    //   snapshot when a snapshot backs it, 13 otherwise); the snapshot that backed a clone is no
    //   longer busy for it. Refused with 16 (no such LUN), 19 (the LUN is mapped to an initiator
    //   group, as the array refuses to destroy a mapped LUN), 52 (volume not online).
    // - LunResize(aggregate, volume, lunPath, size, force, spaceReserved): the LUN's new size,
    //   larger or smaller. A volume that grows by itself first grows by what the LUN's growth
    //   lacks when its aggregate has the room. Refused with 16 (no such LUN), 13 (size 0), 8
    //   (the growth does not fit in the volume's free space), 52 (volume offline).
    // - GetLunsInfo: see reporting above.
    // - TakeVolOffline: see the mount section.
    // - DestroyVolume: see the mount section.
    // - GetInitiatorsMappedToLUN(lunPath, flag, groups): one record per initiator group the
    //   LUN is mapped to, in mapping order: sIgroupName, vInitiators, sOsType, bIsIscsi (an
    //   iSCSI group), iLunId, and sAttr8 the group's protocol ("iscsi", "fcp" or "mixed").
    //   The list is replaced. 16 no such LUN; the flag changes nothing.
    // - GetIgroupInfo: see the mount section.
    // - AssignLunToInitiator(group, initiators, lunPath, osType, isIscsi, lunId): maps the LUN
    //   to the initiator group of that name on the LUN's vserver, first making the group
    //   (protocol "iscsi" or "fcp" by the flag, that OS type and those initiators) when the
    //   vserver has none of that name. An existing group is used as it stands, whatever
    //   initiators it holds. lunId -1 lets the array choose the lowest id that none of the
    //   group's initiators sees through any group; the id given back is the one the LUN got.
    //   Refused with 16 (no such LUN), 13 (making a group without initiators or OS type, with
    //   an OS type off the initiator-group list, or a name over 96 characters; an id one of
    //   the group's initiators sees for another LUN), 17 (the LUN is already mapped to that
    //   group, or to one of its initiators through another group), 39 (a group to make would
    //   hold an initiator that a group of another OS type already holds).
    // - UnAssignLunFromInitiator(group, lunPath): removes the LUN's mapping to that group;
    //   the group stays. Refused with 16 (no such LUN, no such group, or the LUN not mapped to
    //   it).
    int LunCreate(const std::string &aggregate, const std::string &volume, const std::string &name,
                  std::uint64_t size, std::string osType, bool makeVolume, bool spaceReserved);
    int GetLunPath(const std::string &name, const std::string &volume, std::string &path);
    int UncloneLunFromSnap(const std::string &volume, const std::string &snapName,
                           const std::string &lunPath);
    int LunResize(const std::string &aggregate, const std::string &volume,
                  const std::string &lunPath, std::uint64_t size, bool force, bool spaceReserved);
    int GetInitiatorsMappedToLUN(const std::string &lunPath, bool flag,
                                 std::vector<LunIgroupAssign_t> &groups);
    int AssignLunToInitiator(const std::string &group, const std::vector<std::string> &initiators,
                             const std::string &lunPath, const std::string &osType, bool isIscsi,
                             int &lunId);
    int UnAssignLunFromInitiator(const std::string &group, const std::string &lunPath);

  private:
    friend struct ontap_detail::Access;
    friend class ManageONTAPDFMBase;
    struct ServerSession {};
    // The connection inside a management-server object (not counted as a ManageONTAP).
    ManageONTAP(std::uint64_t jobId, ServerSession);

    std::unique_ptr<ontap_detail::OntapState> m_state;
};

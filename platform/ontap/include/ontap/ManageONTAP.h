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
    //   vserver, the 7-mode filer or the cluster; the other fields stay empty.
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
    //   volume), 35 (clone split in progress), 13 (empty name, over 255 characters, or a name
    //   the volume has), 9 (the volume holds 255 snapshots before ONTAP 9.4, 1023 from 9.4),
    //   8 (no free space in the volume), 96 (volume option "nosnap" is "on"). The last error
    //   record (GetLastError(MoErrCode_t&)) is the volume's result.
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
    //   (nothing is made, 1). 16 no such snapshot or LUN, 52 volume not online.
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
                         const std::string &lunPath, const std::string &clonePath,
                         bool &existed);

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
    //  OntapMountExports.cpp, OntapCloneSplits.cpp)
    // Volume and path arguments name a volume as in the sections above (a name, "/vol/<vol>
    // [/...]", cluster mode also "/<vserver>/<vol>[/...]" or a junction path); a LUN path
    // ("/vol/<vol>/lun") therefore names its volume too. A volume named by nothing is 42.
    // Every create is whole or nothing: a failed call leaves the world as it was.
    // - GetSnapList(snapshots): the snapshots (name, creation time) of the volume set with
    //   SetVolume, oldest first; 42 when it names no volume.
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
    // - GetLunsInfo(luns, lunPath, volume): the LUN at lunPath (16 when none), or with an empty
    //   lunPath every LUN of the volume (42 no volume); sPath, bOnline, sizes, sCloneParent and
    //   sBackingSnapName (empty for a LUN that is not a clone or was split).
    // - UncloneLunFromSnap(volume, snapName, lunPath): destroys the LUN at lunPath (the other
    //   two arguments are not consulted; "" is fine) and releases its backing snapshot. 16 when
    //   there is no such LUN; 13 while it is mapped.
    // - CloneLunFromSnap2(volume, snapName, lunPath, clonePath, createTime, existed, flag): as
    //   CloneLunFromSnap, from the snapshot of that name of volume (the volume clone, which
    //   carries its parent's snapshot); a createTime other than 0 must equal the snapshot's
    //   (else 16). flag is not consulted.
    // - LunSetSerialNumber(lunPath, serial): sets the LUN's serial (13 unless 12 printable
    //   characters; 16 no LUN). GetLunSerialNumber(lunPath, serial): reads it (16 no LUN).
    // - AssignLunToInitiator(groups, lunPath): for each record in order: a group of that name
    //   is used when it exists (initiators missing from it are added), otherwise it is made
    //   with the record's initiators, OS type and protocol (iSCSI or FC by bIsIscsi); a record
    //   whose OS type is "USERCREATED" needs its group to exist (16). Error 39 in iError (and
    //   sErrorMsg) when the existing group's OS type differs from the record's, or an
    //   initiator already belongs to another group of another OS type; such a record changes
    //   nothing. Otherwise the LUN is mapped to the group (a mapping it has already is kept)
    //   with the lowest LUN id the group does not use, given in iLunId. The call succeeds (1)
    //   once the LUN is found, whatever the records' outcomes: each record tells its own.
    // - AssignLunToInitiator(group, initiators, lunPath, osType, isIscsi, lunId): one record
    //   of the list form; a group that exists with another OS type takes the given one when no
    //   other LUN is mapped to it.
    // - GetIgroupInfo(name, withInitiators, groups): the groups (all for an empty name), with
    //   sAttr1 the name, sAttr2 the protocol, sOsType and vInitiators.
    // - UnAssignLunFromAllInitiators(lunPath): removes every mapping of the LUN; a LUN without
    //   mappings succeeds (1). 16 when there is no such LUN. Groups stay.
    // - CreateNfsExportCMode(exportPath, volume, policy, qtree, rules): cluster mode only (14).
    //   Makes the export policy with the rules (indexes as given; an existing policy of that
    //   name gets the rules instead) and assigns it to the volume and, with qtree set, to the
    //   qtree named by the path's component after the volume ("/<clone>/<qtree>"; 16 when the
    //   volume has no such qtree). 13 for an empty policy name.
    // - CreateNfsExport(exportPath, rules): 7-mode only (14): the export entry of the path
    //   with the first rule's hosts (an existing entry of the path is replaced). The path must
    //   lie on a volume ("/vol/<vol>[/...]", 42 otherwise); 13 without a rule.
    //   ModifyNfsExport(exportPath, rules): replaces the rules of an existing entry (16 none).
    // - DeleteNfsExport(exportPath): removes the 7-mode entry of that exact path; 16 when there
    //   is none, 14 in cluster mode.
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
    int GetSnapList(std::vector<SnapInfo_t> &snapshots);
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
    int GetLunsInfo(std::vector<LunInfo_t> &luns, const std::string &lunPath,
                    const std::string &volume);
    int UncloneLunFromSnap(const std::string &volume, const std::string &snapName,
                           const std::string &lunPath);
    int CloneLunFromSnap2(const std::string &volume, const std::string &snapName,
                          const std::string &lunPath, const std::string &clonePath,
                          std::int64_t createTime, bool &existed, bool flag);
    int LunSetSerialNumber(const std::string &lunPath, const std::string &serial);
    int GetLunSerialNumber(const std::string &lunPath, std::string &serial);
    int AssignLunToInitiator(std::vector<LunIgroupAssign_t> &groups, const std::string &lunPath);
    int AssignLunToInitiator(const std::string &group, const std::vector<std::string> &initiators,
                             const std::string &lunPath, const std::string &osType, bool isIscsi,
                             int &lunId);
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
    int DeleteNfsExportCMODE(const std::string &policy);
    int LunCloneSplit(const std::string &lunPath, bool flag, bool wait);
    int VolumeCloneSplit(const std::string &volume, bool wait);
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

    // ==== volume and LUN reverts, single-file restores, relationship baselines (revert)

    // ==== SnapMirror and SnapVault relationships and transfers (replication)

    // ==== reporting: storage pools, volumes and LUNs as reports read them

    // ==== LUN provisioning: create, delete, resize, map and unmap

  private:
    friend struct ontap_detail::Access;
    friend class ManageONTAPDFMBase;
    struct ServerSession {};
    // The connection inside a management-server object (not counted as a ManageONTAP).
    ManageONTAP(std::uint64_t jobId, ServerSession);

    std::unique_ptr<ontap_detail::OntapState> m_state;
};

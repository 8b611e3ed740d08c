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

    // ==== snapshot deletion (delete and reconcile)

    // ==== volume and LUN reverts, single-file restores, relationship baselines (revert)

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
    // - GetVserverAndVolName(path, system, volume): the system and volume a volume path names
    //   (the forms of the volume operations above); 42 when none.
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
    int GetVserverAndVolName(const std::string &path, std::string &system, std::string &volume);
    int GetSnapShotListCMODE(std::vector<SnapShotInfo_t> &snapshots, const std::string &volume,
                             std::int64_t createdAfter, const std::string &name,
                             const std::string &versionGuid);
    int ModifySnapshot(const std::string &name, const SnapShotInfo_t &record);
    int StartSVSMUpdate(std::string &operationId, const std::string &target,
                        const std::string &snapshot);
    int GetSnapMirrorInfoCMode(_SVSMRelationshipProgressInfo &progress, const std::string &target);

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

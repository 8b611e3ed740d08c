// A world described in a JSON file, built with the simulated world's builder. The document is
// one JSON object; "//" line comments may stand where blanks may.
//
//   {
//     "machine": { "initiators": [{ "name": "iqn...", "protocol": "iscsi" (or "fcp") }],
//                  "nfsExports": [{ "server": "svm1", "path": "/vol_nfs" }],
//                  "cifsShares": [{ "server": "svm2", "share": "share1" }] },
//     "arrays": [
//       { "cluster": "cluster1", "addresses": ["10.0.1.10"], "aliases": ["c1.example.com"],
//         "login": "admin", "password": "...", "version": "9.8.0", "register": 11,
//         "unreachable": false,
//         "nodes": [{ "name": "n1", "address": "10.0.1.11" }],
//         "aggregates": [{ "name": "aggr1", "node": "n1", "sizeGiB": 4096 }],
//         "vservers": [ { "name": "svm1", "login": "vsadmin", "password": "...", "register": 12,
//                         "lifs": [{ "name": "svm1-nfs", "address": "10.0.2.11", "role": "nfs",
//                                    "node": "n1" }],
//                         "loggedIn": ["iqn..."],
//                         "igroups": [{ "name": "ig", "protocol": "iscsi" (or "fcp",
//                                       "mixed"), "osType": "linux",
//                                       "initiators": ["iqn..."] }],
//                         "volumes": [ VOLUME, ... ] } ] },
//       { "filer": "filer7", ... the array keys ..., "lifs", "loggedIn", "igroups",
//         "volumes" as for a vserver (a cluster has these only in its vservers) }
//     ],
//     "servers": [ { "ocum": "ocum1" (or "dfm"), "addresses": [...], "login": "...",
//                    "password": "...", "register": 15,
//                    "hostNames": [{ "fileServer": "svm1", "name": "svm1" }],
//                    "storageServices": [{ "id": "ss-1", "name": "gold" }],
//                    "datasets": [{ "id": "ds-1", "name": "...", "storageService": "ss-1",
//                                   "nodes": [{ "id": 1, "name": "Primary data" }],
//                                   "members": [{ "id": "m-1", "name": "svm1:/vol" }] }] } ]
//   }
//
// VOLUME: { "name": "vol1", "aggregate": "aggr1", "sizeGiB": 100, "junction": "/vol1" (a
//           cluster's volume; "/" and its name when not given),
//           "qtrees": ["q1"], "files": [{ "path": "/a.txt", "contents": "..." }],
//           "luns": [{ "name": "lun1", "sizeGiB": 10, "contents": "...",
//                      "maps": [{ "igroup": "ig", "lunId": 0 (when not given) }] }],
//           "snapshots": ["nightly.0"],
//           "exportPolicy": { "name": "pol", "clientMatch": "10.0.0.10" },
//           "exports": [{ "path": "/vol/vol1", "rwHosts": ["client1"] }],
//           "shares": [{ "name": "share1", "path": "/vol1",
//                        "acl": [{ "user": "DOMAIN\\backup", "access": "full_control" }] }] }
//
// The demo's job. It backs up every LUN the machine sees: the LUNs mapped to an igroup that
// holds one of the machine's initiators, on a system where that initiator is logged in. It
// also backs up each NFS export and CIFS share listed under "machine". "server" is the name
// the machine reaches the file server by: a vserver's or filer's name, or the name or address
// of one of its interfaces.
//
// "register": N puts the array, vserver or management server into the product's array
// management as control-host id N, with its login. That is the host's list of arrays, and the
// plug-in takes every array login from it. A system the job touches needs it: every filer and
// cluster, and every management server. A vserver needs it as well, unless its cluster is
// registered and the machine reaches the vserver by the name or address of one of its
// interfaces. In that case preparation registers the vserver itself (the item then keeps the
// 62005 notice of the first, failed look-up). A system without "register" is invisible to the
// plug-in: preparation fails on its sources with 62005.
//
// An initiator's "protocol" is "iscsi" or "fcp", ONTAP's name for Fibre Channel ("fc" is taken
// for "fcp" as well); an igroup's is "iscsi", "fcp" or "mixed".
//
// Only "cluster"/"filer", "name", "ocum"/"dfm", a volume's "aggregate" and the names inside
// lists are required, and a world needs at least one array and a "machine" that lists
// something to back up. A volume lies in one of its array's aggregates: one without
// "aggregate" is refused, even when its array has only one.
// Unknown keys are refused, so that a misspelt key does not silently drop part of a world.
// Syntax errors are named by line and column; so are a key given twice in one object (the
// last would otherwise win; keys are compared as the JSON library reads them, and it keeps
// only the low byte of a \u escape, so "\u0161rrays" is "arrays"), text after the closing
// brace, and nesting deeper than the JSON library reads. Several things are refused too, with
// their place in the document:
// - volume names ONTAP refuses: letters, digits and '_' only, starting with a letter or '_',
//   at most 203 characters; LUN names may also hold '-', '.', '{' and '}';
// - an NFS export under "machine" whose path lies in no volume of its server (a volume's
//   junction, or /vol/<volume> on a filer), or a CIFS share that no volume of the server
//   holds;
// - names that repeat (arrays, vservers and servers among themselves, volumes, igroups and
//   CIFS shares of a vserver or filer, LUNs and snapshots of a volume, nodes, aggregates; all
//   without regard to case but snapshots, compared as written), that are empty (snapshots)
//   or that hold a NUL character;
// - what the arrays refuse of initiator groups and mappings, by the array library's own rules
//   (OntapIgroupRules.h, OntapMapRules.h): a protocol or OS type off ONTAP's lists, an
//   initiator in groups of two OS types, a LUN mapped to one group twice, a LUN that reaches
//   an initiator through two groups, and a LUN id that an initiator sees twice (through one
//   group or two);
// - junctions ONTAP would not have: two volumes of a vserver at one, one that does not start
//   with '/', and any on a 7-mode volume (it is /vol/<volume>);
// - a version off the array's mode: a 7-mode filer at 9 or later (cluster only), a cluster
//   at 7 or earlier (7-mode);
// - a cluster's "lifs", "loggedIn", "igroups" or "volumes" at its own level (they belong to
//   its vservers), named where they stand;
// - a control-host id used twice;
// - an igroup, node, aggregate or NAS server that is named but not declared (nodes and
//   aggregates are those of the same array);
// - numbers out of range: sizes 0 to 16777216 GiB, LUN ids 0 to 4095, control-host and
//   dataset node ids up to 2147483647; versions of two or three numbers up to 9999.
// Messages quote at most a short piece of an offending key or value.
#pragma once
#include <string>

// Builds the world described by the file at path into the (reset) world. False with a
// message naming the file, the place in the document and what is wrong.
bool LoadWorldFile(const std::string &path, std::string &error);

// The same for a document held in text; source names it in messages.
bool LoadWorldText(const std::string &text, const std::string &source, std::string &error);

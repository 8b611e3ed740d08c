// A world described in a JSON file, built with the simulated world's builder.
//
//   {
//     "machine": { "initiators": [{ "name": "iqn...", "protocol": "iscsi" (or "fc") }] },
//     "arrays": [
//       { "cluster": "cluster1", "addresses": ["10.0.1.10"], "aliases": ["c1.example.com"],
//         "login": "admin", "password": "...", "version": "9.8.0", "register": 11,
//         "nodes": [{ "name": "n1", "address": "10.0.1.11" }],
//         "aggregates": [{ "name": "aggr1", "node": "n1", "sizeGiB": 4096 }],
//         "vservers": [ { "name": "svm1", "login": "vsadmin", "password": "...", "register": 12,
//                         "lifs": [{ "name": "svm1-nfs", "address": "10.0.2.11", "role": "nfs",
//                                    "node": "n1" }],
//                         "loggedIn": ["iqn..."],
//                         "igroups": [{ "name": "ig", "protocol": "iscsi", "osType": "linux",
//                                       "initiators": ["iqn..."] }],
//                         "volumes": [ VOLUME, ... ] } ] },
//       { "filer": "filer7", ... the array keys ..., "lifs", "loggedIn", "igroups",
//         "volumes" as for a vserver }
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
// VOLUME: { "name": "vol1", "aggregate": "aggr1", "sizeGiB": 100, "junction": "/vol1",
//           "qtrees": ["q1"], "files": [{ "path": "/a.txt", "contents": "..." }],
//           "luns": [{ "name": "lun1", "sizeGiB": 10, "contents": "...",
//                      "maps": [{ "igroup": "ig", "lunId": 0 }] }],
//           "snapshots": ["nightly.0"],
//           "exportPolicy": { "name": "pol", "clientMatch": "10.0.0.10" },
//           "exports": [{ "path": "/vol/vol1", "rwHosts": ["client1"] }],
//           "shares": [{ "name": "share1", "path": "/vol1",
//                        "acl": [{ "user": "DOMAIN\\backup", "access": "full_control" }] }] }
//
// Only "cluster"/"filer", "name", "ocum"/"dfm" and the names inside lists are required.
// Unknown keys are refused, so that a misspelt key does not silently drop part of a world.
#pragma once
#include <string>

// Builds the world described by the file at path into the (reset) world. False with a
// message naming the file, the place in the document and what is wrong.
bool LoadWorldFile(const std::string &path, std::string &error);

// The same for a document held in text; source names it in messages.
bool LoadWorldText(const std::string &text, const std::string &source, std::string &error);

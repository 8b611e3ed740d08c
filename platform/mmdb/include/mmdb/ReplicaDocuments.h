// The two replication documents the host reads from the product database and hands to the
// plug-in as JSON text (request values 26 and 27 of an item):
// - the relationship list of a copy: a JSON array with one object per replica group the copy
//   holds (keys ReplicaGroupId, GroupId, GroupType, Flags, SrcEnitty, TgtEntity; each end with
//   ArrayNum, EntityName, EntityId, Flags), or the empty text when it holds none;
// - the SVM mapping of a copy: a JSON array with one object per mapping (keys SrcArrayNum,
//   TgtArrayNum, Flags, ReplicaPairId, ArchGroupCopyId, SrcArrayName, TgtArrayName, and
//   SrcArrayUUID / TgtArrayUUID when set), "[]" when it has none.
// Both are written with the JSON library's compact writer, under the world's lock.
#pragma once
#include <string>

namespace mmdb {

std::string ReplicaGroupListJson(int copyId);
std::string SvmMappingJson(int copyId);

} // namespace mmdb

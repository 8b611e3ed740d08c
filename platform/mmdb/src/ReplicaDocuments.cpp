/*
 * Turns a copy's replica groups and SVM mappings into JSON text. Each public function walks the
 * world's records under the lock, builds one object per record of the copy, and passes the array
 * to Written. The small helpers wrap numbers and texts as JSON values, and the object builders fix
 * the key names that readers of the documents depend on.
 */
#include "mmdb/ReplicaDocuments.h"

#include "sim/World.h"
#include "json/kdjson.h"

#include <sstream>

namespace mmdb {

namespace {

kdjson::Value NumberValue(long double number) {
    kdjson::Value value;
    value.import(kdjson::Number(number));
    return value;
}

kdjson::Value TextValue(const std::string &text) {
    kdjson::Value value;
    value.import(kdjson::String(text));
    return value;
}

kdjson::Object EntityObject(const sim::ReplicaEntity &entity) {
    kdjson::Object object;
    object.import("ArrayNum", NumberValue(entity.arrayNum));
    object.import("EntityName", TextValue(entity.entityName));
    object.import("EntityId", TextValue(entity.entityId));
    object.import("Flags", NumberValue(entity.flags));
    return object;
}

kdjson::Object GroupObject(const sim::ReplicaGroup &group) {
    kdjson::Object object;
    // ReplicaGroupId is the number the database assigned, while GroupId is the relationship's own
    // text id.
    object.import("ReplicaGroupId", NumberValue(group.replicaGroupId));
    object.import("GroupId", TextValue(group.groupId));
    object.import("GroupType", NumberValue(group.groupType));
    object.import("Flags", NumberValue(static_cast<long double>(group.flags)));
    // The key is spelled this way in the documented format, so changing the spelling here alone
    // would hide the source entity from a reader of that format.
    object.import("SrcEnitty", kdjson::Value(EntityObject(group.source)));
    object.import("TgtEntity", kdjson::Value(EntityObject(group.target)));
    return object;
}

kdjson::Object MappingObject(const sim::SvmMapping &mapping) {
    kdjson::Object object;
    object.import("SrcArrayNum", NumberValue(mapping.srcArrayNum));
    object.import("TgtArrayNum", NumberValue(mapping.tgtArrayNum));
    object.import("Flags", NumberValue(mapping.flags));
    object.import("ReplicaPairId", NumberValue(mapping.replicaPairId));
    object.import("ArchGroupCopyId", NumberValue(mapping.archGroupCopyId));
    object.import("SrcArrayName", TextValue(mapping.srcArrayName));
    object.import("TgtArrayName", TextValue(mapping.tgtArrayName));
    // An unset UUID leaves its key out altogether, so a reader must test for the key and not for
    // an empty text.
    if (!mapping.srcArrayUUID.empty())
        object.import("SrcArrayUUID", TextValue(mapping.srcArrayUUID));
    if (!mapping.tgtArrayUUID.empty())
        object.import("TgtArrayUUID", TextValue(mapping.tgtArrayUUID));
    return object;
}

// Numbers in full: the stream's default six digits would write id 1234567 as 1.23457e+06.
std::string Written(const kdjson::Array &array) {
    std::ostringstream text;
    // Twenty digits cover the largest unsigned 64-bit value, 18446744073709551615, which matters
    // for the group flags.
    text.precision(20);
    text << array;
    return text.str();
}

} // namespace

std::string ReplicaGroupListJson(int copyId) {
    sim::Lock lock(sim::WorldMutex());
    kdjson::Array list;
    for (const sim::ReplicaGroup &group : sim::TheWorld().product.replicas.groups)
        if (group.copyId == copyId)
            list << kdjson::Value(GroupObject(group));
    // The empty list is handled apart because Written would give "[]", and this document uses the
    // empty text for no groups.
    return list.empty() ? std::string() : Written(list);
}

std::string SvmMappingJson(int copyId) {
    sim::Lock lock(sim::WorldMutex());
    kdjson::Array list;
    for (const sim::SvmMapping &mapping : sim::TheWorld().product.replicas.mappings)
        if (mapping.copyId == copyId)
            list << kdjson::Value(MappingObject(mapping));
    // Unlike the group list, an empty array is written out here.
    return Written(list);
}

} // namespace mmdb

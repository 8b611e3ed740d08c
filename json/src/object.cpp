#include <utility>

#include "access.h"
#include "json/kdjson_model.h"

namespace kdjson {

Object::Object() = default;

Object::Object(const Object &other) : members_(other.members_) {}

Object::Object(const String &key, const Value &value) {
    import(key, value);
}

Object::~Object() = default;

// Every assignment and import builds its copies before it changes this object, so the
// source may be this object or lie inside it.
Object &Object::operator=(const Object &other) {
    pending_key_.clear();
    if (&other != this) {
        Members copy(other.members_);
        members_.swap(copy);
    }
    return *this;
}

void Object::import(const Object &other) {
    pending_key_.clear();
    Members copy(other.members_);
    if (members_.empty()) {
        members_.swap(copy);
        return;
    }
    while (!copy.empty()) {
        auto node = copy.extract(copy.begin());
        auto it = members_.find(node.key());
        if (it != members_.end())
            detail::Access::swap(it->second, node.mapped()); // the old value leaves with node
        else
            members_.insert(std::move(node));
    }
}

void Object::import(const String &key, const Value &value) {
    pending_key_.clear();
    Value copy(value);
    String owned_key(key);
    detail::Access::store(*this, std::move(owned_key), copy);
}

Object &Object::operator<<(const Value &value) {
    if (pending_key_.empty()) {
        KDJSON_CHECK(value.is<String>(), "is<String>()");
        // An empty key leaves no key pending: the next value is taken as a key again.
        pending_key_ = value.get<String>();
    } else {
        String key = std::move(pending_key_);
        pending_key_.clear();
        import(key, value);
    }
    return *this;
}

Object &Object::operator<<(const Object &object) {
    String key = std::move(pending_key_);
    pending_key_.clear();
    import(key, Value(object));
    return *this;
}

void Object::reset() noexcept {
    members_.clear();
}

} // namespace kdjson

/*
 * Manages the tagged union inside a Value: the tag says which payload member is live, and string,
 * array and object payloads are owned through pointers. Constructors begin as kInvalid, the
 * copying ones then import, assignment imports over what is there, and the destructor resets. The
 * import overloads change the payload through detail::Access, and importing another Value
 * dispatches on its tag.
 */
#include <memory>

#include "access.h"
#include "json/kdjson_model.h"

namespace kdjson {
namespace {

template <class Payload> void import_payload(Value &target, const Payload *payload) {
    if (payload)
        target.import(*payload);
    else
        detail::Access::set_invalid(target);
}

} // namespace

Value::Value() noexcept : tag_(kInvalid) {
    payload_.string = nullptr;
}

Value::Value(const Value &other) : Value() {
    import(other);
}

Value::Value(const Object &object) : Value() {
    import(object);
}

Value::~Value() {
    reset();
}

Value &Value::operator=(const Value &other) {
    import(other);
    return *this;
}

// Frees an owned payload but keeps the tag, so a string, array or object value afterwards has a
// null pointer and empty() is true.
void Value::reset() noexcept {
    switch (tag_) {
    case kString:
        detail::Access::free_string(payload_.string);
        payload_.string = nullptr;
        break;
    case kArray:
        delete payload_.array;
        payload_.array = nullptr;
        break;
    case kObject:
        delete payload_.object;
        payload_.object = nullptr;
        break;
    default:
        break;
    }
}

// Asks whether a payload is present, not whether it has content: an allocated Array with no
// elements counts as non-empty, and so does a null value.
bool Value::empty() const noexcept {
    switch (tag_) {
    case kString:
        return payload_.string == nullptr;
    case kArray:
        return payload_.array == nullptr;
    case kObject:
        return payload_.object == nullptr;
    case kInvalid:
        return true;
    default:
        return false;
    }
}

void Value::import(const Boolean &boolean) {
    detail::Access::set_boolean(*this, boolean);
}

void Value::import(const Number &number) {
    detail::Access::set_number(*this, number);
}

void Value::import(const Null &) {
    detail::Access::set_null(*this);
}

// The copy is made before the old payload is released, so a value may import a part of
// itself.
void Value::import(const String &string) {
    detail::Access::adopt(*this, detail::Access::make_string(string));
}

void Value::import(const Array &array) {
    // The new Array is complete before adopt runs, so a copy that throws leaves this value as it
    // was.
    detail::Access::adopt(*this, std::make_unique<Array>(array));
}

void Value::import(const Object &object) {
    detail::Access::adopt(*this, std::make_unique<Object>(object));
}

void Value::import(const Value &other) {
    // Assigning a value to itself keeps its payload without copying it.
    if (&other == this)
        return;
    switch (other.tag_) {
    case kNull:
        import(Null());
        break;
    case kBoolean:
        import(other.payload_.boolean);
        break;
    case kNumber:
        import(other.payload_.number);
        break;
    // A string, array or object value without payload (left by a failed parse) is copied
    // as an invalid value.
    case kString:
        import_payload(*this, other.payload_.string);
        break;
    case kArray:
        import_payload(*this, other.payload_.array);
        break;
    case kObject:
        import_payload(*this, other.payload_.object);
        break;
    case kInvalid:
        detail::Access::set_invalid(*this);
        break;
    default:
        KDJSON_CHECK(false, "!\"not implemented\"");
    }
}

} // namespace kdjson

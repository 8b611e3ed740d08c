// Internal access to the payload and storage of values and containers, for the parser
// and the container code. Not part of the public interface.
#pragma once

#include <memory>
#include <tuple>
#include <utility>

#include "json/kdjson_model.h"

namespace kdjson::detail {

struct Access {
    static std::int32_t tag(const Value &v) { return v.tag_; }

    static void set_number(Value &v, Number n) noexcept {
        v.reset();
        v.tag_ = Value::kNumber;
        v.payload_.number = n;
    }
    static void set_boolean(Value &v, Boolean b) noexcept {
        v.reset();
        v.tag_ = Value::kBoolean;
        v.payload_.boolean = b;
    }
    static void set_null(Value &v) noexcept {
        v.reset();
        v.tag_ = Value::kNull;
    }
    static void set_invalid(Value &v) noexcept {
        v.reset();
        v.tag_ = Value::kInvalid;
    }
    // A payload string, as a block of the model's storage (Value::reset frees it).
    template <class... Args> static String *make_string(Args &&...args) {
        void *block = allocate_block(sizeof(String));
        try {
            return ::new (block) String(std::forward<Args>(args)...);
        } catch (...) {
            release_block(block, sizeof(String));
            throw;
        }
    }
    static void free_string(String *s) noexcept {
        if (s == nullptr)
            return;
        s->~String();
        release_block(s, sizeof(String));
    }

    // Takes over `s`, made by make_string.
    static void adopt(Value &v, String *s) noexcept {
        v.reset();
        v.tag_ = Value::kString;
        v.payload_.string = s;
    }
    static void adopt(Value &v, std::unique_ptr<Array> a) noexcept {
        v.reset();
        v.tag_ = Value::kArray;
        v.payload_.array = a.release();
    }
    static void adopt(Value &v, std::unique_ptr<Object> o) noexcept {
        v.reset();
        v.tag_ = Value::kObject;
        v.payload_.object = o.release();
    }

    // Exchanges kind and payload of two values.
    static void swap(Value &a, Value &b) noexcept {
        std::swap(a.tag_, b.tag_);
        std::swap(a.payload_, b.payload_);
    }

    static Array::Elements &elements(Array &a) noexcept { return a.elements_; }
    static Object::Members &members(Object &o) noexcept { return o.members_; }

    // Stores `value` (taken over, `value` becomes invalid) under `key`, replacing what was
    // there; a key after every present key is appended after one comparison.
    static void store(Object &o, String &&key, Value &value) {
        Object::Members &m = o.members_;
        auto it = m.emplace_hint(m.end(), std::piecewise_construct,
                                 std::forward_as_tuple(std::move(key)), std::forward_as_tuple());
        swap(it->second, value);
        set_invalid(value);
    }
};

} // namespace kdjson::detail

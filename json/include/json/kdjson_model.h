// kdjson value model: Value (one value of any kind), Array (elements in order) and
// Object (members in bytewise key order). Every copy is deep; a container owns every
// value in it. The typed accessors end the process when their precondition is broken:
// readers of outside documents test with has / is / size before they get.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <iosfwd>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include "json/kdjson_blocks.h"
#include "json/kdjson_key_order.h"

namespace kdjson {

using Number = long double;
using String = std::string;
using Boolean = bool;
struct Null {};

// Output formats of Object::write and the XML renderings.
constexpr int JSON = 0;      // indented JSON text, no XML
constexpr int JSONx = 1;     // elements named after the keys
constexpr int JXML = 2;      // elements j, attribute son = type letter and key
constexpr int JXMLex = 3;    // as JXML, plus an attribute named after the key
constexpr int TaggedXML = 4; // elements named after the keys, with type and name attributes

class Value;
class Array;
class Object;

// Check routine: when `result` is false, writes
// "[KDJSON] expression '<expression>' failed at <file>:<line> -> " to standard error and
// aborts the process (in every build type). Does nothing when `result` is true.
void assertion(const char *file, int line, const char *expression, bool result);

#define KDJSON_CHECK(cond, text)                                                                   \
    ((cond) ? (void)0 : ::kdjson::assertion(__FILE__, __LINE__, (text), false))

namespace detail {
struct Access;
template <typename T> struct Kind;
} // namespace detail

class Value {
  public:
    // An invalid value (of no kind).
    Value() noexcept;
    Value(const Value &other);
    Value(const Object &object);
    ~Value();

    // Deep copy; assigning a value to itself changes nothing.
    Value &operator=(const Value &other);

    // Frees an owned string, array or object; the kind tag stays (the value is then empty).
    void reset() noexcept;

    void import(const Boolean &boolean);
    void import(const Number &number);
    void import(const Null &null);
    void import(const String &string);
    void import(const Array &array);
    void import(const Object &object);
    void import(const Value &other);
    // A string literal would silently become a boolean; name the kind instead.
    void import(const char *) = delete;

    // True when the value holds a T. An invalid or empty value is of no kind.
    template <typename T> bool is() const noexcept;

    // The payload; requires is<T>().
    template <typename T> const T &get() const;
    template <typename T> T &get();

    // True for an invalid value and for a string, array or object value without payload.
    bool empty() const noexcept;

    bool parse(const String &text);
    bool parse(std::istream &input);
    static bool parse(std::istream &input, Value &value);

    // Values and containers made on the heap are blocks of the model's storage.
    static void *operator new(std::size_t size) { return detail::allocate_block(size); }
    static void operator delete(void *block, std::size_t size) noexcept {
        detail::release_block(block, size);
    }

  private:
    friend struct detail::Access;
    template <typename T> friend struct detail::Kind;

    enum Tag : std::int32_t {
        kNumber = 0,
        kString = 1,
        kBoolean = 2,
        kNull = 3,
        kArray = 4,
        kObject = 5,
        kInvalid = 6
    };

    union Payload {
        Number number;
        Boolean boolean;
        String *string;
        Array *array;
        Object *object;
    };

    std::int32_t tag_;
    Payload payload_;
};

class Array {
  public:
    using Elements = std::vector<std::unique_ptr<Value>>;

    // Read-only view of the elements, yielding `const Value&`.
    class ValueList {
      public:
        class const_iterator {
          public:
            using iterator_category = std::forward_iterator_tag;
            using value_type = Value;
            using difference_type = std::ptrdiff_t;
            using pointer = const Value *;
            using reference = const Value &;

            const_iterator() = default;
            explicit const_iterator(Elements::const_iterator it) : it_(it) {}
            reference operator*() const { return **it_; }
            pointer operator->() const { return it_->get(); }
            const_iterator &operator++() {
                ++it_;
                return *this;
            }
            const_iterator operator++(int) {
                const_iterator old = *this;
                ++it_;
                return old;
            }
            bool operator==(const const_iterator &other) const { return it_ == other.it_; }
            bool operator!=(const const_iterator &other) const { return it_ != other.it_; }

          private:
            Elements::const_iterator it_;
        };

        explicit ValueList(const Elements &elements) : elements_(&elements) {}
        const_iterator begin() const { return const_iterator(elements_->begin()); }
        const_iterator end() const { return const_iterator(elements_->end()); }
        std::size_t size() const { return elements_->size(); }
        bool empty() const { return elements_->empty(); }
        const Value &operator[](std::size_t i) const { return *(*elements_)[i]; }

      private:
        const Elements *elements_;
    };

    Array();
    Array(const Array &other);
    // An array of one element, a deep copy of `value` (an array value is nested, not spread).
    explicit Array(const Value &value);
    ~Array();

    Array &operator=(const Array &other);
    // The array becomes the one element `value`.
    Array &operator=(const Value &value);

    // Appends deep copies of the other's elements (importing an array into itself doubles it).
    void import(const Array &other);
    // Appends a deep copy of `value`.
    void import(const Value &value);
    Array &operator<<(const Array &other);
    Array &operator<<(const Value &value);

    std::size_t size() const noexcept { return elements_.size(); }
    bool empty() const noexcept { return elements_.empty(); }
    ValueList values() const { return ValueList(elements_); }

    // The payload of element i; requires i < size() and the element to be a T.
    template <typename T> const T &get(std::uint32_t i) const;
    template <typename T> T &get(std::uint32_t i);

    void reset() noexcept;

    bool parse(const String &text);
    bool parse(std::istream &input);
    static bool parse(std::istream &input, Array &array);

    // Indented JSON text.
    String json() const;
    // XML text in one of the formats JSONx, JXML, JXMLex, TaggedXML.
    String xml(int format, const String &header, const String &attrib) const;

    // Values and containers made on the heap are blocks of the model's storage.
    static void *operator new(std::size_t size) { return detail::allocate_block(size); }
    static void operator delete(void *block, std::size_t size) noexcept {
        detail::release_block(block, size);
    }

  private:
    friend struct detail::Access;
    Elements elements_;
};

class Object {
  public:
    using Members = std::map<String, Value, detail::KeyOrder,
                             detail::BlockAllocator<std::pair<const String, Value>>>;

    Object();
    Object(const Object &other);
    Object(const String &key, const Value &value);
    ~Object();

    // Deep copy; clears the pending key. Assigning an object to itself keeps its members.
    Object &operator=(const Object &other);

    // Merges the other's members into this object; the other's values win on shared keys.
    void import(const Object &other);
    // Stores a deep copy of `value` under `key`, replacing what was there.
    void import(const String &key, const Value &value);

    // Streaming insertion: alternately a key (a string value) and its value.
    Object &operator<<(const Value &value);
    // Stores a copy of `object` under the pending key (the empty key when none is pending).
    Object &operator<<(const Object &object);

    std::size_t size() const noexcept { return members_.size(); }
    bool empty() const noexcept { return members_.empty(); }
    const Members &kv_map() const noexcept { return members_; }

    // True when member `key` exists and holds a T.
    template <typename T> bool has(const String &key) const;
    // The payload of member `key`; requires has<T>(key).
    template <typename T> const T &get(const String &key) const;
    template <typename T> T &get(const String &key);

    // Frees every member; the pending key stays.
    void reset() noexcept;

    bool parse(const String &text);
    bool parse(std::istream &input);
    static bool parse(std::istream &input, Object &object);

    // Indented JSON text.
    String json() const;
    // XML text in one of the formats JSONx, JXML, JXMLex, TaggedXML.
    String xml(int format, const String &header, const String &attrib) const;
    // Format JSON gives json(); the XML formats give xml(format, "", "").
    String write(int format) const;

    // Values and containers made on the heap are blocks of the model's storage.
    static void *operator new(std::size_t size) { return detail::allocate_block(size); }
    static void operator delete(void *block, std::size_t size) noexcept {
        detail::release_block(block, size);
    }

  private:
    friend struct detail::Access;
    Members members_;
    String pending_key_;
};

// ---- template definitions ----

namespace detail {

template <typename T> struct Kind {
    static_assert(sizeof(T) == 0,
                  "kdjson values hold Null, Boolean, Number, String, Array or Object");
};

template <> struct Kind<Number> {
    static constexpr std::int32_t tag = Value::kNumber;
    static constexpr const char *text = "is<Number>()";
    static const Number &payload(const Value &v) { return v.payload_.number; }
    static Number &payload(Value &v) { return v.payload_.number; }
    static bool present(const Value &) { return true; }
};

template <> struct Kind<Boolean> {
    static constexpr std::int32_t tag = Value::kBoolean;
    static constexpr const char *text = "is<Boolean>()";
    static const Boolean &payload(const Value &v) { return v.payload_.boolean; }
    static Boolean &payload(Value &v) { return v.payload_.boolean; }
    static bool present(const Value &) { return true; }
};

template <> struct Kind<Null> {
    static constexpr std::int32_t tag = Value::kNull;
    static bool present(const Value &) { return true; }
};

template <> struct Kind<String> {
    static constexpr std::int32_t tag = Value::kString;
    static constexpr const char *text = "is<String>()";
    static const String &payload(const Value &v) { return *v.payload_.string; }
    static String &payload(Value &v) { return *v.payload_.string; }
    static bool present(const Value &v) { return v.payload_.string != nullptr; }
};

template <> struct Kind<Array> {
    static constexpr std::int32_t tag = Value::kArray;
    static constexpr const char *text = "is<Array>()";
    static const Array &payload(const Value &v) { return *v.payload_.array; }
    static Array &payload(Value &v) { return *v.payload_.array; }
    static bool present(const Value &v) { return v.payload_.array != nullptr; }
};

template <> struct Kind<Object> {
    static constexpr std::int32_t tag = Value::kObject;
    static constexpr const char *text = "is<Object>()";
    static const Object &payload(const Value &v) { return *v.payload_.object; }
    static Object &payload(Value &v) { return *v.payload_.object; }
    static bool present(const Value &v) { return v.payload_.object != nullptr; }
};

} // namespace detail

template <typename T> bool Value::is() const noexcept {
    return tag_ == detail::Kind<T>::tag && detail::Kind<T>::present(*this);
}

template <typename T> const T &Value::get() const {
    static_assert(!std::is_same_v<T, Null>, "a null value has no payload");
    KDJSON_CHECK(is<T>(), detail::Kind<T>::text);
    return detail::Kind<T>::payload(*this);
}

template <typename T> T &Value::get() {
    static_assert(!std::is_same_v<T, Null>, "a null value has no payload");
    KDJSON_CHECK(is<T>(), detail::Kind<T>::text);
    return detail::Kind<T>::payload(*this);
}

template <typename T> const T &Array::get(std::uint32_t i) const {
    KDJSON_CHECK(i < size(), "i < size()");
    const Value &element = *elements_[i];
    return element.get<T>();
}

template <typename T> T &Array::get(std::uint32_t i) {
    KDJSON_CHECK(i < size(), "i < size()");
    Value &element = *elements_[i];
    return element.get<T>();
}

template <typename T> bool Object::has(const String &key) const {
    auto it = members_.find(key);
    return it != members_.end() && it->second.is<T>();
}

template <typename T> const T &Object::get(const String &key) const {
    auto it = members_.find(key);
    KDJSON_CHECK(it != members_.end() && it->second.is<T>(), "has<T>(key)");
    return it->second.get<T>();
}

template <typename T> T &Object::get(const String &key) {
    auto it = members_.find(key);
    KDJSON_CHECK(it != members_.end() && it->second.is<T>(), "has<T>(key)");
    return it->second.get<T>();
}

} // namespace kdjson

/*
 * Arrays own each element through a separate pointer, and copying duplicates the values rather
 * than the pointers, so two arrays share no element. Both << operators forward to import and
 * return the array, so appends can be chained.
 */
#include <memory>
#include <utility>

#include "json/kdjson_model.h"

namespace kdjson {

Array::Array() = default;

Array::Array(const Array &other) {
    elements_.reserve(other.elements_.size());
    for (const auto &element : other.elements_)
        elements_.push_back(std::make_unique<Value>(*element));
}

Array::Array(const Value &value) {
    elements_.push_back(std::make_unique<Value>(value));
}

Array::~Array() = default;

// Every assignment and import builds its copies before it changes this array, so the
// source may be this array or lie inside it.
Array &Array::operator=(const Array &other) {
    if (&other != this) {
        Array copy(other);
        elements_.swap(copy.elements_);
    }
    return *this;
}

Array &Array::operator=(const Value &value) {
    Array copy(value);
    elements_.swap(copy.elements_);
    return *this;
}

void Array::import(const Array &other) {
    Array copy(other);
    // Room is made before the first move, so a failed allocation leaves the present elements
    // untouched.
    elements_.reserve(elements_.size() + copy.elements_.size());
    for (auto &element : copy.elements_)
        elements_.push_back(std::move(element));
}

// Adds exactly one element, even when the value itself holds an array.
void Array::import(const Value &value) {
    auto copy = std::make_unique<Value>(value);
    elements_.push_back(std::move(copy));
}

Array &Array::operator<<(const Array &other) {
    import(other);
    return *this;
}

Array &Array::operator<<(const Value &value) {
    import(value);
    return *this;
}

void Array::reset() noexcept {
    elements_.clear();
}

} // namespace kdjson

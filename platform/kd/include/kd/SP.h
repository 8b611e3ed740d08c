// Reference-counted handles of the maker's libraries.
//
// Objects handed out through SP<T> derive from SPBase, which carries the reference count and
// a virtual destructor: the last handle that lets go deletes the object (so such objects are
// always made with new). The count is atomic, so handles to one object may be copied and
// dropped on different threads.
#pragma once
#include <atomic>
#include <cstddef>
#include <utility>

class SPBase {
  public:
    SPBase() = default;
    SPBase(const SPBase &) : m_references(0) {}
    SPBase &operator=(const SPBase &) { return *this; }
    virtual ~SPBase() = default;

    void addReference() const { m_references.fetch_add(1, std::memory_order_relaxed); }
    // Drops one reference; deletes the object when it was the last.
    void dropReference() const {
        if (m_references.fetch_sub(1, std::memory_order_acq_rel) == 1)
            delete this;
    }
    long references() const { return m_references.load(std::memory_order_acquire); }

  private:
    mutable std::atomic<long> m_references{0};
};

template <typename T> class SP {
  public:
    SP() = default;
    SP(std::nullptr_t) {}
    // Takes a reference to a raw object (which may be null).
    SP(T *object) : m_object(object) { hold(); }
    SP(const SP &other) : m_object(other.m_object) { hold(); }
    SP(SP &&other) noexcept : m_object(other.m_object) { other.m_object = nullptr; }
    template <typename U> SP(const SP<U> &other) : m_object(other.get()) { hold(); }
    ~SP() { release(); }

    SP &operator=(const SP &other) {
        SP copy(other);
        swap(copy);
        return *this;
    }
    SP &operator=(SP &&other) noexcept {
        SP moved(std::move(other));
        swap(moved);
        return *this;
    }
    SP &operator=(T *object) {
        SP copy(object);
        swap(copy);
        return *this;
    }

    T *operator->() const { return m_object; }
    T &operator*() const { return *m_object; }
    T *get() const { return m_object; }
    bool isNull() const { return m_object == nullptr; }
    explicit operator bool() const { return m_object != nullptr; }
    void reset() { SP().swap(*this); }
    void swap(SP &other) noexcept {
        T *object = m_object;
        m_object = other.m_object;
        other.m_object = object;
    }

    friend bool operator==(const SP &a, const SP &b) { return a.m_object == b.m_object; }
    friend bool operator!=(const SP &a, const SP &b) { return a.m_object != b.m_object; }

  private:
    void hold() {
        if (m_object)
            static_cast<const SPBase *>(m_object)->addReference();
    }
    void release() {
        if (m_object)
            static_cast<const SPBase *>(m_object)->dropReference();
        m_object = nullptr;
    }
    T *m_object = nullptr;
};

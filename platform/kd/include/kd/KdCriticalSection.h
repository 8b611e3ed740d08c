// Mutex wrappers of the maker's utility library.
//
// A KdCriticalSection is recursive: the thread that holds it may enter it again (and must
// leave it as often). When its lock object cannot be made, the constructor throws the text
// kKdCriticalSectionNoMemory as a `const char *`; catch (const char *) to handle it.
#pragma once
#include <mutex>

constexpr const char *kKdCriticalSectionNoMemory =
    "Not enough memory to initialize KdCriticalSection";

class KdCriticalSection {
  public:
    KdCriticalSection();
    ~KdCriticalSection();
    KdCriticalSection(const KdCriticalSection &) = delete;
    KdCriticalSection &operator=(const KdCriticalSection &) = delete;

    // Blocks when wait is true; otherwise tries once. True when the section is held.
    bool enter(bool wait = true);
    void leave();

  private:
    std::recursive_mutex *m_mutex;
};

// Holds a section for its lifetime. A lock built without a section holds nothing and
// leaves nothing.
class KdCriticalSectionLock {
  public:
    explicit KdCriticalSectionLock(KdCriticalSection *section = nullptr);
    explicit KdCriticalSectionLock(KdCriticalSection &section) : KdCriticalSectionLock(&section) {}
    ~KdCriticalSectionLock();
    KdCriticalSectionLock(const KdCriticalSectionLock &) = delete;
    KdCriticalSectionLock &operator=(const KdCriticalSectionLock &) = delete;

    // Leaves the section held so far (if any) and enters other (if not null).
    void resetCriticalSection(KdCriticalSection *other);

  private:
    KdCriticalSection *m_section;
};

// Mutex wrappers of the maker's utility library.
#pragma once
#include <mutex>

class KdCriticalSection {
  public:
    // Throws the text "Not enough memory to initialize KdCriticalSection" when the lock
    // object cannot be made.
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

class KdCriticalSectionLock {
  public:
    explicit KdCriticalSectionLock(KdCriticalSection *section = nullptr);
    explicit KdCriticalSectionLock(KdCriticalSection &section) : KdCriticalSectionLock(&section) {}
    ~KdCriticalSectionLock();
    KdCriticalSectionLock(const KdCriticalSectionLock &) = delete;
    KdCriticalSectionLock &operator=(const KdCriticalSectionLock &) = delete;

    void resetCriticalSection(KdCriticalSection *other);

  private:
    KdCriticalSection *m_section;
};

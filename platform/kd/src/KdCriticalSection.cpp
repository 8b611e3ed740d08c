/*
 * Wraps a heap-allocated recursive mutex and a scope guard over it. Construction either obtains
 * the mutex or throws, so enter and leave use the pointer unchecked. The guard enters its section
 * when built and leaves it when destroyed, and a null section makes it do nothing.
 */
#include "kd/KdCriticalSection.h"

#include "MachineFaults.h"

#include <new>

KdCriticalSection::KdCriticalSection()
    : m_mutex(kd::ConsumeFault(&sim::MachineFaults::lockAllocations) ? nullptr
                                                                     : new (std::nothrow)
                                                                           std::recursive_mutex()) {
    if (!m_mutex)
        throw kKdCriticalSectionNoMemory;
}

KdCriticalSection::~KdCriticalSection() {
    delete m_mutex;
}

bool KdCriticalSection::enter(bool wait) {
    if (wait) {
        m_mutex->lock();
        return true;
    }
    return m_mutex->try_lock();
}

void KdCriticalSection::leave() {
    m_mutex->unlock();
}

KdCriticalSectionLock::KdCriticalSectionLock(KdCriticalSection *section) : m_section(section) {
    if (m_section)
        m_section->enter(true);
}

KdCriticalSectionLock::~KdCriticalSectionLock() {
    if (m_section)
        m_section->leave();
}

// The old section is left before the new one is entered, so the guard does not keep both.
void KdCriticalSectionLock::resetCriticalSection(KdCriticalSection *other) {
    if (m_section)
        m_section->leave();
    m_section = other;
    if (m_section)
        m_section->enter(true);
}

// Host events of the maker's utility library.
//
// Two ways to raise an event:
// - initialize (type, event id, job id, callback, text), stream arguments, then MinorEvent
//   (minor id, job id, flags). MinorEvent raises the event with the arguments streamed since
//   initialisation or the previous MinorEvent, then starts an empty argument list, so one
//   initialised object can raise several events. initialize answers false (and the object
//   stays uninitialised) when the machine's event-initialisation fault is set.
// - EvEvent(eventId, minorId), stream arguments, Post; an event built this way that was not
//   posted is raised when it is destroyed.
// Raised events are recorded in order so tests can read them (kdevent::Raised).
//
// Argument encoding: an int is type 5 with its 4 bytes in little-endian order; a text is
// type 11 with its bytes (no terminator; a null text is the empty text).
#pragma once
#include "kd/KdTypes.h"
#include <cstdint>
#include <string>
#include <vector>

struct EvEventArg {
    int type = 0;                    // 5 integer (little-endian bytes), 11 text
    std::vector<unsigned char> data; // the argument's bytes
    int AsInt() const;
    std::string AsText() const;
};

struct EvEventRecord {
    int eventType = 0;
    int eventId = 0;
    int minorId = 0;
    KDUint64 jobId = 0;
    std::string text; // the text given to initialize
    std::vector<EvEventArg> args;
};

typedef void (*EvEventCallback)(void *context);

class EvEvent {
  public:
    EvEvent() = default;
    EvEvent(int eventId, int minorId);
    ~EvEvent();
    EvEvent(const EvEvent &) = delete;
    EvEvent &operator=(const EvEvent &) = delete;

    bool initialize(int eventType, int eventId, KDUint64 jobId, EvEventCallback callback,
                    const char *text);
    bool isInitialized() const { return m_initialized; }
    // Raises the event; false when the object was never initialised.
    bool MinorEvent(int minorId, KDUint64 jobId, int flags);

    EvEvent &operator<<(int value);
    EvEvent &operator<<(const char *text);
    void Post();
    const EvEventRecord &Record() const { return m_record; }

  private:
    EvEventRecord m_record;
    bool m_initialized = false;
    bool m_pendingPost = false; // built with (eventId, minorId) and not posted yet
};

namespace kdevent {
std::vector<EvEventRecord> Raised();
void Clear();
} // namespace kdevent

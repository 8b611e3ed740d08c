// Host events of the maker's utility library.
//
// An event is built by streaming arguments into it and is raised with Post (or when it is
// destroyed, if it was not posted yet). Raised events are recorded so tests can read them.
#pragma once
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
    int eventId = 0;
    int minorId = 0;
    std::vector<EvEventArg> args;
};

class EvEvent {
  public:
    EvEvent(int eventId, int minorId);
    ~EvEvent();
    EvEvent(const EvEvent &) = delete;
    EvEvent &operator=(const EvEvent &) = delete;

    EvEvent &operator<<(int value);
    EvEvent &operator<<(const char *text);
    void Post();
    const EvEventRecord &Record() const { return m_record; }

  private:
    EvEventRecord m_record;
    bool m_posted = false;
};

namespace kdevent {
std::vector<EvEventRecord> Raised();
void Clear();
} // namespace kdevent

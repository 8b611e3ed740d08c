/*
 * Builds event records from streamed arguments and appends them to one process-wide list that
 * tests read back. An event reaches the list through MinorEvent after a successful initialize, or
 * through Post, which the destructor calls for a two-argument event still pending. The list has
 * its own mutex, but an event object has none, so one object must not be used by several threads
 * at once.
 */
#include "kd/EvEvent.h"

#include "MachineFaults.h"

#include <cstring>
#include <mutex>

namespace {

constexpr int kIntegerArgument = 5;
constexpr int kTextArgument = 11;

struct Recorder {
    std::mutex mutex;
    std::vector<EvEventRecord> raised;
};

// Never deleted, so events raised by destructors during program exit still find a live recorder.
Recorder &TheRecorder() {
    static Recorder *recorder = new Recorder();
    return *recorder;
}

void Raise(const EvEventRecord &record) {
    Recorder &recorder = TheRecorder();
    std::lock_guard<std::mutex> lock(recorder.mutex);
    recorder.raised.push_back(record);
}

} // namespace

int EvEventArg::AsInt() const {
    if (type != kIntegerArgument || data.size() != 4)
        return 0;
    // Joins the bytes lowest first: 02 01 00 00 gives 2 + 1 * 256 = 258.
    const std::uint32_t bits =
        static_cast<std::uint32_t>(data[0]) | static_cast<std::uint32_t>(data[1]) << 8 |
        static_cast<std::uint32_t>(data[2]) << 16 | static_cast<std::uint32_t>(data[3]) << 24;
    return static_cast<int>(bits);
}

std::string EvEventArg::AsText() const {
    if (type != kTextArgument)
        return std::string();
    return std::string(data.begin(), data.end());
}

EvEvent::EvEvent(int eventId, int minorId) : m_pendingPost(true) {
    m_record.eventId = eventId;
    m_record.minorId = minorId;
}

EvEvent::~EvEvent() {
    if (m_pendingPost)
        Post();
}

bool EvEvent::initialize(int eventType, int eventId, KDUint64 jobId, EvEventCallback,
                         const char *text) {
    // Checked before anything changes, so a failed call leaves the record and both flags as they
    // were.
    if (kd::ConsumeFault(&sim::MachineFaults::eventInitializations))
        return false;
    // Starting from a fresh record drops arguments streamed earlier.
    m_record = EvEventRecord();
    m_record.eventType = eventType;
    m_record.eventId = eventId;
    m_record.jobId = jobId;
    m_record.text = text ? text : "";
    m_initialized = true;
    // From here on the destructor raises nothing.
    m_pendingPost = false;
    return true;
}

bool EvEvent::MinorEvent(int minorId, KDUint64 jobId, int) {
    if (!m_initialized)
        return false;
    // The ids are set on a copy, so the object keeps its own for the next call.
    EvEventRecord raised = m_record;
    raised.minorId = minorId;
    raised.jobId = jobId;
    Raise(raised);
    m_record.args.clear();
    return true;
}

EvEvent &EvEvent::operator<<(int value) {
    EvEventArg arg;
    arg.type = kIntegerArgument;
    // Unsigned bits make the shifts well defined for negative values: -2 is stored as FE FF FF FF.
    const std::uint32_t bits = static_cast<std::uint32_t>(value);
    for (int shift = 0; shift < 32; shift += 8)
        arg.data.push_back(static_cast<unsigned char>((bits >> shift) & 0xFF));
    m_record.args.push_back(arg);
    return *this;
}

EvEvent &EvEvent::operator<<(const char *text) {
    EvEventArg arg;
    arg.type = kTextArgument;
    if (text)
        arg.data.assign(text, text + std::strlen(text));
    m_record.args.push_back(arg);
    return *this;
}

void EvEvent::Post() {
    // Cleared so that the destructor does not raise the event again.
    m_pendingPost = false;
    Raise(m_record);
}

namespace kdevent {

std::vector<EvEventRecord> Raised() {
    Recorder &recorder = TheRecorder();
    std::lock_guard<std::mutex> lock(recorder.mutex);
    return recorder.raised;
}

void Clear() {
    Recorder &recorder = TheRecorder();
    std::lock_guard<std::mutex> lock(recorder.mutex);
    recorder.raised.clear();
}

} // namespace kdevent

// The item's state, reporting, flags, values and names. Its texts and metadata are in
// SnapItemTexts.cpp.
#include "hostsim/SnapItem.h"

#include "hostsim/ArrayManagement.h"
#include "hostsim/OSUtil.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <utility>

namespace hostsim {

namespace {

// Building a std::string from a null pointer is undefined, so a null text becomes an empty one
// here.
std::string TextOf(const char *text) {
    return text ? std::string(text) : std::string();
}

// Formats in two passes, the first only to learn the length. That pass reads a copy of args
// because vsnprintf uses up the list it is given. A null format, an error or an empty result gives
// an empty string.
std::string Formatted(const char *format, va_list args) {
    if (!format)
        return std::string();
    va_list probe;
    va_copy(probe, args);
    const int length = std::vsnprintf(nullptr, 0, format, probe);
    va_end(probe);
    if (length <= 0)
        return std::string();
    std::string text(static_cast<std::size_t>(length) + 1, '\0');
    std::vsnprintf(&text[0], text.size(), format, args);
    // Drops the NUL that vsnprintf wrote: "%d-%s" with 12 and "ab" measures 5, is written into 6
    // characters and is cut back to 5.
    text.resize(static_cast<std::size_t>(length));
    return text;
}

} // namespace

SnapItem::SnapItem(ItemData data) : m_data(std::move(data)) {}

// Returns a copy made under the lock, so its fields belong to one moment and later updates do not
// show in it.
ItemData SnapItem::Data() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_data;
}

// The edit runs with m_mutex held, so changes to several fields appear together. It must not call
// Data, Update or another method that takes the lock, since std::mutex is not recursive.
void SnapItem::Update(const std::function<void(ItemData &)> &edit) {
    std::lock_guard<std::mutex> lock(m_mutex);
    edit(m_data);
}

// Keeps only the pointer, which must stay valid while GetNativeOSUtil can use it. Attaching null
// makes that call return false.
void SnapItem::AttachOSUtil(OSUtil *util) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_util = util;
}

std::vector<LogLine> SnapItem::Logs() const {
    return Read(&ItemData::logs);
}
std::vector<ReportLine> SnapItem::Reports() const {
    return Read(&ItemData::reports);
}
int SnapItem::Status() const {
    return Read(&ItemData::status);
}
int SnapItem::ErrorCode() const {
    return Read(&ItemData::errorCode);
}
std::string SnapItem::ErrorText() const {
    return Read(&ItemData::errorText);
}

// ---- names the plug-in sets

int SnapItem::SetSnapName(const char *name) {
    // The script is asked before anything is stored, so a scripted failure leaves the old name in
    // place.
    const Answer answer = m_script.Next(Op::SetSnapName);
    if (answer.kind == Answer::kFail)
        return answer.result;
    Update([&](ItemData &d) { d.snapName = TextOf(name); });
    return 0;
}

void SnapItem::SetSourceDevice(const char *device) {
    // There is no result to return, so the answer is dropped. The call still counts and still uses
    // up a queued answer, and the device is stored whatever the script says.
    m_script.Next(Op::SetSourceDevice);
    Update([&](ItemData &d) { d.sourceDevice = TextOf(device); });
}

void SnapItem::SetSnapDevice(const char *device) {
    m_script.Next(Op::SetSnapDevice);
    RecordReceivedText(TextOf(device));
    Update([&](ItemData &d) { d.snapDevice = TextOf(device); });
}

void SnapItem::SetFilerName(const char *name) {
    m_script.Next(Op::SetFilerName);
    Update([&](ItemData &d) { d.filerName = TextOf(name); });
}

void SnapItem::SetLunPath(const char *path) {
    m_script.Next(Op::SetLunPath);
    Update([&](ItemData &d) { d.lunPath = TextOf(path); });
}

void SnapItem::SetVolumeName(const char *name) {
    m_script.Next(Op::SetVolumeName);
    Update([&](ItemData &d) { d.volumeName = TextOf(name); });
}

// ---- state and reporting

int SnapItem::GetStatus() {
    m_script.Next(Op::GetStatus);
    return Read(&ItemData::status);
}

// Keeps the latest state for GetStatus and appends it to the history too, so repeated values and
// intermediate states remain visible.
void SnapItem::SetStatus(int state) {
    m_script.Next(Op::SetStatus);
    Update([&](ItemData &d) {
        d.status = state;
        d.statusHistory.push_back(state);
    });
}

void SnapItem::SetErrorCode(int code, const char *text) {
    m_script.Next(Op::SetErrorCode);
    RecordReceivedText(TextOf(text));
    Update([&](ItemData &d) {
        d.errorCode = code;
        d.errorText = TextOf(text);
        // The flag keeps a null text apart from an empty one, which errorText alone cannot do
        // because both are stored there as "".
        d.errors.push_back(ErrorSet{code, text != nullptr, TextOf(text)});
    });
}

int SnapItem::GetErrorCode() {
    m_script.Next(Op::GetErrorCode);
    return Read(&ItemData::errorCode);
}

void SnapItem::ReportMessage(int level, const char *text) {
    m_script.Next(Op::ReportMessage);
    RecordReceivedText(TextOf(text));
    Update([&](ItemData &d) { d.reports.push_back(ReportLine{level, TextOf(text)}); });
}

void SnapItem::LogMessage(int level, const char *tag, const char *format, ...) {
    m_script.Next(Op::LogMessage);
    va_list args;
    va_start(args, format);
    // Formatted once, so that the recorded text and the stored log line are the same and args is
    // read only here.
    const std::string text = Formatted(format, args);
    va_end(args);
    RecordReceivedText(text);
    Update([&](ItemData &d) { d.logs.push_back(LogLine{level, TextOf(tag), text}); });
}

// ---- options, groups, flags, replication

bool SnapItem::IsOptionSet(std::uint32_t bit) {
    m_script.Next(Op::IsOptionSet);
    // One matching bit is enough here, unlike IsStateFlagSet. This reads optionBits, while
    // GetOptions returns the separate optionWord.
    return (Read(&ItemData::optionBits) & bit) != 0;
}

std::uint32_t SnapItem::GetOptions() {
    m_script.Next(Op::GetOptions);
    return Read(&ItemData::optionWord);
}

void SnapItem::SetSnapGroupId(KDUint64 groupId) {
    m_script.Next(Op::SetSnapGroupId);
    Update([&](ItemData &d) { d.groupId = groupId; });
}

KDUint64 SnapItem::GetSnapGroupId() {
    m_script.Next(Op::GetSnapGroupId);
    return Read(&ItemData::groupId);
}

KDUint64 SnapItem::GetMountHostId() {
    m_script.Next(Op::GetMountHostId);
    return Read(&ItemData::mountHostId);
}

bool SnapItem::IsStateFlagSet(KDUint64 mask) {
    m_script.Next(Op::IsStateFlagSet);
    // Every bit of the mask must be set: flags 0x2 with mask 0x6 gives false, and flags 0x7 gives
    // true. A zero mask is refused first, because the comparison alone would hold for it.
    return mask != 0 && (Read(&ItemData::stateFlags) & mask) == mask;
}

void SnapItem::SetStateFlags(KDUint64 flags) {
    m_script.Next(Op::SetStateFlags);
    // Adds to the flags already set instead of replacing them: 0x5 with 0x2 becomes 0x7.
    // ClearStateFlags is the way to remove bits.
    Update([&](ItemData &d) { d.stateFlags |= flags; });
}

KDUint64 SnapItem::GetStateFlags() {
    m_script.Next(Op::GetStateFlags);
    return Read(&ItemData::stateFlags);
}

void SnapItem::ClearStateFlags(KDUint64 flags) {
    m_script.Next(Op::ClearStateFlags);
    Update([&](ItemData &d) { d.stateFlags &= ~flags; });
}

int SnapItem::GetReplicationStatus() {
    m_script.Next(Op::GetReplicationStatus);
    return Read(&ItemData::replicationStatus);
}

void SnapItem::SetReplicationStatus(int status) {
    m_script.Next(Op::SetReplicationStatus);
    Update([&](ItemData &d) {
        d.replicationStatus = status;
        d.replicationStatusHistory.push_back(status);
    });
}

void SnapItem::SetReplicaGroupId(KDUint64 groupId) {
    m_script.Next(Op::SetReplicaGroupId);
    Update([&](ItemData &d) { d.replicaGroupId = groupId; });
}

// ---- values

namespace {

// Looks a value up by id; false when the item has none.
template <typename T> bool Lookup(const std::map<int, T> &values, int id, T &out) {
    auto it = values.find(id);
    if (it == values.end())
        return false;
    out = it->second;
    return true;
}

} // namespace

// Returns 0 with *value written, or 1 when the id is unknown or value is null. The caller's
// variable is written only on success.
int SnapItem::GetValue(int id, int *value) {
    const Answer answer = m_script.Next(Op::GetValue);
    if (answer.kind == Answer::kFail)
        return answer.result;
    std::lock_guard<std::mutex> lock(m_mutex);
    int found = 0;
    if (!value || !Lookup(m_data.values, id, found))
        return 1;
    *value = found;
    return 0;
}

int SnapItem::GetValue64(int id, KDUint64 *value) {
    const Answer answer = m_script.Next(Op::GetValue64);
    if (answer.kind == Answer::kFail)
        return answer.result;
    std::lock_guard<std::mutex> lock(m_mutex);
    KDUint64 found = 0;
    if (!value || !Lookup(m_data.values64, id, found))
        return 1;
    *value = found;
    return 0;
}

// A scripted text stands in for the stored one, even for an id the item does not have. When the
// result is false, json keeps what the caller had in it.
bool SnapItem::GetValueJson(int id, std::string &json) {
    const Answer answer = m_script.Next(Op::GetValueJson);
    if (answer.kind == Answer::kFail)
        return false;
    if (answer.kind == Answer::kText) {
        json = answer.text;
        return true;
    }
    std::lock_guard<std::mutex> lock(m_mutex);
    return Lookup(m_data.valuesJson, id, json);
}

int SnapItem::GetInquiryData(int page, unsigned char *buffer, int size) {
    const Answer answer = m_script.Next(Op::GetInquiryData);
    if (answer.kind == Answer::kFail)
        return answer.result;
    std::lock_guard<std::mutex> lock(m_mutex);
    std::vector<unsigned char> data;
    if (!buffer || size <= 0 || !Lookup(m_data.inquiry, page, data))
        return -1;
    // Clearing the whole buffer first leaves zeros after a short page: 4 bytes into a buffer of 8
    // end in 4 zeros. A page longer than the buffer is cut to its size and still returns 0.
    std::memset(buffer, 0, static_cast<std::size_t>(size));
    std::memcpy(buffer, data.data(), std::min(data.size(), static_cast<std::size_t>(size)));
    return 0;
}

int SnapItem::GetSourceDeviceName(std::string &name) {
    const Answer answer = m_script.Next(Op::GetSourceDeviceName);
    if (answer.kind == Answer::kFail)
        return answer.result;
    std::lock_guard<std::mutex> lock(m_mutex);
    // The separately set name wins; when it is empty, the source device takes its place.
    name = m_data.sourceDeviceName.empty() ? m_data.sourceDevice : m_data.sourceDeviceName;
    return 0;
}

bool SnapItem::GetNativeOSUtil(KDSO::KDOSUtil **util) {
    const Answer answer = m_script.Next(Op::GetNativeOSUtil);
    OSUtil *attached = nullptr;
    {
        // The lock covers only the read of the pointer, so NewSharedHandle runs without the item's
        // mutex held.
        std::lock_guard<std::mutex> lock(m_mutex);
        attached = m_util;
    }
    if (answer.kind == Answer::kFail || !attached || !util)
        return false;
    *util = attached->NewSharedHandle();
    return true;
}

} // namespace hostsim

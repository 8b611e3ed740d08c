/*
 * Simulates a host's report database of arrays, pools, volumes, LUNs and mount paths, kept as rows
 * in memory. Callers get heap-allocated records that each hold a reference to one row, so what
 * they set lands straight in the database and can be read back through the row queries. Scripted
 * operations first ask the script for an answer, and a failing answer ends the call before the
 * database is touched. Rows are either known beforehand or marked as added during the run, and the
 * two kinds are listed and found differently. One mutex guards the rows and the count of live
 * records, and lists go back through the matching delete call.
 */
#include "hostsim/VolSnapArrayInfoRecorder.h"

#include "hostsim/ArrayManagement.h"
#include "sim/Find.h"
#include "sim/World.h"

#include <cstring>

namespace hostsim {

namespace {

// std::mutex is not recursive, so code that runs under a Guard must not call anything that locks
// the recorder's mutex again.
typedef std::lock_guard<std::mutex> Guard;

// Turns a null text into an empty one, since building a std::string from a null pointer is
// undefined.
std::string Text(const char *text) {
    return text ? text : "";
}

// Copies value into a buffer of size bytes; false when it does not fit.
bool CopyOut(const std::string &value, char *buffer, int size) {
    // The >= keeps one byte for the NUL: "abc" needs a size of at least 4. The size <= 0 test
    // comes first, so the cast never sees a negative number.
    if (!buffer || size <= 0 || value.size() >= static_cast<std::size_t>(size))
        return false;
    // c_str() ends in a NUL, so size() + 1 bytes copy the text and its terminator together.
    std::memcpy(buffer, value.c_str(), value.size() + 1);
    return true;
}

// Builds the index key from an owner id and up to two names. The separator keeps neighbouring
// parts apart, so the names "ab" and "c" give a different key from "a" and "bc". A pool has no
// second name, so array 7 and "p1" give "7", "p1" and an empty last part.
std::string Key(int id, const std::string &a, const std::string &b = std::string()) {
    return std::to_string(id) + '\x1f' + a + '\x1f' + b;
}

// Base of the records handed out: counts itself among the live records.
class RecordBase {
  public:
    // Takes no lock and does not count the record; HandOut raises the count, and it runs while the
    // mutex is already held.
    explicit RecordBase(VolSnapArrayInfoRecorder &owner) : owner_(owner) {}
    // Locks the owner's mutex, so a record must not be deleted by code that holds it.
    ~RecordBase() {
        Guard guard(owner_.Mutex());
        owner_.Released();
    }

  protected:
    // Runs one row change under the owner's mutex. The callable must not lock that mutex itself.
    template <typename F> void Write(F &&write) {
        Guard guard(owner_.Mutex());
        write();
    }
    // The setters call this before Write, so the text is recorded without the mutex being held by
    // the setter.
    void Received(const char *text) { RecordReceivedText(Text(text)); }
    // A reference, not ownership: the recorder must outlive every record it hands out, because the
    // destructor still uses it.
    VolSnapArrayInfoRecorder &owner_;
};

// Writes go through to the ArrayRow in the recorder, so they stay after the record is deleted.
class ArrayRecord : public KDSO::ArrayReportInfo, RecordBase {
  public:
    ArrayRecord(VolSnapArrayInfoRecorder &owner, ArrayRow &row) : RecordBase(owner), row_(row) {}
    int GetArrayId() override { return row_.id; }
    int GetArrayNameAndType(char *name, int size, int &arrayValue) override {
        // Only kFail is looked at here; any other answer gives the normal result. The scripted
        // result code is not used, and the caller sees -1.
        if (owner_.Script().Next(Op::GetArrayNameAndType).kind == Answer::kFail)
            return -1;
        // Set before the name is copied, so arrayValue is filled in even when a short buffer makes
        // the call return -1.
        arrayValue = row_.arrayValue;
        return CopyOut(row_.name, name, size) ? 0 : -1;
    }
    void SetCollected(int collected) override {
        Write([&] { row_.collected = collected; });
    }
    void SetErrorCode(int code) override {
        Write([&] { row_.errorCode = code; });
    }
    void SetSpaceValue1MB(KDUint64 value) override {
        Write([&] { row_.space1 = value; });
    }
    void SetSpaceValue3MB(KDUint64 value) override {
        Write([&] { row_.space3 = value; });
    }
    void SetSystemText1(const char *text) override { SetText(0, text); }
    void SetSystemText2(const char *text) override { SetText(1, text); }
    void SetSystemText3(const char *text) override { SetText(2, text); }
    void SetSystemText4(const char *text) override { SetText(3, text); }
    void SetSystemText5(const char *text) override { SetText(4, text); }
    void SetAdminConsoleURL(const char *url) override {
        Received(url);
        Write([&] { row_.consoleUrl = Text(url); });
    }

  private:
    // The five numbered setters map to indexes 0 to 4, so SetSystemText3 writes systemTexts[2].
    void SetText(int index, const char *text) {
        Received(text);
        Write([&] { row_.systemTexts[index] = Text(text); });
    }
    ArrayRow &row_;
};

// Handed out for known pools by the list call, and by FindStoragePool for added ones too.
class PoolRecord : public KDSO::StoragePoolReportInfo, RecordBase {
  public:
    PoolRecord(VolSnapArrayInfoRecorder &owner, PoolRow &row) : RecordBase(owner), row_(row) {}
    int GetPoolNameAndId(char *name, int size, int &poolId) override {
        if (owner_.Script().Next(Op::GetPoolNameAndId).kind == Answer::kFail)
            return -1;
        // The id is the recorder's own row id, the same one FindStoragePool gives, and it is set
        // even if the name does not fit.
        poolId = row_.id;
        return CopyOut(row_.name, name, size) ? 0 : -1;
    }
    void SetCollected(int collected) override {
        Write([&] { row_.collected = collected; });
    }
    void SetErrorCode(int code) override {
        Write([&] { row_.errorCode = code; });
    }
    void SetStatus(int status) override {
        Write([&] { row_.status = status; });
    }
    void SetSpaceValue1MB(KDUint64 value) override {
        Write([&] { row_.space1 = value; });
    }
    void SetSpaceValue2MB(KDUint64 value) override {
        Write([&] { row_.space2 = value; });
    }
    void SetSpaceValue3MB(KDUint64 value) override {
        Write([&] { row_.space3 = value; });
    }
    void SetPoolValueA(std::uint32_t value) override {
        Write([&] { row_.valueA = value; });
    }
    void SetPoolValueB(std::uint32_t value) override {
        Write([&] { row_.valueB = value; });
    }
    void SetPoolText(const char *text) override {
        Received(text);
        Write([&] { row_.text = Text(text); });
    }

  private:
    PoolRow &row_;
};

class VolumeRecord : public KDSO::VolumeReportInfo, RecordBase {
  public:
    VolumeRecord(VolSnapArrayInfoRecorder &owner, VolumeRow &row) : RecordBase(owner), row_(row) {}
    int GetVolumeDetails(char *name, int nameSize, char *path, int pathSize,
                         int &volumeId) override {
        if (owner_.Script().Next(Op::GetVolumeDetails).kind == Answer::kFail)
            return -1;
        volumeId = row_.id;
        // The && stops at the first text that does not fit. With a path buffer that is too short
        // the call returns -1, yet name and volumeId are already written.
        return CopyOut(row_.name, name, nameSize) && CopyOut(row_.path, path, pathSize) ? 0 : -1;
    }
    void SetCollected(int collected) override {
        Write([&] { row_.collected = collected; });
    }
    void SetErrorCode(int code) override {
        Write([&] { row_.errorCode = code; });
    }
    void SetStatus(int status) override {
        Write([&] { row_.status = status; });
    }
    void SetSpaceValue1MB(KDUint64 value) override {
        Write([&] { row_.space1 = value; });
    }
    void SetSpaceValue2MB(KDUint64 value) override {
        Write([&] { row_.space2 = value; });
    }
    void SetSpaceValue3MB(KDUint64 value) override {
        Write([&] { row_.space3 = value; });
    }
    // Changes the row only. The lookup index keeps the path the volume was created with, so
    // FindVolume still matches on that one.
    void SetPath(const char *path) override {
        Received(path);
        Write([&] { row_.path = Text(path); });
    }
    void SetVolumeText(const char *text) override {
        Received(text);
        Write([&] { row_.text = Text(text); });
    }

  private:
    VolumeRow &row_;
};

class LunRecord : public KDSO::LUNReportInfo, RecordBase {
  public:
    LunRecord(VolSnapArrayInfoRecorder &owner, LunRow &row) : RecordBase(owner), row_(row) {}
    int GetLunDetails(char *name, int nameSize, char *path, int pathSize) override {
        if (owner_.Script().Next(Op::GetLunDetails).kind == Answer::kFail)
            return -1;
        // Gives no LUN id, unlike the volume call. Both texts must fit for a 0; a name may be
        // written already when the path fails.
        return CopyOut(row_.name, name, nameSize) && CopyOut(row_.path, path, pathSize) ? 0 : -1;
    }
    void SetCollected(int collected) override {
        Write([&] { row_.collected = collected; });
    }
    void SetErrorCode(int code) override {
        Write([&] { row_.errorCode = code; });
    }
    void SetStatus(int status) override {
        Write([&] { row_.status = status; });
    }
    void SetSize(KDUint64 bytes) override {
        Write([&] { row_.size = bytes; });
    }
    void SetSpaceValue2(KDUint64 bytes) override {
        Write([&] { row_.used = bytes; });
    }
    void SetSpaceRemainder(KDUint64 bytes) override {
        Write([&] { row_.remainder = bytes; });
    }
    // Changes the row's name but not its index key, so FindLun keeps matching the name given at
    // creation.
    void SetLunName(const char *name) override {
        Received(name);
        Write([&] { row_.name = Text(name); });
    }
    void SetIntValue(int value) override {
        Write([&] { row_.intValue = value; });
    }
    void SetPath(const char *path) override {
        Received(path);
        Write([&] { row_.path = Text(path); });
    }
    void SetLunText1(const char *text) override { SetText(0, text); }
    void SetLunText2(const char *text) override { SetText(1, text); }
    void SetLunText3(const char *text) override { SetText(2, text); }

  private:
    // SetLunText1 to SetLunText3 map to indexes 0 to 2, the same slots that AddLun fills from its
    // own text arguments.
    void SetText(int index, const char *text) {
        Received(text);
        Write([&] { row_.texts[index] = Text(text); });
    }
    LunRow &row_;
};

class MountPathRecord : public KDSO::MountPathInfo, RecordBase {
  public:
    MountPathRecord(VolSnapArrayInfoRecorder &owner, MountPathRow &row)
        : RecordBase(owner), row_(row) {}
    int GetDeviceList(char **&devices, int &count) override {
        const Answer answer = owner_.Script().Next(Op::MountPathGetDeviceList);
        // Both outputs are cleared before the answer is checked, so a failed call leaves a null
        // list that DeleteDeviceList accepts.
        devices = nullptr;
        count = 0;
        // Unlike the name getters of the other records, this passes on the scripted result code.
        if (answer.kind == Answer::kFail)
            return answer.result;
        count = static_cast<int>(row_.devices.size());
        // One extra slot holds the closing null, which count leaves out. Two devices give three
        // slots and a count of 2; no devices still give an allocated list that has to be freed.
        devices = new char *[row_.devices.size() + 1];
        for (std::size_t i = 0; i < row_.devices.size(); ++i) {
            devices[i] = new char[row_.devices[i].size() + 1];
            std::memcpy(devices[i], row_.devices[i].c_str(), row_.devices[i].size() + 1);
        }
        devices[row_.devices.size()] = nullptr;
        return 0;
    }
    // Frees what GetDeviceList allocated: each text, then the array. The count must be the one
    // handed out with the list, since the loop does not look for the closing null.
    int DeleteDeviceList(char **devices, int count) override {
        if (!devices)
            return 0;
        for (int i = 0; i < count; ++i)
            delete[] devices[i];
        delete[] devices;
        return 0;
    }
    int GetMountPathValue(int &value) override {
        value = 0;
        return 0;
    }
    void SetVolumeId(int id) override {
        Write([&] { row_.volumeId = id; });
    }
    void SetLunId(int id) override {
        Write([&] { row_.lunId = id; });
    }

  private:
    // The setters store the volume and LUN ids in this row, where MountPath(index) shows them;
    // both start out unset.
    MountPathRow &row_;
};

// Creates a record over the row and counts it as live. The caller must hold the recorder's mutex,
// because live is the shared counter that the record destructor reports to.
template <typename Record, typename Interface, typename Row>
void HandOut(VolSnapArrayInfoRecorder &owner, Row &row, Interface *&out, int &live) {
    out = new Record(owner, row);
    ++live;
}

// Deletes the records, then the array. It must run without the recorder's mutex, as each record's
// destructor takes it. A null list is accepted and does nothing.
template <typename Interface> int DeleteList(Interface **list, int count) {
    if (!list)
        return 0;
    for (int i = 0; i < count; ++i)
        delete list[i];
    delete[] list;
    return 0;
}

// Builds a null-terminated list with one record per id, in the order of ids. Runs under the
// recorder's mutex. Each id must have a row, since at() throws for a missing one.
template <typename Record, typename Interface, typename Rows>
Interface **MakeList(VolSnapArrayInfoRecorder &owner, Rows &rows, const std::vector<int> &ids,
                     int &count, int &live) {
    Interface **list = new Interface *[ids.size() + 1];
    count = 0;
    // The count grows as each slot is filled, so it ends as the number of records and as the index
    // of the closing null.
    for (int id : ids)
        HandOut<Record>(owner, rows.at(id), list[count++], live);
    list[count] = nullptr;
    return list;
}

// Returns copies, so a caller can read them after the lock is gone and sees no later changes.
template <typename Rows> std::vector<typename Rows::mapped_type> Values(const Rows &rows) {
    std::vector<typename Rows::mapped_type> values;
    for (const auto &entry : rows)
        values.push_back(entry.second);
    return values;
}

// Gives the first entry whose name or one of its aliases matches by sim::SameName. The pointer
// leads into the world's own list, so the caller must hold the world lock for as long as it is
// used.
const sim::RegisteredArray *RegisteredByName(const sim::World &world, const std::string &name) {
    for (const sim::RegisteredArray &entry : world.product.arrays) {
        if (sim::SameName(entry.name, name))
            return &entry;
        for (const std::string &alias : entry.aliases)
            if (sim::SameName(alias, name))
                return &entry;
    }
    return nullptr;
}

// Matches on controlHostId, the value that associatedClusterId refers to. The pointer has the same
// lifetime rule as in RegisteredByName.
const sim::RegisteredArray *RegisteredById(const sim::World &world, int id) {
    for (const sim::RegisteredArray &entry : world.product.arrays)
        if (entry.controlHostId == id)
            return &entry;
    return nullptr;
}

} // namespace

std::vector<std::string> VolSnapArrayInfoRecorder::AliasLists() const {
    Guard guard(m_mutex);
    return m_aliasLists;
}

int VolSnapArrayInfoRecorder::SetArrayAliases(const char *aliases) {
    const Answer answer = m_script.Next(Op::SetArrayAliases);
    const std::string text = Text(aliases);
    // Recorded before the mutex is taken, as in the other calls that receive text.
    RecordReceivedText(text);
    {
        Guard guard(m_mutex);
        // Each call appends one entry, even for a null argument (kept as an empty text) and even
        // when the scripted answer is a failure.
        m_aliasLists.push_back(text);
    }
    return answer.kind == Answer::kFail ? answer.result : 0;
}

// Asks the script for the answer to op, and so must be called once per operation. result is
// written only when this returns true.
bool VolSnapArrayInfoRecorder::Failed(Op op, int &result) {
    const Answer answer = m_script.Next(op);
    if (answer.kind != Answer::kFail)
        return false;
    result = answer.result;
    return true;
}

// ---- the database

void VolSnapArrayInfoRecorder::AddArray(int id, const std::string &name, int arrayValue) {
    Guard guard(m_mutex);
    // Marks the arrays as given, so EnsureArrays will not add the registered ones from the world
    // to them.
    m_arraysGiven = true;
    ArrayRow &row = m_arrays[id];
    row.id = id;
    row.name = name;
    row.arrayValue = arrayValue;
    // Lists follow this order of adding. Use each id once: a repeated id overwrites the row but is
    // listed again.
    m_arrayOrder.push_back(id);
}

// Fills the arrays from the simulated world on first use, unless AddArray has supplied some. It is
// a one-time copy, so arrays registered later do not appear.
void VolSnapArrayInfoRecorder::EnsureArrays() {
    if (m_arraysGiven)
        return;
    m_arraysGiven = true;
    sim::Lock lock(sim::WorldMutex());
    for (const sim::RegisteredArray &entry : sim::TheWorld().product.arrays) {
        if (entry.hostFlags & 1)
            continue; // a management server
        // The row id is the controlHostId, so ids in the list match the ones used in the world.
        // arrayValue is left at its default.
        ArrayRow &row = m_arrays[entry.controlHostId];
        row.id = entry.controlHostId;
        row.name = entry.name;
        m_arrayOrder.push_back(entry.controlHostId);
    }
}

int VolSnapArrayInfoRecorder::AddKnownPool(int arrayId, const std::string &name) {
    Guard guard(m_mutex);
    const int id = NextId();
    PoolRow &row = m_pools[id];
    row.id = id;
    row.arrayId = arrayId;
    row.name = name;
    // The index serves FindStoragePool, while the per-array list below serves
    // GetKnownStoragePoolList; a known pool needs both.
    m_poolIndex[Key(arrayId, name)] = id;
    m_poolsByArray[arrayId].push_back(id);
    return id;
}

// Creates the row and its index entry for known and added volumes alike. It does not lock, so the
// caller must hold m_mutex.
int VolSnapArrayInfoRecorder::NewVolume(int arrayId, const std::string &name,
                                        const std::string &path, bool added) {
    const int id = NextId();
    VolumeRow &row = m_volumes[id];
    row.id = id;
    row.arrayId = arrayId;
    row.name = name;
    row.path = path;
    row.added = added;
    // A second volume with the same array, name and path gets its own row, and the index then
    // points to the newer one.
    m_volumeIndex[Key(arrayId, name, path)] = id;
    // Only known volumes enter the per-array list, which keeps volumes added during the run out of
    // GetKnownVolumeList.
    if (!added)
        m_volumesByArray[arrayId].push_back(id);
    return id;
}

// The LUN counterpart of NewVolume, keyed by the owning volume's row id. The caller must hold
// m_mutex here too.
int VolSnapArrayInfoRecorder::NewLun(int volumeId, const std::string &name, const std::string &path,
                                     bool added) {
    const int id = NextId();
    LunRow &row = m_luns[id];
    row.id = id;
    row.volumeId = volumeId;
    row.name = name;
    row.path = path;
    row.added = added;
    m_lunIndex[Key(volumeId, name, path)] = id;
    if (!added)
        m_lunsByVolume[volumeId].push_back(id);
    return id;
}

int VolSnapArrayInfoRecorder::AddKnownVolume(int arrayId, const std::string &name,
                                             const std::string &path) {
    Guard guard(m_mutex);
    return NewVolume(arrayId, name, path, false);
}

int VolSnapArrayInfoRecorder::AddKnownLun(int volumeId, const std::string &name,
                                          const std::string &path) {
    Guard guard(m_mutex);
    return NewLun(volumeId, name, path, false);
}

int VolSnapArrayInfoRecorder::AddMountPath(const std::vector<std::string> &devices) {
    Guard guard(m_mutex);
    m_mountPaths.push_back(MountPathRow{devices, std::nullopt, std::nullopt});
    // The index of the new entry, to be passed to MountPath: the first call returns 0.
    return static_cast<int>(m_mountPaths.size()) - 1;
}

std::vector<ArrayRow> VolSnapArrayInfoRecorder::Arrays() const {
    Guard guard(m_mutex);
    std::vector<ArrayRow> rows;
    // Walks the order list, so the rows come out as they were added. This does not load the
    // world's arrays; without AddArray it is empty until GetArrayList has run.
    for (int id : m_arrayOrder)
        rows.push_back(m_arrays.at(id));
    return rows;
}

std::vector<PoolRow> VolSnapArrayInfoRecorder::Pools() const {
    Guard guard(m_mutex);
    return Values(m_pools);
}

std::vector<VolumeRow> VolSnapArrayInfoRecorder::Volumes() const {
    Guard guard(m_mutex);
    return Values(m_volumes);
}

std::vector<LunRow> VolSnapArrayInfoRecorder::Luns() const {
    Guard guard(m_mutex);
    return Values(m_luns);
}

std::optional<PoolRow> VolSnapArrayInfoRecorder::Pool(int arrayId, const std::string &name) const {
    // Takes no lock here because Pools() locks m_mutex itself. The search runs on a copy of the
    // rows.
    for (const PoolRow &row : Pools())
        if (row.arrayId == arrayId && row.name == name)
            return row;
    return std::nullopt;
}

std::optional<VolumeRow> VolSnapArrayInfoRecorder::Volume(int arrayId,
                                                          const std::string &name) const {
    // The path is not compared, so with several volumes of one name in the array the first one met
    // is returned.
    for (const VolumeRow &row : Volumes())
        if (row.arrayId == arrayId && row.name == name)
            return row;
    return std::nullopt;
}

std::optional<LunRow> VolSnapArrayInfoRecorder::Lun(const std::string &path) const {
    // Searches the LUNs of all volumes by their current path, including one changed through
    // SetPath.
    for (const LunRow &row : Luns())
        if (row.path == path)
            return row;
    return std::nullopt;
}

MountPathRow VolSnapArrayInfoRecorder::MountPath(int index) const {
    Guard guard(m_mutex);
    // at() throws for an index out of range; a negative index becomes a huge one in the cast and
    // throws as well.
    return m_mountPaths.at(static_cast<std::size_t>(index));
}

std::vector<std::string> VolSnapArrayInfoRecorder::RegisteredPaths() const {
    Guard guard(m_mutex);
    return m_registeredPaths;
}

int VolSnapArrayInfoRecorder::LiveRecords() const {
    Guard guard(m_mutex);
    // Back at its earlier value once each record handed out since then has been deleted, which
    // makes leaked records visible.
    return m_liveRecords;
}

// ---- lists

int VolSnapArrayInfoRecorder::GetArrayList(KDSO::ArrayReportInfo **&list, int &count) {
    // The outputs are cleared first, so a scripted failure leaves a null list and a count of 0.
    // The other list calls follow the same order.
    list = nullptr;
    count = 0;
    int result = 0;
    if (Failed(Op::GetArrayList, result))
        return result;
    EnsureArrays();
    Guard guard(m_mutex);
    list = MakeList<ArrayRecord, KDSO::ArrayReportInfo>(*this, m_arrays, m_arrayOrder, count,
                                                        m_liveRecords);
    return 0;
}

int VolSnapArrayInfoRecorder::GetKnownStoragePoolList(KDSO::StoragePoolReportInfo **&list,
                                                      int &count, int arrayId) {
    list = nullptr;
    count = 0;
    int result = 0;
    if (Failed(Op::GetKnownStoragePoolList, result))
        return result;
    Guard guard(m_mutex);
    // operator[] makes an empty entry for an unknown array, so that case gives result 0, a count
    // of 0 and a list holding just the closing null. As it may insert, it needs the lock.
    list = MakeList<PoolRecord, KDSO::StoragePoolReportInfo>(
        *this, m_pools, m_poolsByArray[arrayId], count, m_liveRecords);
    return 0;
}

int VolSnapArrayInfoRecorder::GetKnownVolumeList(KDSO::VolumeReportInfo **&list, int &count,
                                                 int arrayId) {
    list = nullptr;
    count = 0;
    int result = 0;
    if (Failed(Op::GetKnownVolumeList, result))
        return result;
    Guard guard(m_mutex);
    list = MakeList<VolumeRecord, KDSO::VolumeReportInfo>(
        *this, m_volumes, m_volumesByArray[arrayId], count, m_liveRecords);
    return 0;
}

int VolSnapArrayInfoRecorder::GetKnownLunList(KDSO::LUNReportInfo **&list, int &count,
                                              int volumeId) {
    list = nullptr;
    count = 0;
    int result = 0;
    if (Failed(Op::GetKnownLunList, result))
        return result;
    Guard guard(m_mutex);
    // volumeId is the recorder's row id, as given by GetVolumeDetails or FindVolume, not a
    // caller's temporary id.
    list = MakeList<LunRecord, KDSO::LUNReportInfo>(*this, m_luns, m_lunsByVolume[volumeId], count,
                                                    m_liveRecords);
    return 0;
}

int VolSnapArrayInfoRecorder::GetMagneticMountPathList(KDSO::MountPathInfo **&list, int &count) {
    list = nullptr;
    count = 0;
    int result = 0;
    if (Failed(Op::GetMagneticMountPathList, result))
        return result;
    Guard guard(m_mutex);
    // Mount paths have no id list, so the array is built here instead of in MakeList, with the
    // same closing null and live count.
    list = new KDSO::MountPathInfo *[m_mountPaths.size() + 1];
    for (MountPathRow &row : m_mountPaths)
        HandOut<MountPathRecord>(*this, row, list[count++], m_liveRecords);
    list[count] = nullptr;
    return 0;
}

int VolSnapArrayInfoRecorder::DeleteArrayList(KDSO::ArrayReportInfo **list, int count) {
    int result = 0;
    // On a scripted failure nothing is freed: the list and its records stay valid and still count
    // as live. DeleteList runs without m_mutex, which the record destructors need. The other
    // delete calls work the same way.
    return Failed(Op::DeleteArrayList, result) ? result : DeleteList(list, count);
}

int VolSnapArrayInfoRecorder::DeleteStoragePoolList(KDSO::StoragePoolReportInfo **list, int count) {
    int result = 0;
    return Failed(Op::DeleteStoragePoolList, result) ? result : DeleteList(list, count);
}

int VolSnapArrayInfoRecorder::DeleteVolumeList(KDSO::VolumeReportInfo **list, int count) {
    int result = 0;
    return Failed(Op::DeleteVolumeList, result) ? result : DeleteList(list, count);
}

int VolSnapArrayInfoRecorder::DeleteLunList(KDSO::LUNReportInfo **list, int count) {
    int result = 0;
    return Failed(Op::DeleteLunList, result) ? result : DeleteList(list, count);
}

int VolSnapArrayInfoRecorder::DeleteMagneticMountPathList(KDSO::MountPathInfo **list, int count) {
    int result = 0;
    return Failed(Op::DeleteMagneticMountPathList, result) ? result : DeleteList(list, count);
}

// ---- additions

int VolSnapArrayInfoRecorder::AddArrayVolumePath(const char *arrayName, const char *volumeName,
                                                 int &id, const char *lunName,
                                                 const char *lunPath) {
    int result = 0;
    if (Failed(Op::AddArrayVolumePath, result))
        return result;
    const std::string array = Text(arrayName), volume = Text(volumeName), lun = Text(lunName);
    RecordReceivedText(array + "|" + volume + "|" + lun + "|" + Text(lunPath));
    Guard guard(m_mutex);
    // Every successful call is logged, repeats included, whereas the id below is shared by equal
    // keys.
    m_registeredPaths.push_back(array + "|" + volume + "|" + lun + "|" + Text(lunPath));
    // The LUN path is not part of the key, so the same array, volume and LUN with another path get
    // the same id.
    const std::string key = array + '\x1f' + volume + '\x1f' + lun;
    auto found = m_pathIds.find(key);
    // The counter moves on only for a new key. If the next id is 5, a new triple gets 5, a repeat
    // of it gets 5 again, and the next new triple gets 6.
    if (found == m_pathIds.end())
        found = m_pathIds.emplace(key, m_nextPathId++).first;
    id = found->second;
    return 0;
}

int VolSnapArrayInfoRecorder::AddStoragePool(int arrayValue, int arrayId, const char *poolName,
                                             int &poolId) {
    int result = 0;
    if (Failed(Op::AddStoragePool, result))
        return result;
    RecordReceivedText(Text(poolName));
    Guard guard(m_mutex);
    const int id = NextId();
    PoolRow &row = m_pools[id];
    row.id = id;
    row.arrayId = arrayId;
    row.name = Text(poolName);
    row.added = true;
    row.arrayValue = arrayValue;
    // The pool goes into the index but not into m_poolsByArray: FindStoragePool can return it,
    // while GetKnownStoragePoolList leaves it out.
    m_poolIndex[Key(arrayId, row.name)] = id;
    poolId = id;
    return 0;
}

int VolSnapArrayInfoRecorder::AddVolume(int volumeId, int arrayId, std::string volumeName,
                                        std::string volumePath, KDUint64 totalBytes,
                                        KDUint64 usedBytes, std::string volumeText, int status,
                                        int poolId, std::string /*extra*/) {
    int result = 0;
    if (Failed(Op::AddVolume, result))
        return result;
    RecordReceivedText(volumeName + "|" + volumePath + "|" + volumeText);
    Guard guard(m_mutex);
    // NewVolume makes the row under a fresh id; the caller's volumeId is kept beside it only as
    // the temporary id.
    const int id = NewVolume(arrayId, volumeName, volumePath, true);
    VolumeRow &row = m_volumes[id];
    row.temporaryId = volumeId;
    // The byte counts are stored as passed, without conversion.
    row.space1 = totalBytes;
    row.space2 = usedBytes;
    row.text = volumeText;
    row.status = status;
    row.poolId = poolId;
    // Lets a later AddLun name this volume by the caller's id. When a temporary id is used again,
    // the latest volume takes it over.
    m_volumeByTemporaryId[volumeId] = id;
    return 0;
}

int VolSnapArrayInfoRecorder::AddLun(int lunId, int volumeId, std::string lunName,
                                     std::string lunPath, KDUint64 sizeBytes, KDUint64 usedBytes,
                                     std::string lunText2, int offline, std::string lunText3) {
    int result = 0;
    if (Failed(Op::AddLun, result))
        return result;
    RecordReceivedText(lunName + "|" + lunPath + "|" + lunText2 + "|" + lunText3);
    Guard guard(m_mutex);
    const auto temporary = m_volumeByTemporaryId.find(volumeId);
    // A negative volumeId is a temporary id from AddVolume and is replaced by the row id. If
    // AddVolume was called with -1 and made row 12, a LUN for -1 is stored under 12. A volumeId of
    // 0 or more, or a negative one that was never added, is used as it is.
    const int owner =
        volumeId < 0 && temporary != m_volumeByTemporaryId.end() ? temporary->second : volumeId;
    const int id = NewLun(owner, lunName, lunPath, true);
    LunRow &row = m_luns[id];
    row.temporaryId = lunId;
    row.size = sizeBytes;
    row.used = usedBytes;
    // Slots 1 and 2 are the ones SetLunText2 and SetLunText3 write; slot 0 is not set by this
    // call.
    row.texts[1] = lunText2;
    row.texts[2] = lunText3;
    row.offline = offline != 0;
    row.status = offline ? KDSO::REPORT_STATUS_OFFLINE : KDSO::REPORT_STATUS_ONLINE;
    return 0;
}

// ---- credentials and finds

int VolSnapArrayInfoRecorder::GetArrayCredentials(const char *name, char *registeredName,
                                                  int registeredSize, char *clusterName,
                                                  int clusterSize, char *vserverName,
                                                  int vserverSize, char *login, int loginSize,
                                                  char *password, int passwordSize, char *extra,
                                                  int extraSize) {
    int result = 0;
    if (Failed(Op::GetArrayCredentials, result))
        return result;
    // Held to the end of the method, because entry, cluster and credentials all point into the
    // world.
    sim::Lock lock(sim::WorldMutex());
    const sim::World &world = sim::TheWorld();
    const sim::RegisteredArray *entry = RegisteredByName(world, Text(name));
    if (!entry)
        return -1;
    // An entry that has a cluster but no user name of its own is reached with the cluster's login.
    // An entry with its own user name uses that, even if it belongs to a cluster.
    const bool tunnelled = entry->associatedClusterId != 0 && entry->userName.empty();
    const sim::RegisteredArray *cluster =
        tunnelled ? RegisteredById(world, entry->associatedClusterId) : nullptr;
    // If the associated cluster is not registered, this falls back to the entry itself.
    const sim::RegisteredArray &credentials = cluster ? *cluster : *entry;
    // Copies in order and stops at the first text that does not fit, so earlier buffers may be
    // filled when the result is -1. Every buffer, extra included, must be non-null and have room.
    const bool copied = CopyOut(entry->name, registeredName, registeredSize) &&
                        CopyOut(cluster ? cluster->name : "", clusterName, clusterSize) &&
                        CopyOut(entry->vserver, vserverName, vserverSize) &&
                        CopyOut(credentials.userName, login, loginSize) &&
                        CopyOut(credentials.password, password, passwordSize) &&
                        CopyOut("", extra, extraSize);
    return copied ? 0 : -1;
}

int VolSnapArrayInfoRecorder::FindVolume(KDSO::VolumeReportInfo *&record, int &volumeId,
                                         std::string volumeName, std::string volumePath,
                                         int arrayId) {
    record = nullptr;
    int result = 0;
    if (Failed(Op::FindVolume, result))
        return result;
    Guard guard(m_mutex);
    const auto found = m_volumeIndex.find(Key(arrayId, volumeName, volumePath));
    // An added volume counts as not found, because this looks only for volumes known beforehand.
    // The result 1 means no match, and volumeId is then left unchanged.
    if (found == m_volumeIndex.end() || m_volumes.at(found->second).added)
        return 1;
    volumeId = found->second;
    HandOut<VolumeRecord>(*this, m_volumes.at(found->second), record, m_liveRecords);
    return 0;
}

int VolSnapArrayInfoRecorder::FindLun(KDSO::LUNReportInfo *&record, std::string lunName,
                                      std::string lunPath, int volumeId) {
    record = nullptr;
    int result = 0;
    if (Failed(Op::FindLun, result))
        return result;
    Guard guard(m_mutex);
    // volumeId is part of the key, so the same LUN name and path under another volume do not
    // match.
    const auto found = m_lunIndex.find(Key(volumeId, lunName, lunPath));
    if (found == m_lunIndex.end() || m_luns.at(found->second).added)
        return 1;
    // The record is not part of a list, but it counts as live in the same way and has to be
    // deleted by the caller.
    HandOut<LunRecord>(*this, m_luns.at(found->second), record, m_liveRecords);
    return 0;
}

int VolSnapArrayInfoRecorder::FindStoragePool(KDSO::StoragePoolReportInfo *&record, int &poolId,
                                              std::string poolName, int &arrayId) {
    record = nullptr;
    int result = 0;
    if (Failed(Op::FindStoragePool, result))
        return result;
    Guard guard(m_mutex);
    const auto found = m_poolIndex.find(Key(arrayId, poolName));
    // There is no check for added here, so a pool from AddStoragePool is found as well, unlike
    // added volumes and LUNs. arrayId is only read, though it is passed by reference.
    if (found == m_poolIndex.end())
        return 1;
    poolId = found->second;
    HandOut<PoolRecord>(*this, m_pools.at(found->second), record, m_liveRecords);
    return 0;
}

} // namespace hostsim

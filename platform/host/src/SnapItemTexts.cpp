// The item's text getters, its metadata and its array-management entry.
#include "hostsim/SnapItem.h"

#include "TextAnswer.h"
#include "TextSplit.h"
#include "hostsim/ArrayManagement.h"

#include <cstdlib>
#include <vector>

namespace hostsim {

using detail::AnswerItemText;
using detail::HostText;

namespace {

// Adds no separator, so the parts "ab" and "cd" give "abcd".
std::string Joined(const std::vector<std::string> &parts) {
    std::string text;
    for (const std::string &part : parts)
        text += part;
    return text;
}

// The names an alias list offers, in order. Three forms reach the host: plain names joined
// by '|'; "##cmode##" followed by role groups "<role>$<name>,<name>|"; either of them behind
// a "##arrayNum##<control-host id>##<matched name>##" prefix, whose control-host id names
// the entry directly.
std::vector<std::string> OfferedNames(std::string names, std::optional<int> &controlHostId) {
    const std::string numberTag = "##arrayNum##";
    // In "##arrayNum##7##fas1##a|b" the id 7 ends at the next "##", the matched name fas1 ends at
    // the one after it, and "a|b" is left to split. The matched name itself is skipped. A prefix
    // without both ends is not removed, and the text is then handled as it stands.
    if (names.compare(0, numberTag.size(), numberTag) == 0) {
        const std::size_t idEnd = names.find("##", numberTag.size());
        const std::size_t nameEnd =
            idEnd == std::string::npos ? std::string::npos : names.find("##", idEnd + 2);
        if (nameEnd != std::string::npos) {
            controlHostId = std::atoi(names.substr(numberTag.size(), idEnd).c_str());
            names = names.substr(nameEnd + 2);
        }
    }
    const std::string clusterTag = "##cmode##";
    if (names.compare(0, clusterTag.size(), clusterTag) != 0)
        return detail::SplitNonEmpty(names, '|');
    std::vector<std::string> offered;
    for (const std::string &group : detail::SplitNonEmpty(names.substr(clusterTag.size()), '|')) {
        // The role is dropped: "r1$a,b|r2$c" offers a, b and c. Without a '$', find returns npos,
        // and npos + 1 wraps to 0, so the whole group is read as names.
        const std::size_t dollar = group.find('$');
        for (const std::string &name : detail::SplitNonEmpty(group.substr(dollar + 1), ','))
            offered.push_back(name);
    }
    return offered;
}

// The entry that an alias list names: by the control-host id of its prefix, else the first
// offered name that array management knows.
std::optional<std::string> FirstKnownName(const std::string &names) {
    std::optional<int> controlHostId;
    const std::vector<std::string> offered = OfferedNames(names, controlHostId);
    // The id takes precedence over the names, but one that array management does not know is no
    // failure: the offered names are then tried in order.
    if (controlHostId) {
        if (std::optional<std::string> name = NameOfControlHost(*controlHostId))
            return name;
    }
    for (const std::string &name : offered)
        if (ControlHostIdOf(name))
            return name;
    return std::nullopt;
}

} // namespace

// No value means the type was never stored or was erased, which differs from a stored empty text.
std::optional<std::string> SnapItem::Metadata(int type) const {
    std::lock_guard<std::mutex> lock(m_mutex);
    auto it = m_data.metadata.find(type);
    if (it == m_data.metadata.end())
        return std::nullopt;
    return Joined(it->second);
}

// Takes the script's answer for op and lets AnswerItemText choose between it and the field. The
// result is 0 when copied, 1 when there is nothing to give and 2 when the buffer is too small,
// with the size needed in *size.
int SnapItem::AnswerField(Op op, std::string ItemData::*field, char *buffer, std::int16_t *size) {
    const Answer answer = m_script.Next(op);
    return AnswerItemText(answer, Read(field), buffer, size);
}

int SnapItem::GetSnapUUID(char *buffer, std::int16_t *size) {
    return AnswerField(Op::GetSnapUUID, &ItemData::snapUUID, buffer, size);
}

int SnapItem::GetHostIdentifier(char *buffer, std::int16_t *size) {
    return AnswerField(Op::GetHostIdentifier, &ItemData::hostIdentifier, buffer, size);
}

int SnapItem::GetSourceDevice(char *buffer, std::int16_t *size) {
    return AnswerField(Op::GetSourceDevice, &ItemData::sourceDevice, buffer, size);
}

int SnapItem::GetSnapDevice(char *buffer, std::int16_t *size) {
    return AnswerField(Op::GetSnapDevice, &ItemData::snapDevice, buffer, size);
}

int SnapItem::GetValueString(int id, char *buffer, std::int16_t *size) {
    const Answer answer = m_script.Next(Op::GetValueString);
    // Starts without a value, so an unknown id returns 1 unless the script answers otherwise. The
    // text is copied out under the lock, because the map may change once it is released.
    HostText text;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        auto it = m_data.valueStrings.find(id);
        if (it != m_data.valueStrings.end())
            text = it->second;
    }
    return AnswerItemText(answer, text, buffer, size);
}

// ---- metadata

int SnapItem::GetSnapMetadata(std::int16_t type, char *buffer, std::int16_t *size) {
    const Answer answer = m_script.Next(Op::GetSnapMetadata);
    // Answers with all parts joined. A type that is not stored is answered as an empty text, so it
    // gives 0 and not 1, provided the buffer has room for the NUL.
    return AnswerItemText(answer, Metadata(type).value_or(std::string()), buffer, size);
}

int SnapItem::GetSnapMetadataEx(int /*kind*/, std::int16_t type, int /*reserved*/, char *buffer,
                                std::int16_t *size, std::int16_t part) {
    const Answer answer = m_script.Next(Op::GetSnapMetadataEx);
    std::string text;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        auto it = m_data.metadata.find(type);
        // The part counts from 0, and the negative check comes before the cast, which would turn
        // -1 into a huge index. A missing part leaves the text empty, which is delivered with
        // length 0.
        if (it != m_data.metadata.end() && part >= 0 &&
            static_cast<std::size_t>(part) < it->second.size())
            text = it->second[static_cast<std::size_t>(part)];
    }
    const int result = AnswerItemText(answer, text, buffer, size);
    // A delivered part reports its length; a scripted answer writes nothing.
    if (result == 0 && answer.kind != Answer::kFail) {
        // This length leaves out the NUL, while the size reported for a buffer that is too small
        // includes it: "abc" into 10 bytes sets *size to 3, but into 2 bytes sets it to 4. The
        // result 0 without a scripted failure implies that size is not null.
        const std::string &given = answer.kind == Answer::kText ? answer.text : text;
        *size = static_cast<std::int16_t>(given.size());
    }
    return result;
}

int SnapItem::StoreMetadata(int setter, std::int16_t type, const char *text) {
    if (text)
        RecordReceivedText(text);
    Update([&](ItemData &d) {
        // A text replaces all the parts stored for the type with a single one, so part 0 is then
        // the whole text. Null erases the type, while "" stores an empty text.
        if (text)
            d.metadata[type] = {std::string(text)};
        else
            d.metadata.erase(type);
        // Every write that gets here is logged with its setter, 1 or 2, including the erasing of a
        // type that was not stored. A scripted failure returns from the setters earlier and leaves
        // no entry.
        d.metadataWrites.push_back(
            MetadataWrite{setter, type, text == nullptr, text ? std::string(text) : ""});
    });
    return 0;
}

int SnapItem::SetSnapMetadata(std::int16_t type, const char *text) {
    const Answer answer = m_script.Next(Op::SetSnapMetadata);
    if (answer.kind == Answer::kFail)
        return answer.result;
    return StoreMetadata(1, type, text);
}

int SnapItem::SetSnapMetadata2(std::int16_t type, const char *text) {
    const Answer answer = m_script.Next(Op::SetSnapMetadata2);
    if (answer.kind == Answer::kFail)
        return answer.result;
    return StoreMetadata(2, type, text);
}

// ---- the array-management entry

std::optional<std::string> SnapItem::ItemArrayInfo() const {
    // A text set verbatim hides the entry found by name, even when it is empty.
    std::optional<std::string> verbatim = Read(&ItemData::arrayInfoText);
    if (verbatim)
        return verbatim;
    return ArrayInfoByName(Read(&ItemData::arrayName));
}

std::optional<int> SnapItem::ItemControlHostId() const {
    return ControlHostIdOf(Read(&ItemData::arrayName));
}

int SnapItem::GetArrayInfo(char *buffer, std::int16_t *size) {
    const Answer answer = m_script.Next(Op::GetArrayInfo);
    return AnswerItemText(answer, ItemArrayInfo(), buffer, size);
}

int SnapItem::SetArrayName(const char *names) {
    const Answer answer = m_script.Next(Op::SetArrayName);
    const std::string text = names ? names : "";
    RecordReceivedText(text);
    // The names are logged before the script's answer is looked at, so refused and unknown names
    // leave a trace too.
    Update([&](ItemData &d) { d.arrayNamesSet.push_back(text); });
    if (answer.kind == Answer::kFail)
        return answer.result;
    // Only a known name changes the item; otherwise the call returns 1 and the earlier entry
    // stays.
    const std::optional<std::string> known = FirstKnownName(text);
    if (!known)
        return 1;
    Update([&](ItemData &d) {
        d.arrayName = *known;
        // Without this reset, ItemArrayInfo would go on returning the verbatim text and the new
        // name would have no effect on it.
        d.arrayInfoText.reset();
    });
    return 0;
}

// Looks up the name passed in, not the item's own entry. Its codes differ from GetArrayInfo: 1 for
// a buffer that is too small and -1 for no text.
std::int16_t SnapItem::GetArrayInfoByName(const char *name, char *buffer, std::uint32_t *size) {
    const Answer answer = m_script.Next(Op::GetArrayInfoByName);
    const HostText text = name ? ArrayInfoByName(name) : std::nullopt;
    return detail::AnswerSizedText32(answer, text, buffer, size);
}

int SnapItem::GetFilerConfig(const char *name, int *value) {
    const Answer answer = m_script.Next(Op::GetFilerConfig);
    if (answer.kind == Answer::kFail)
        return answer.result;
    const std::optional<int> id = ItemControlHostId();
    // The setting belongs to the control host of the item's array name, so an item whose name has
    // no such id returns 1 for every setting.
    const std::optional<int> found = (id && name) ? FilerConfig(*id, name) : std::nullopt;
    if (!found || !value)
        return 1;
    *value = *found;
    return 0;
}

int SnapItem::GetFilerConfigString(const char *name, char *buffer, int size) {
    const Answer answer = m_script.Next(Op::GetFilerConfigString);
    if (answer.kind == Answer::kFail)
        return answer.result;
    const std::optional<int> id = ItemControlHostId();
    const std::optional<std::string> found =
        (id && name) ? FilerConfigString(*id, name) : std::nullopt;
    if (!found)
        return 1;
    // The size comes by value, so result 2 says only that the text did not fit, or that buffer is
    // null, and not how much room it needs.
    return detail::CopyIfFits(*found, buffer, size) ? 0 : 2;
}

} // namespace hostsim

// Loading the reference profile.
#include "reference/reference_profile.h"

#include <unistd.h>

#include <algorithm>
#include <array>
#include <climits>
#include <map>
#include <optional>
#include <string_view>
#include <type_traits>
#include <variant>

#include "reference/ini_file.h"
#include "reference/key_table.h"
#include "report/compliance_checks.h"

ReferenceProfileData ReferenceProfile{};

namespace {

// Whole numbers separated by commas; an empty text is an empty list.
std::optional<std::vector<int32_t>> ParseList(const std::string& text) {
    // Splits at each comma and trims spaces from both ends of every item, so "10, 15,20" gives
    // {10, 15, 20}. A single item that does not parse makes the whole list unreadable, not only
    // that item.
    std::vector<int32_t> values;
    if (text.empty()) return values;
    size_t start = 0;
    for (;;) {
        size_t comma = text.find(',', start);
        // When no comma is left, comma is npos, and the substring runs to the end of the text.
        std::string item = text.substr(start, comma - start);
        item.erase(0, item.find_first_not_of(' '));
        item.erase(item.find_last_not_of(' ') + 1);
        std::optional<int32_t> value = ParseIniInt(item);
        if (!value) return std::nullopt;
        values.push_back(*value);
        if (comma == std::string::npos) return values;
        start = comma + 1;
    }
}

// The numbers a value holds, one for a number; nothing when it is no number of its kind
// ("720px", "720 # PAL").
std::optional<std::vector<double>> NumbersOf(ValueKind kind, const std::string& text) {
    // A list is widened element by element, so ValueProblem can range-check each of its numbers
    // the same way as a single value.
    switch (kind) {
        case ValueKind::Integer:
            if (std::optional<int32_t> value = ParseIniInt(text)) {
                return std::vector<double>{static_cast<double>(*value)};
            }
            return std::nullopt;
        case ValueKind::Real:
            if (std::optional<double> value = ParseIniReal(text))
                return std::vector<double>{*value};
            return std::nullopt;
        case ValueKind::List:
            if (std::optional<std::vector<int32_t>> list = ParseList(text)) {
                return std::vector<double>(list->begin(), list->end());
            }
            return std::nullopt;
    }
    return std::nullopt;
}

// Why a value written for the key is not applied: unreadable, or out of the key's range.
// Nothing for a value it takes, and for an empty one, which leaves the key not set.
std::optional<ProfileWarningKind> ValueProblem(const KeyRow& key, const std::string& text) {
    // An empty value leaves the key at its not-set value without a warning.
    if (text.empty()) return std::nullopt;
    std::optional<std::vector<double>> numbers = NumbersOf(KindOf(key), text);
    if (!numbers) return ProfileWarningKind::UnreadableValue;
    for (double number : *numbers) {
        // The key's own not-set value is accepted even outside its range, so writing it explicitly
        // leaves the key not set instead of being reported as out of range.
        if (number != key.notSet && !key.accepted->Holds(number)) {
            return ProfileWarningKind::OutOfRange;
        }
    }
    return std::nullopt;
}

// Reads the profile's values and remembers every key it is asked for: exactly those are
// the keys Zembra knows. A value the key does not take is not applied: the key keeps its
// not-set value.
class ProfileReader {
  public:
    // The reader holds the IniFile by reference, so the file must outlive it; both callers keep
    // the two as locals of one function.
    explicit ProfileReader(const IniFile& ini) : ini_(ini) {}

    int32_t ReadInteger(const KeyRow& key) {
        auto notSet = static_cast<int32_t>(key.notSet);
        std::optional<std::string> text = Known(key);
        // Known has already rejected text the key does not take, so an absent, unreadable or
        // out-of-range value all fall back to notSet.
        return text ? ParseIniInt(*text).value_or(notSet) : notSet;
    }
    double ReadReal(const KeyRow& key) {
        std::optional<std::string> text = Known(key);
        return text ? ParseIniReal(*text).value_or(key.notSet) : key.notSet;
    }
    // Empty when the key is absent or not applied.
    std::vector<int32_t> ReadList(const KeyRow& key) {
        std::optional<std::string> text = Known(key);
        return text ? ParseList(*text).value_or(std::vector<int32_t>{}) : std::vector<int32_t>{};
    }

    // Only gives results for keys that Known has recorded, so it is meaningful only after LoadAll
    // has read every table row through this reader.
    const KeyRow* Find(const std::string& section, const std::string& key) const {
        auto found = known_.find(KnownName(section, key));
        return found == known_.end() ? nullptr : found->second;
    }

  private:
    static std::string KnownName(std::string_view section, std::string_view key) {
        // Both names are lowercased, so a lookup ignores case: [VIDEO] horizontalsize finds the
        // row of [Video] HorizontalSize. The newline keeps the section and key apart inside the
        // single map key.
        return LowerIniName(std::string(section)) + '\n' + LowerIniName(std::string(key));
    }

    // Remembers the key; its value when one is written that the key takes.
    std::optional<std::string> Known(const KeyRow& key) {
        // A key is recorded before its value is looked at, so it counts as known even when its
        // line is absent or its value is rejected.
        known_.emplace(KnownName(key.section, key.name), &key);
        std::optional<std::string> text =
            ini_.Value(std::string(key.section), std::string(key.name));
        if (!text || ValueProblem(key, *text)) return std::nullopt;
        return text;
    }

    const IniFile& ini_;
    std::map<std::string, const KeyRow*> known_;
};

// The labels table takes any name=value line of its section.
constexpr std::string_view kLabelsSection = "labels";
// The names are lowercase because IsKnownSection lowercases the name it compares.
constexpr std::array<std::string_view, 5> kKnownSections = {"system", "processing", "video",
                                                            "audio", kLabelsSection};

// Each load replaces this warning list and the origin below; they are returned by reference
// through ProfileWarnings and ReferenceProfileOrigin.
std::vector<ProfileWarning> profileWarnings;
ProfileOrigin profileOrigin;

// The part of the profile a field lies in.
template <typename Section>
Section& PartOf(ReferenceProfileData& profile) {
    // Chooses the sub-struct a member pointer belongs to. For &VideoReference::FrameRate it is
    // profile.video; a member of ReferenceProfileData itself, such as spotDurations, gets the
    // whole profile.
    if constexpr (std::is_same_v<Section, SystemReference>) {
        return profile.system;
    } else if constexpr (std::is_same_v<Section, VideoReference>) {
        return profile.video;
    } else if constexpr (std::is_same_v<Section, AudioReference>) {
        return profile.audio;
    } else {
        return profile;
    }
}

void LoadAll(ProfileReader& reader) {
    // The generic lambda deduces Section and Value from the member pointer the row's variant
    // holds. It writes the field of the global ReferenceProfile with the reader matching its type,
    // so every row's field is assigned, and an absent key is set back to its not-set value.
    for (const KeyRow& key : KeyTable()) {
        std::visit(
            [&]<typename Section, typename Value>(Value Section::*field) {
                Value& value = PartOf<Section>(ReferenceProfile).*field;
                if constexpr (std::is_same_v<Value, int32_t>) value = reader.ReadInteger(key);
                if constexpr (std::is_same_v<Value, double>) value = reader.ReadReal(key);
                if constexpr (std::is_same_v<Value, std::vector<int32_t>>) {
                    value = reader.ReadList(key);
                }
            },
            key.field);
    }
}

// The row of a field: never missing, the table has one for each field.
template <typename Key, typename Section, typename Value>
Key KeyIn(const Section& section, Value Section::*field) {
    // Linear search of the table on each call; the row is dereferenced without a check for the
    // end.
    const KeyRow& row = *std::find_if(KeyTable().begin(), KeyTable().end(), [&](const KeyRow& key) {
        return key.field == KeyField(field);
    });
    return Key{{row.section, row.name}, section.*field};
}

bool IsKnownSection(const std::string& name) {
    return std::find(kKnownSections.begin(), kKnownSections.end(), LowerIniName(name)) !=
           kKnownSections.end();
}

// A key is warned about unless it stands in [Labels], is known in its section, or stands
// in an unknown section, whose own warning covers it.
bool IsUnknownKey(const IniEntry& entry, bool beforeAnyHeader, const ProfileReader& reader) {
    // This is checked first because a line before any header has section "", which is no known
    // section; the next test would otherwise treat it as covered by an unknown section's warning
    // and stay silent.
    if (beforeAnyHeader) return true;
    if (!IsKnownSection(entry.section) || LowerIniName(entry.section) == kLabelsSection) {
        return false;
    }
    return !reader.Find(entry.section, entry.name);
}

std::vector<ProfileWarning> FindUnknownNames(const IniFile& ini, const ProfileReader& reader,
                                             const std::string& path) {
    std::vector<ProfileWarning> warnings;
    for (const IniSectionHeader& header : ini.SectionHeaders()) {
        if (IsKnownSection(header.name)) continue;
        warnings.push_back(
            {ProfileWarningKind::UnknownSection, path, header.line, header.name, "", "", ""});
    }
    // With no headers at all, INT_MAX places every entry before the first header, so each one is
    // reported as an unknown key.
    int firstHeaderLine = ini.SectionHeaders().empty() ? INT_MAX : ini.SectionHeaders()[0].line;
    for (const IniEntry& entry : ini.Entries()) {
        if (IsUnknownKey(entry, entry.line < firstHeaderLine, reader)) {
            warnings.push_back({ProfileWarningKind::UnknownKey, path, entry.line, entry.section,
                                entry.name, "", ""});
        } else if (const KeyRow* key = reader.Find(entry.section, entry.name)) {
            // Only known keys outside [Labels] reach here; their values are judged again so that
            // the warning carries the line and the text as written.
            if (std::optional<ProfileWarningKind> problem = ValueProblem(*key, entry.value)) {
                warnings.push_back(
                    {*problem, path, entry.line, entry.section, entry.name, entry.value,
                     std::string(key->name) + " takes " + std::string(key->accepted->takes)});
            }
        }
    }
    // Stable, so an unknown section and the warnings on lines after it end up in file order.
    // Warnings that share a line keep the order in which they were pushed.
    std::stable_sort(
        warnings.begin(), warnings.end(),
        [](const ProfileWarning& a, const ProfileWarning& b) { return a.line < b.line; });
    return warnings;
}

}  // namespace

std::string ExecutablePath() {
    char path[PATH_MAX];
    // readlink does not NUL-terminate, so only the returned length is used. A failure returns -1,
    // which gives the empty string.
    ssize_t length = ::readlink("/proc/self/exe", path, sizeof path - 1);
    return length > 0 ? std::string(path, static_cast<size_t>(length)) : std::string();
}

std::string ExecutableDirectory() {
    std::string exe = ExecutablePath();
    if (exe.empty()) return "./";
    // Keeps the final slash: "/usr/bin/tool" gives "/usr/bin/".
    return exe.substr(0, exe.rfind('/') + 1);
}

std::string DefaultReferenceProfilePath() { return ExecutableDirectory() + "MpegReference.ini"; }

void LoadReferenceProfileFrom(const std::string& path) {
    std::optional<std::string> error = IniFileReadError(path);
    // An unreadable file still loads, from empty text, so every field falls back to its not-set
    // value.
    LoadReferenceProfileFromText(path, error ? "" : ReadIniFileBytes(path).value_or(""));
    // Set after the load because LoadReferenceProfileFromText resets profileOrigin; setting it
    // earlier would erase it.
    profileOrigin.readError = error.value_or("");
}

void LoadReferenceProfileFromText(const std::string& path, const std::string& text) {
    // Order matters here: LoadAll must fill the reader's known keys before FindUnknownNames and
    // the count below query them.
    profileOrigin = {false, path, "", 0};
    IniFile ini = IniFile::Parse(text);
    ProfileReader reader(ini);
    LoadAll(reader);
    profileWarnings = FindUnknownNames(ini, reader, path);
    // Counts lines, not distinct keys, so a key written twice counts twice. A known key whose
    // value was rejected still counts, while lines in unknown sections or before any header do
    // not, since Find has no row for them.
    profileOrigin.keysSet = static_cast<int>(
        std::count_if(ini.Entries().begin(), ini.Entries().end(), [&](const IniEntry& entry) {
            return LowerIniName(entry.section) != kLabelsSection &&
                   reader.Find(entry.section, entry.name);
        }));
}

void LoadReferenceProfile() { LoadReferenceProfileFrom(DefaultReferenceProfilePath()); }

void LoadNoReferenceProfile() {
    IniFile nothing;
    // The empty IniFile gives every key its not-set value; origin is reset to none=true.
    ProfileReader reader(nothing);
    LoadAll(reader);
    profileWarnings.clear();
    profileOrigin = ProfileOrigin{};
}

const ProfileOrigin& ReferenceProfileOrigin() { return profileOrigin; }

ProfileKey KeyOf(const SystemReference& section, int32_t SystemReference::*field) {
    return KeyIn<ProfileKey>(section, field);
}

ProfileKey KeyOf(const VideoReference& section, int32_t VideoReference::*field) {
    return KeyIn<ProfileKey>(section, field);
}

ProfileKey KeyOf(const AudioReference& section, int32_t AudioReference::*field) {
    return KeyIn<ProfileKey>(section, field);
}

RealProfileKey KeyOf(const VideoReference& section, double VideoReference::*field) {
    return KeyIn<RealProfileKey>(section, field);
}

RealProfileKey KeyOf(const AudioReference& section, double AudioReference::*field) {
    return KeyIn<RealProfileKey>(section, field);
}

const std::vector<ProfileWarning>& ProfileWarnings() { return profileWarnings; }

// These are the two kinds ValueProblem can produce, the ones whose value was not applied.
bool IsValueNotApplied(const ProfileWarning& warning) {
    return warning.kind == ProfileWarningKind::UnreadableValue ||
           warning.kind == ProfileWarningKind::OutOfRange;
}

std::string ProfileWarningText(const ProfileWarning& warning) {
    std::string where =
        " of profile \"" + warning.path + "\", line " + std::to_string(warning.line);
    if (warning.kind == ProfileWarningKind::UnknownSection) {
        return "Unknown section [" + warning.section + "]" + where;
    }
    std::string key = "key \"" + warning.key + "\" in [" + warning.section + "]";
    if (warning.kind == ProfileWarningKind::UnreadableValue) {
        return "Unreadable value \"" + warning.value + "\" of " + key + where + "; " +
               warning.takes;
    }
    if (warning.kind == ProfileWarningKind::OutOfRange) {
        return "Value \"" + warning.value + "\" of " + key + where + " is out of range; " +
               warning.takes;
    }
    return "Unknown key \"" + warning.key + "\" in [" + warning.section + "]" + where;
}

// Structure field name mangling: turns a list of arbitrary names into unique legal field names.
#include "px_utility/core_util/field_name_util.hpp"

#include "pxsv/conversion.hpp"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <functional>
#include <limits>
#include <map>
#include <set>
#include <string_view>
#include <utility>

namespace {

// The joint between the prefix and a name that does not start with a letter; built at load.
std::string const kPrefixJoint("_");

constexpr char kReplacement = '_';
// Between a repeated name and its number.
constexpr char kNumberJoint = '_';
// A repeated name this long or longer is cut before numbering ...
constexpr std::size_t kShortenFrom = 60;
// ... to this length, so that "_" and a small number still fit in 63 characters.
constexpr std::size_t kShortenedLength = 59;
constexpr std::size_t kNone = std::numeric_limits<std::size_t>::max();

bool isAsciiLetter(char c) noexcept {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}
bool isAsciiAlphaNumeric(char c) noexcept {
    return isAsciiLetter(c) || (c >= '0' && c <= '9');
}

// One distinct name with its count and the last number used for it.
struct Group {
    std::uint64_t count = 0;
    std::uint64_t lastNumber = 0;
    std::size_t holder = kNone; // a position that held the name after mangling; kNone for cut
                                // names that no position held then
};

// The names of one call as counted (after mangling, plus the cut names of duplicates), with
// the numbered names issued so far. Names after mangling are found by binary search in one
// sorted table of (hash, position) pairs, so counting the list costs one sort of integers (and
// string comparisons only between equal hashes); the few names added later live in maps.
class NameTable {
public:
    explicit NameTable(std::vector<std::string> const& names) : names_(names) {
        sorted_.reserve(names.size());
        for (std::size_t i = 0; i < names.size(); ++i) {
            sorted_.push_back(Entry{hashOf(names[i]), i});
        }
        std::sort(sorted_.begin(), sorted_.end(), [this](Entry const& a, Entry const& b) {
            if (a.hash != b.hash) {
                return a.hash < b.hash;
            }
            return names_[a.position] < names_[b.position];
        });
        groupOfPosition_.resize(names.size());
        for (std::size_t k = 0; k < sorted_.size(); ++k) {
            Entry const& e = sorted_[k];
            if (k == 0 || e.hash != sorted_[k - 1].hash ||
                names_[e.position] != names_[sorted_[k - 1].position]) {
                groups_.push_back(Group{0, 0, e.position});
            }
            ++groups_.back().count;
            groupOfPosition_[e.position] = groups_.size() - 1;
        }
    }

    // The group of the name that position held after mangling.
    std::size_t groupOfPosition(std::size_t position) const { return groupOfPosition_[position]; }
    Group& group(std::size_t id) { return groups_[id]; }

    // The group of a counted name, or kNone.
    std::size_t find(std::string_view name) const {
        std::uint64_t const hash = hashOf(name);
        auto const it = std::lower_bound(sorted_.begin(), sorted_.end(), name,
                                         [this, hash](Entry const& e, std::string_view key) {
                                             if (e.hash != hash) {
                                                 return e.hash < hash;
                                             }
                                             return std::string_view(names_[e.position]) < key;
                                         });
        if (it != sorted_.end() && it->hash == hash && names_[it->position] == name) {
            return groupOfPosition_[it->position];
        }
        auto const added = added_.find(name);
        return added != added_.end() ? added->second : kNone;
    }

    // The group of name, counted with 0 when it is new.
    std::size_t findOrAdd(std::string_view name) {
        std::size_t const id = find(name);
        if (id != kNone) {
            return id;
        }
        groups_.push_back(Group{});
        added_.emplace(std::string(name), groups_.size() - 1);
        return groups_.size() - 1;
    }

    // Whether a numbered candidate would repeat a counted name or a cut-short candidate.
    bool taken(std::string const& candidate) const {
        return find(candidate) != kNone ||
               (!cutCandidates_.empty() && cutCandidates_.count(candidate) != 0);
    }

    // Records a candidate whose base was cut to make room for a long number.
    void addCutCandidate(std::string const& candidate) { cutCandidates_.insert(candidate); }

private:
    struct Entry {
        std::uint64_t hash;
        std::size_t position;
    };
    static std::uint64_t hashOf(std::string_view name) {
        return std::hash<std::string_view>{}(name);
    }

    std::vector<std::string> const& names_;
    std::vector<Entry> sorted_;
    std::vector<std::size_t> groupOfPosition_;
    std::vector<Group> groups_;
    std::map<std::string, std::size_t, std::less<>> added_;
    std::set<std::string, std::less<>> cutCandidates_;
};

// base + "_" + number. When that would pass 63 characters, base is cut to make room (and
// cutBase is set): a field name never grows past the host's limit, however many duplicates.
std::string numberedName(std::string_view base, std::uint64_t number, bool& cutBase) {
    char digits[24];
    char* const digitsEnd = std::to_chars(digits, digits + sizeof digits, number).ptr;
    auto const digitCount = static_cast<std::size_t>(digitsEnd - digits);
    std::size_t keep = base.size();
    cutBase = keep + 1 + digitCount > pxu::KVStructFieldNameUtil::kMaxNameLength;
    if (cutBase) {
        keep = pxu::KVStructFieldNameUtil::kMaxNameLength - 1 - digitCount;
    }
    std::string name;
    name.reserve(keep + 1 + digitCount);
    name.append(base.data(), keep);
    name += kNumberJoint;
    name.append(digits, digitCount);
    return name;
}

} // namespace

namespace pxu {

void KVStructFieldNameUtil::getUniqueMangledNames(std::vector<std::string>& names,
                                                  std::string const& prefix) {
    for (std::string& name : names) {
        mangleFieldName(name, prefix);
    }
    NameTable table(names);
    std::size_t const n = names.size();

    // Repeated long names are cut; a unique name that a cut one happens to equal keeps its name
    // and the cut ones are numbered instead. Names are not changed in place until the end, so the
    // table keeps seeing the names as mangled.
    std::vector<std::size_t> cutGroup(n, kNone); // group of the cut name, for cut positions
    std::vector<bool> keep(n, false);
    for (std::size_t i = 0; i < n; ++i) {
        if (table.group(table.groupOfPosition(i)).count <= 1 || names[i].size() < kShortenFrom) {
            continue;
        }
        std::size_t const id =
            table.findOrAdd(std::string_view(names[i]).substr(0, kShortenedLength));
        Group& cut = table.group(id);
        ++cut.count;
        cutGroup[i] = id;
        // Count 2 on a name that a position held after mangling: that holder was the only one
        // (cut names are shorter than any name that gets cut), so it keeps its name.
        if (cut.count == 2 && cut.holder != kNone) {
            keep[cut.holder] = true;
        }
    }

    // Every occurrence of a repeated name is numbered in list order; numbering of one name goes
    // on across its occurrences and skips numbers that would recreate a counted name.
    std::vector<std::pair<std::size_t, std::string>> renamed;
    for (std::size_t i = 0; i < n; ++i) {
        if (keep[i]) {
            continue;
        }
        bool const isCut = cutGroup[i] != kNone;
        std::size_t const id = isCut ? cutGroup[i] : table.groupOfPosition(i);
        Group& group = table.group(id);
        if (group.count == 1) {
            continue;
        }
        std::string_view const base =
            isCut ? std::string_view(names[i]).substr(0, kShortenedLength) : names[i];
        std::string candidate;
        for (;;) {
            bool cutBase = false;
            candidate = numberedName(base, ++group.lastNumber, cutBase);
            if (table.taken(candidate)) {
                continue;
            }
            if (!cutBase) {
                break;
            }
            // A cut base may equal another counted name whose own numbering already issued this
            // candidate (that name's last number has reached ours).
            std::size_t const suffix = candidate.rfind(kNumberJoint);
            std::size_t const other = table.find(std::string_view(candidate).substr(0, suffix));
            if (other != kNone && table.group(other).lastNumber >= group.lastNumber) {
                continue;
            }
            table.addCutCandidate(candidate);
            break;
        }
        renamed.emplace_back(i, std::move(candidate));
    }
    for (auto& [position, name] : renamed) {
        names[position] = std::move(name);
    }
}

void KVStructFieldNameUtil::mangleFieldName(std::string& name, std::string const& prefix) {
    mangleNonAscii7(name);
    mangle1stCharacter(name, prefix);
    mangleSize(name);
    mangleNonAlphaNumeric(name);
}

void KVStructFieldNameUtil::mangleNonAscii7(std::string& name) {
    // ASCII without a backslash converts to itself and back: skip the host round trip.
    bool const plain = std::all_of(name.begin(), name.end(), [](char c) {
        return static_cast<unsigned char>(c) < 0x80 && c != '\\';
    });
    if (plain) {
        return;
    }
    std::wstring wide =
        pxsv::ConvertStdStringWithUnEscaping(name, true, pxsv::kUnicodeEscapes).str();
    for (wchar_t& unit : wide) {
        if (static_cast<std::uint32_t>(unit) > 0xFF) {
            unit = static_cast<wchar_t>(kReplacement);
        }
    }
    name = ConvertUStringToStdString(wide, true);
}

void KVStructFieldNameUtil::mangle1stCharacter(std::string& name, std::string const& prefix) {
    if (!name.empty() && isAsciiLetter(name.front())) {
        return;
    }
    std::string prefixed;
    prefixed.reserve(prefix.size() + kPrefixJoint.size() + name.size());
    prefixed += prefix;
    prefixed += kPrefixJoint;
    prefixed += name;
    name = std::move(prefixed);
}

void KVStructFieldNameUtil::mangleSize(std::string& name) {
    if (name.size() > kMaxNameLength) {
        name.resize(kMaxNameLength);
    }
}

void KVStructFieldNameUtil::mangleNonAlphaNumeric(std::string& name) {
    for (char& c : name) {
        if (!isAsciiAlphaNumeric(c)) {
            c = kReplacement;
        }
    }
}

} // namespace pxu

// Reference model: feeding items to detail records, one add helper per item.
#include "builder.hpp"
#include "diagnostic_text.hpp"

#include "px_utility/core_util/checksum_observer.hpp"
#include "px_utility/model/array_values.hpp"
#include "px_utility/model/hex_bytes.hpp"
#include "px_utility/model/number_text.hpp"

#include "pxsv/conversion.hpp"
#include "pxsv/diagnostic.hpp"
#include "vx/vx.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string_view>
#include <utility>

namespace pxu_model {

namespace {

using Desc = pxChecksumInfoRec::DescIdType;

// Calls add with the item's description arguments (the table's placeholder patterns: none,
// %s, %d, %d %d, %s %d).
template <class Add> void withArgs(ItemSpec const& s, Add&& add) {
    std::vector<DescriptionArg> const& a = s.args;
    switch (a.size()) {
    case 0:
        add();
        return;
    case 1:
        if (a[0].isText) {
            add(a[0].text.c_str());
        } else {
            add(a[0].number);
        }
        return;
    default:
        if (a[0].isText) {
            add(a[0].text.c_str(), a[1].number);
        } else {
            add(a[0].number, a[1].number);
        }
        return;
    }
}

// Calls add with the item's object, typed.
template <class Add> void withObject(ItemSpec const& s, Add&& add) {
    if (s.block != nullptr) {
        add(s.block);
    } else if (s.port != nullptr) {
        add(s.port);
    } else {
        add(s.compBD);
    }
}

// The description entry with its arguments in place of its placeholders, as the record prints
// it (the record cuts a description at 1023 characters; views keep it whole).
std::string describe(ItemSpec const& s) {
    std::string out;
    std::size_t next = 0;
    for (char const* p = pxChecksumInfoRec::descriptionFormat(s.description); *p != 0; ++p) {
        if (*p == '%' && (p[1] == 's' || p[1] == 'd') && next < s.args.size()) {
            DescriptionArg const& a = s.args[next++];
            out += a.isText ? a.text : std::to_string(a.number);
            ++p;
        } else {
            out += *p;
        }
    }
    return out;
}

// "block gain", "port gain.out1", "diagram cbd": from the item's own id text, so that making it
// reads nothing of the object.
std::string objectLabel(ItemSpec const& s) {
    std::string label = s.block != nullptr ? "block " : s.port != nullptr ? "port " : "diagram ";
    label += s.objectId;
    return label;
}

std::string quoted(std::string const& text) {
    return "'" + text + "'";
}

std::string hexText(std::vector<unsigned char> const& bytes) {
    return "0x" + hexBytesText(
                      std::string_view(reinterpret_cast<char const*>(bytes.data()), bytes.size()));
}

// "blocker 11 DataStoreReadOrWrite 't', level 0: <reason>": type, message key, text, level and
// reason (the reason is left out where the type has none).
std::string blockerText(pxReuseBlockerType type, std::wstring const& text) {
    char const* key = pxGetReuseBlockerKey(type);
    std::string out = "blocker " + std::to_string(static_cast<int>(type));
    if (key != nullptr) {
        out += std::string(" ") + key;
    }
    if (!text.empty()) {
        out += " " + quoted(ConvertUStringToStdString(text, true));
    }
    out += ", level " + std::to_string(static_cast<int>(pxGetReuseBlockerLevel(type)));
    std::string const reason =
        pxGetReuseBlockerReason(type, pxsvString(text)).get_converted_lcp_str();
    if (!reason.empty()) {
        out += ": " + reason;
    }
    return out;
}

// A hash of the item's description (entry and arguments) and object (kind and id): the key a
// diff matches items by without their texts. The fields are laid end to end (texts with their
// terminator) and hashed as one text.
std::uint64_t keyOf(ItemSpec const& s) {
    char buffer[128];
    std::string spill; // for fields longer than the buffer
    std::size_t n = 0;
    auto put = [&](void const* data, std::size_t count) {
        if (spill.empty() && n + count <= sizeof buffer) {
            std::memcpy(buffer + n, data, count);
        } else {
            if (spill.empty()) {
                spill.assign(buffer, n);
            }
            spill.append(static_cast<char const*>(data), count);
        }
        n += count;
    };
    bool const blocker = s.kind == ItemSpec::kBlocker || s.kind == ItemSpec::kCallGraphBlocker;
    int const entry = blocker ? -1 : s.description; // blockers are all "ReuseBlocker"
    put(&entry, sizeof entry);
    for (DescriptionArg const& a : s.args) {
        if (a.isText) {
            put(a.text.c_str(), a.text.size() + 1);
        } else {
            put(&a.number, sizeof a.number);
        }
    }
    char const kind = s.block != nullptr ? 'b' : s.port != nullptr ? 'p' : 'c';
    put(&kind, 1);
    put(s.objectId.data(), s.objectId.size());
    return std::hash<std::string_view>{}(spill.empty() ? std::string_view(buffer, n)
                                                       : std::string_view(spill));
}

// Hands put(data, count) the bytes a non-array item feeds, in order and as they are fed:
// numbers low byte first, wide texts as 16-bit units, a nested checksum as its four words and
// its unique flag as a double. Arrays feed through the accumulator and hand nothing.
template <class Put> void putFedBytes(ItemSpec const& s, Put&& put) {
    auto const word = [&](std::uint64_t w, int bytes) {
        unsigned char out[8];
        for (int i = 0; i < bytes; ++i) {
            out[i] = static_cast<unsigned char>(w >> (8 * i));
        }
        put(out, static_cast<std::size_t>(bytes));
    };
    auto const number = [&](double v) {
        std::uint64_t bits;
        std::memcpy(&bits, &v, sizeof bits);
        word(bits, 8);
    };
    switch (s.kind) {
    case ItemSpec::kDouble:
        number(s.number);
        break;
    case ItemSpec::kText:
        put(s.text.data(), s.text.size());
        break;
    case ItemSpec::kWideText:
        for (wchar_t const c : s.wide) {
            word(static_cast<std::uint64_t>(c) & 0xffff, 2);
        }
        break;
    case ItemSpec::kBytes:
        put(s.bytes.data(), s.bytes.size());
        break;
    case ItemSpec::kArray:
        break;
    case ItemSpec::kChecksum:
        for (std::uint32_t w : s.nested->getValue().word) {
            word(w, 4);
        }
        number(s.nested->isUnique() ? 1.0 : 0.0);
        break;
    case ItemSpec::kBlocker:
    case ItemSpec::kCallGraphBlocker:
        number(static_cast<double>(s.blockerType));
        break;
    }
}

// The digest an item key keeps of the bytes an item alone feeds, when they are few, so that most
// items cost no MD5: up to 14 bytes as they are, with their count and the mark 0xff; else up to
// 28 bytes whose odd bytes are all zero (wide texts of up to 14 Latin-1 units) as their even
// bytes, with the count of those and the mark 0xfe. A function of the bytes alone, whatever the
// item's kind, and one to one: equal digests are equal bytes. False for more bytes, and for
// arrays and nested checksums (their MD5 is used).
bool shortDigest(ItemSpec const& s, pxChecksumValue& digest) {
    constexpr std::size_t kKept = 14;
    unsigned char fed[2 * kKept] = {};
    std::size_t n = 0;
    auto put = [&](void const* data, std::size_t count) {
        if (n + count <= sizeof fed) {
            std::memcpy(fed + n, data, count);
        }
        n += count;
    };
    if (s.kind == ItemSpec::kArray || s.kind == ItemSpec::kChecksum) {
        return false; // fed through the accumulator only
    }
    putFedBytes(s, put);
    unsigned char bytes[16] = {};
    if (n <= kKept) {
        std::memcpy(bytes, fed, n);
        bytes[14] = static_cast<unsigned char>(n);
        bytes[15] = 0xff;
    } else if (n <= sizeof fed && n % 2 == 0) {
        for (std::size_t i = 0; i < n; i += 2) {
            if (fed[i + 1] != 0) {
                return false;
            }
            bytes[i / 2] = fed[i];
        }
        bytes[14] = static_cast<unsigned char>(n / 2);
        bytes[15] = 0xfe;
    } else {
        return false;
    }
    std::memcpy(digest.word, bytes, sizeof bytes);
    return true;
}

// Feeds the bytes the item feeds to alone (not for arrays: the builder fed their array).
void feedAlone(ItemSpec const& s, pxChecksumRec& alone) {
    switch (s.kind) {
    case ItemSpec::kDouble:
        alone.addToChecksum(s.number);
        break;
    case ItemSpec::kText:
        alone.addToChecksum(s.text.c_str());
        break;
    case ItemSpec::kWideText:
        alone.addToChecksum(s.wide.c_str());
        break;
    case ItemSpec::kBytes:
        alone.addToChecksum(s.bytes.data(), s.bytes.size());
        break;
    case ItemSpec::kArray:
        break;
    case ItemSpec::kChecksum:
        s.nested->addToPxChecksumRec(&alone);
        break;
    case ItemSpec::kBlocker:
    case ItemSpec::kCallGraphBlocker:
        alone.addToChecksum(static_cast<double>(s.blockerType));
        break;
    }
}

// The bytes an item feeds (putFedBytes): their count, and at most kHeadBytes of them.
class FedBytes {
public:
    explicit FedBytes(bool keep) : keep_(keep) {}
    void put(void const* data, std::size_t count) {
        size_ += count;
        if (keep_) {
            std::size_t const room = kHeadBytes - std::min(kHeadBytes, head_.size());
            head_.append(static_cast<char const*>(data), std::min(room, count));
        }
    }
    std::uint64_t size() const noexcept { return size_; }
    std::string take() { return std::move(head_); }

private:
    bool keep_;
    std::string head_;
    std::uint64_t size_ = 0;
};

// The bytes a non-array item feeds: counted, and kept (at most kHeadBytes) when keep is set.
FedBytes fedBytes(ItemSpec const& s, bool keep) {
    FedBytes fed(keep);
    putFedBytes(s, [&](void const* data, std::size_t count) { fed.put(data, count); });
    return fed;
}

// Counts the bytes an array feeds and keeps the first kHeadBytes of them when asked.
struct HeadObserver final : pxu::ChecksumObserver {
    explicit HeadObserver(bool keep) : keep(keep) {}
    void onItem(pxu::ChecksumItem const& item) override {
        size += item.size;
        if (keep && head.size() < kHeadBytes) {
            unsigned char bytes[kHeadBytes];
            std::size_t const n = bytesOf(item, bytes, kHeadBytes - head.size());
            head.append(reinterpret_cast<char const*>(bytes), n);
        }
    }
    bool keep;
    std::uint64_t size = 0;
    std::string head;
};

} // namespace

Builder::Builder(ModelContext& context, BuildOptions const& options, std::vector<ItemView>* views,
                 std::vector<ItemKey>* keys)
    : context_(context), options_(options), views_(views), keys_(keys),
      arrays_(options.maxElements) {}

Builder::~Builder() = default;

void Builder::begin(std::wstring const& system) {
    bool const top = records_.empty();
    auto rec = std::make_unique<pxChecksumInfoRec>(&context_);
    rec->setSystemName(system);
    rec->setPrintDetails(options_.print && top);
    rec->setSaveDetails(options_.save);
    records_.push_back(std::move(rec));
    if (!top) {
        viewsStack_.emplace_back();
    }
    detailsStack_.emplace_back();
}

std::unique_ptr<pxChecksumInfoValue> Builder::end() {
    auto value = std::make_unique<pxChecksumInfoValue>(*records_.back());
    records_.pop_back();
    if (records_.empty()) {
        topNested_ = std::move(detailsStack_.back());
    } else {
        pendingViews_ = std::move(viewsStack_.back());
        viewsStack_.pop_back();
        pendingDetails_ = std::move(detailsStack_.back());
    }
    detailsStack_.pop_back();
    return value;
}

void Builder::add(ItemSpec& s) {
    pxChecksumInfoRec& rec = *records_.back();
    Desc const id = static_cast<Desc>(s.description);
    switch (s.kind) {
    case ItemSpec::kDouble:
        withObject(s, [&](auto const* o) {
            withArgs(s, [&](auto... a) { rec.addItem(o, s.number, id, a...); });
        });
        break;
    case ItemSpec::kText:
        withObject(s, [&](auto const* o) {
            withArgs(s, [&](auto... a) { rec.addItem(o, s.text.c_str(), id, a...); });
        });
        break;
    case ItemSpec::kWideText:
        withObject(s, [&](auto const* o) {
            withArgs(s, [&](auto... a) { rec.addItem(o, s.wide.c_str(), id, a...); });
        });
        break;
    case ItemSpec::kBytes:
        withObject(s, [&](auto const* o) {
            withArgs(s, [&](auto... a) {
                rec.addBytesItem(o, s.bytes.data(), s.bytes.size(), id, a...);
            });
        });
        break;
    case ItemSpec::kArray: {
        std::shared_ptr<vxArray const> value;
        try {
            value = arrays_.value(s.text, options_.keepArrays, options_.reuseArrays);
        } catch (ItemFailure const& f) {
            if (f.memory || !alone_ || views_ == nullptr) {
                throw;
            }
            addView(s, nullptr, 0, {});
            (top() ? *views_ : viewsStack_.back()).back().valueUnknown = true;
            unknownInside_ = unknownInside_ || !top(); // the nested values around it are wrong
            return;
        }
        vxArray const* const array = value.get();
        withObject(s, [&](auto const* o) {
            withArgs(s, [&](auto... a) { rec.addItem(o, array, id, a...); });
        });
        if (wantsViews()) {
            HeadObserver observer(views_ != nullptr);
            pxChecksumRec alone;
            pxuAddToChecksumObserved(alone, array, observer);
            addView(s, &alone, observer.size, std::move(observer.head));
            if (views_ != nullptr) { // the view keeps the value for element diffs
                (top() ? *views_ : viewsStack_.back()).back().arrayValue = std::move(value);
            }
        }
        return;
    }
    case ItemSpec::kChecksum:
        withObject(s, [&](auto const* o) {
            withArgs(s, [&](auto... a) { rec.addItem(o, s.nested.get(), id, a...); });
        });
        if (wantsViews()) {
            FedBytes fed = fedBytes(s, views_ != nullptr);
            addView(s, nullptr, fed.size(), fed.take());
        }
        if (options_.save) { // the saved item holds a copy without details: keep this one
            detailsStack_.back().push_back({std::move(s.nested), std::move(pendingDetails_)});
        }
        pendingDetails_.clear();
        return;
    case ItemSpec::kBlocker:
        rec.addReuseBlocker(s.block, s.blockerType, pxsvString(s.wide));
        break;
    case ItemSpec::kCallGraphBlocker: {
        pxsvDiagnosticImpl* const d = rec.addReuseBlocker(s.node, s.block, s.blockerType);
        if (d != nullptr) {
            DiagnosticText const reason = takeDiagnostic(d);
            throw ItemFailure("the call-graph blocker failed: " + reason.text, reason.memory);
        }
        if (s.node->handlesBlockers) {
            return; // the node took it: nothing was fed
        }
        break;
    }
    }
    if (wantsViews()) {
        FedBytes fed = fedBytes(s, views_ != nullptr);
        addView(s, nullptr, fed.size(), fed.take());
    }
}

// Adds the item's key (top level) and view (into the innermost record's). fed has been fed the
// bytes of an array item (null for the other kinds, which are fed to a record of their own only
// when their MD5 is needed). size is how many bytes the item fed, head the first of them (for
// views).
void Builder::addView(ItemSpec const& s, pxChecksumRec* fed, std::uint64_t size, std::string head) {
    std::optional<pxChecksumValue> md5;
    std::optional<pxChecksumRec> own;
    auto digest = [&] {
        if (!md5) {
            pxChecksumRec& alone = fed != nullptr ? *fed : own.emplace();
            feedAlone(s, alone);
            md5 = pxChecksumValue(alone.getValueAndReset());
        }
        return *md5;
    };
    if (keys_ != nullptr && top()) {
        pxChecksumValue d;
        keys_->push_back({keyOf(s), shortDigest(s, d) ? d : digest(), s.offset, size});
    }
    if (views_ == nullptr) {
        return;
    }
    ItemView view;
    view.size = size;
    view.head = std::move(head);
    switch (s.kind) {
    case ItemSpec::kDouble:
        view.value = doubleText(s.number);
        break;
    case ItemSpec::kText:
        view.value = quoted(s.text);
        break;
    case ItemSpec::kWideText:
        view.value = quoted(ConvertUStringToStdString(s.wide, true));
        break;
    case ItemSpec::kBytes:
        view.value = hexText(s.bytes);
        break;
    case ItemSpec::kArray:
        view.value = "array " + s.text;
        view.array = s.text;
        break;
    case ItemSpec::kChecksum:
        view.value = s.nested->getValue().toString() + (s.nested->isUnique() ? " unique" : "");
        view.nestedChecksum = true;
        view.nested = std::move(pendingViews_);
        pendingViews_.clear();
        if (top()) { // an array inside it that did not evaluate alone left its value unknown
            view.valueUnknown = std::exchange(unknownInside_, false);
        }
        break;
    case ItemSpec::kBlocker:
    case ItemSpec::kCallGraphBlocker:
        view.value = blockerText(s.blockerType, s.wide);
        break;
    }
    bool const blocker = s.kind == ItemSpec::kBlocker || s.kind == ItemSpec::kCallGraphBlocker;
    view.description = blocker ? "ReuseBlocker" : describe(s);
    view.object = objectLabel(s);
    view.digest = digest();
    (top() ? *views_ : viewsStack_.back()).push_back(std::move(view));
}

} // namespace pxu_model

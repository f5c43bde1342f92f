// Reference model: the item diff (Myers' shortest edit script in linear space between anchors
// found once on each side) and the first parting of two byte streams.
#include "px_utility/model/model_diff.hpp"

#include <algorithm>
#include <cstdint>
#include <functional>
#include <limits>
#include <map>
#include <string>
#include <utility>

namespace pxu_model {

namespace {

// An item's key, its description and object: equal keys are matched. The hash of both decides
// most comparisons; equal hashes are checked on the texts.
struct Key {
    std::uint64_t hash;
    ItemView const* view;
    bool operator==(Key const& other) const {
        return hash == other.hash && view->description == other.view->description &&
               view->object == other.view->object;
    }
};

std::vector<Key> keysOf(std::vector<ItemView> const& views) {
    std::vector<Key> keys;
    keys.reserve(views.size());
    std::hash<std::string> const hash;
    for (ItemView const& v : views) {
        keys.push_back({hash(v.description) * 31 + hash(v.object), &v});
    }
    return keys;
}

// Item keys compared as they are.
struct Hashed {
    std::uint64_t hash;
    bool operator==(Hashed const& other) const { return hash == other.hash; }
};

std::vector<Hashed> keysOf(std::vector<ItemKey> const& items) {
    std::vector<Hashed> keys;
    keys.reserve(items.size());
    for (ItemKey const& k : items) {
        keys.push_back({k.key});
    }
    return keys;
}

using Matches = std::vector<std::pair<std::size_t, std::size_t>>;

// The matcher: a stack of stretches worked left to right, so that matches come out in order.
// A stretch a[x0, x1) b[y0, y1) is first stripped of its common ends; a small one, or one with
// no anchor, is matched by Myers (middle snakes, each splitting it in two); a large one is cut at
// its anchors.
template <class K> class Matcher {
public:
    Matcher(std::vector<K> const& a, std::vector<K> const& b) : a_(a), b_(b) {}

    Matches run() {
        tasks_.push_back({Task::kStretch, 0, 0, a_.size(), b_.size()});
        while (!tasks_.empty()) {
            Task const t = tasks_.back();
            tasks_.pop_back();
            switch (t.kind) {
            case Task::kStretch:
                stretch(t);
                break;
            case Task::kMyers:
                myers(t);
                break;
            case Task::kRun:
                for (std::size_t i = 0; i < t.x1; ++i) {
                    out_.emplace_back(t.x0 + i, t.y0 + i);
                }
                break;
            }
        }
        return std::move(out_);
    }

private:
    // kRun: x1 pairs from (x0, y0) on the diagonal.
    struct Task {
        enum Kind { kStretch, kMyers, kRun } kind;
        std::size_t x0, y0, x1, y1;
    };

    void stretch(Task t) {
        std::size_t lo = 0;
        while (t.x0 + lo < t.x1 && t.y0 + lo < t.y1 && a_[t.x0 + lo] == b_[t.y0 + lo]) {
            ++lo;
        }
        for (std::size_t i = 0; i < lo; ++i) {
            out_.emplace_back(t.x0 + i, t.y0 + i);
        }
        t.x0 += lo;
        t.y0 += lo;
        std::size_t hi = 0;
        while (t.x1 - hi > t.x0 && t.y1 - hi > t.y0 && a_[t.x1 - hi - 1] == b_[t.y1 - hi - 1]) {
            ++hi;
        }
        t.x1 -= hi;
        t.y1 -= hi;
        if (hi > 0) {
            tasks_.push_back({Task::kRun, t.x1, t.y1, hi, 0});
        }
        if (t.x0 == t.x1 || t.y0 == t.y1) {
            return;
        }
        if ((t.x1 - t.x0) + (t.y1 - t.y0) <= kExactStretch || !cutAtAnchors(t)) {
            tasks_.push_back({Task::kMyers, t.x0, t.y0, t.x1, t.y1});
        }
    }

    // The keys found once in a[x0, x1) and once in b[y0, y1), matched, and of those the longest
    // run increasing on both sides: pushes the stretches between them. False when there is none.
    bool cutAtAnchors(Task const& t) {
        std::size_t const n = t.x1 - t.x0;
        std::size_t const m = t.y1 - t.y0;
        constexpr std::uint32_t kEmpty = std::numeric_limits<std::uint32_t>::max();
        constexpr std::uint32_t kMany = kEmpty - 1;
        if (n >= kMany || m >= kMany) {
            return false;
        }
        struct Slot {
            std::uint64_t hash;
            std::uint32_t a; // position in the stretch, or kEmpty / kMany
            std::uint32_t b;
        };
        std::size_t capacity = 16;
        while (capacity < n + n / 2) {
            capacity *= 2;
        }
        std::vector<Slot> table(capacity, Slot{0, kEmpty, kEmpty});
        auto find = [&](std::uint64_t h) -> Slot* {
            std::size_t i = static_cast<std::size_t>(h * 0x9e3779b97f4a7c15ull) & (capacity - 1);
            while (table[i].a != kEmpty && table[i].hash != h) {
                i = (i + 1) & (capacity - 1);
            }
            return &table[i];
        };
        for (std::size_t i = 0; i < n; ++i) {
            Slot* s = find(a_[t.x0 + i].hash);
            if (s->a == kEmpty) {
                *s = {a_[t.x0 + i].hash, static_cast<std::uint32_t>(i), kEmpty};
            } else {
                s->a = kMany;
            }
        }
        for (std::size_t j = 0; j < m; ++j) {
            Slot* s = find(b_[t.y0 + j].hash);
            if (s->a != kEmpty) {
                s->b = s->b == kEmpty ? static_cast<std::uint32_t>(j) : kMany;
            }
        }
        // Candidates in the order of a; the longest run increasing in b (patience sorting).
        std::vector<std::pair<std::uint32_t, std::uint32_t>> pairs;
        for (std::size_t i = 0; i < n; ++i) {
            Slot const* s = find(a_[t.x0 + i].hash);
            if (s->a != kMany && s->b != kEmpty && s->b != kMany &&
                a_[t.x0 + i] == b_[t.y0 + s->b]) {
                pairs.emplace_back(s->a, s->b);
            }
        }
        std::vector<Slot>().swap(table);
        if (pairs.empty()) {
            return false;
        }
        std::vector<std::uint32_t> tails; // index into pairs of the last of each pile
        std::vector<std::uint32_t> before(pairs.size(), kEmpty);
        for (std::uint32_t k = 0; k < pairs.size(); ++k) {
            auto const at = std::lower_bound(
                tails.begin(), tails.end(), pairs[k].second,
                [&](std::uint32_t p, std::uint32_t b) { return pairs[p].second < b; });
            if (at != tails.begin()) {
                before[k] = *(at - 1);
            }
            if (at == tails.end()) {
                tails.push_back(k);
            } else {
                *at = k;
            }
        }
        // Push the stretches right to left: after the last anchor, the anchor, and so on.
        std::size_t endA = t.x1;
        std::size_t endB = t.y1;
        for (std::uint32_t k = tails.back(); k != kEmpty; k = before[k]) {
            std::size_t const x = t.x0 + pairs[k].first;
            std::size_t const y = t.y0 + pairs[k].second;
            tasks_.push_back({Task::kStretch, x + 1, y + 1, endA, endB});
            tasks_.push_back({Task::kRun, x, y, 1, 0});
            endA = x;
            endB = y;
        }
        tasks_.push_back({Task::kStretch, t.x0, t.y0, endA, endB});
        return true;
    }

    // One middle snake of the box: pushes the box after it, the snake's diagonal and the box
    // before it. Forward and backward furthest-reaching paths meet after about D / 2 steps each.
    void myers(Task const& t) {
        long const left = static_cast<long>(t.x0);
        long const top = static_cast<long>(t.y0);
        long const right = static_cast<long>(t.x1);
        long const bottom = static_cast<long>(t.y1);
        long const width = right - left;
        long const height = bottom - top;
        if (width == 0 || height == 0) {
            return;
        }
        long const delta = width - height;
        long const max = (width + height + 1) / 2;
        std::size_t const size = static_cast<std::size_t>(2 * max + 3);
        forward_.assign(size, 0);
        backward_.assign(size, 0);
        auto vf = [&](long k) -> long& { return forward_[static_cast<std::size_t>(k + max + 1)]; };
        auto vb = [&](long c) -> long& { return backward_[static_cast<std::size_t>(c + max + 1)]; };
        auto same = [&](long x, long y) {
            return a_[static_cast<std::size_t>(x)] == b_[static_cast<std::size_t>(y)];
        };
        vf(1) = left;
        vb(1) = bottom;
        for (long d = 0; d <= max; ++d) {
            for (long k = d; k >= -d; k -= 2) {
                long const c = k - delta;
                long x;
                long px;
                if (k == -d || (k != d && vf(k - 1) < vf(k + 1))) {
                    px = x = vf(k + 1);
                } else {
                    px = vf(k - 1);
                    x = px + 1;
                }
                long y = top + (x - left) - k;
                long const py = (d == 0 || x != px) ? y : y - 1;
                long const sx = x;
                while (x < right && y < bottom && same(x, y)) {
                    ++x;
                    ++y;
                }
                vf(k) = x;
                if ((delta & 1) != 0 && c >= -(d - 1) && c <= d - 1 && y >= vb(c)) {
                    split(t, px, py, sx, x, y);
                    return;
                }
            }
            for (long c = d; c >= -d; c -= 2) {
                long const k = c + delta;
                long y;
                long py;
                if (c == -d || (c != d && vb(c - 1) > vb(c + 1))) {
                    py = y = vb(c + 1);
                } else {
                    py = vb(c - 1);
                    y = py - 1;
                }
                long x = left + (y - top) + k;
                long const px = (d == 0 || y != py) ? x : x + 1;
                long const ex = x;
                while (x > left && y > top && same(x - 1, y - 1)) {
                    --x;
                    --y;
                }
                vb(c) = y;
                if ((delta & 1) == 0 && k >= -d && k <= d && x <= vf(k)) {
                    // The snake runs from (x, y) to (ex, ...), then one edit to (px, py).
                    pushAround(t, x, y, ex - x, px, py);
                    return;
                }
            }
        }
    }

    // A forward snake: from (px, py) one edit (none when d is 0) to (sx, ...), then the diagonal
    // to (x, y).
    void split(Task const& t, long px, long py, long sx, long x, long y) {
        long const run = x - sx;
        tasks_.push_back(
            {Task::kMyers, static_cast<std::size_t>(x), static_cast<std::size_t>(y), t.x1, t.y1});
        if (run > 0) {
            tasks_.push_back({Task::kRun, static_cast<std::size_t>(sx),
                              static_cast<std::size_t>(y - run), static_cast<std::size_t>(run), 0});
        }
        tasks_.push_back(
            {Task::kMyers, t.x0, t.y0, static_cast<std::size_t>(px), static_cast<std::size_t>(py)});
    }

    void pushAround(Task const& t, long x, long y, long run, long px, long py) {
        tasks_.push_back(
            {Task::kMyers, static_cast<std::size_t>(px), static_cast<std::size_t>(py), t.x1, t.y1});
        if (run > 0) {
            tasks_.push_back({Task::kRun, static_cast<std::size_t>(x), static_cast<std::size_t>(y),
                              static_cast<std::size_t>(run), 0});
        }
        tasks_.push_back(
            {Task::kMyers, t.x0, t.y0, static_cast<std::size_t>(x), static_cast<std::size_t>(y)});
    }

    std::vector<K> const& a_;
    std::vector<K> const& b_;
    std::vector<Task> tasks_;
    std::vector<long> forward_;
    std::vector<long> backward_;
    Matches out_;
};

bool sameDigest(pxChecksumValue const& x, pxChecksumValue const& y) {
    return x == y;
}

// Reports the matched items whose digests differ and the rest, then pairs removed and added
// items of equal keys and digests as moved.
template <class K, class Items>
std::vector<DiffEntry> diffKeys(std::vector<K> const& keyA, std::vector<K> const& keyB,
                                Items const& a, Items const& b) {
    Matches const matches = Matcher<K>(keyA, keyB).run();
    std::vector<DiffEntry> out;
    std::size_t i = 0;
    std::size_t j = 0;
    auto flushTo = [&](std::size_t ai, std::size_t bj) {
        for (; i < ai; ++i) {
            out.push_back({DiffEntry::kRemoved, i, 0});
        }
        for (; j < bj; ++j) {
            out.push_back({DiffEntry::kAdded, 0, j});
        }
    };
    for (auto const& [ai, bj] : matches) {
        flushTo(ai, bj);
        if (!sameDigest(a[ai].digest, b[bj].digest)) {
            out.push_back({DiffEntry::kChanged, ai, bj});
        }
        i = ai + 1;
        j = bj + 1;
    }
    flushTo(a.size(), b.size());

    // Moves: each added item takes the first removed one of its key and bytes not yet taken.
    auto order = [](pxChecksumValue const& d) {
        return std::make_tuple(d.word[0], d.word[1], d.word[2], d.word[3]);
    };
    std::multimap<
        std::tuple<std::uint64_t, std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t>,
        std::size_t>
        removed; // by key hash and digest: the entry's index
    for (std::size_t e = 0; e < out.size(); ++e) {
        if (out[e].kind == DiffEntry::kRemoved) {
            auto const [w0, w1, w2, w3] = order(a[out[e].a].digest);
            removed.emplace(std::make_tuple(keyA[out[e].a].hash, w0, w1, w2, w3), e);
        }
    }
    if (removed.empty()) {
        return out;
    }
    std::vector<bool> drop(out.size(), false);
    for (std::size_t e = 0; e < out.size(); ++e) {
        if (out[e].kind != DiffEntry::kAdded) {
            continue;
        }
        auto const [w0, w1, w2, w3] = order(b[out[e].b].digest);
        auto range = removed.equal_range(std::make_tuple(keyB[out[e].b].hash, w0, w1, w2, w3));
        for (auto it = range.first; it != range.second; ++it) {
            DiffEntry& r = out[it->second];
            if (keyA[r.a] == keyB[out[e].b]) {
                r.kind = DiffEntry::kMoved;
                r.b = out[e].b;
                drop[e] = true;
                removed.erase(it);
                break;
            }
        }
    }
    std::size_t kept = 0;
    for (std::size_t e = 0; e < out.size(); ++e) {
        if (!drop[e]) {
            out[kept++] = out[e];
        }
    }
    out.resize(kept);
    return out;
}

// Walks both streams from their start: whole items while both stand at an item's start with
// equal digests, else byte by byte through the items' heads. Side gives size, digest and head
// of an item by position.
template <class Side> Parting partingOf(Side& a, Side& b) {
    Parting p;
    std::size_t i = 0;
    std::size_t j = 0;
    std::uint64_t inA = 0; // bytes of item i (j) already walked
    std::uint64_t inB = 0;
    std::uint64_t offset = 0;
    for (;;) {
        // Items that feed nothing are passed.
        while (i < a.count() && inA == 0 && a.size(i) == 0) {
            ++i;
        }
        while (j < b.count() && inB == 0 && b.size(j) == 0) {
            ++j;
        }
        bool const endA = i == a.count();
        bool const endB = j == b.count();
        if (endA || endB) {
            if (endA && endB) {
                return p;
            }
            p.parts = true;
            break;
        }
        if (inA == 0 && inB == 0 && sameDigest(a.digest(i), b.digest(j))) {
            offset += a.size(i);
            ++i;
            ++j;
            continue;
        }
        std::string const& ha = a.head(i);
        std::string const& hb = b.head(j);
        if (inA >= ha.size() || inB >= hb.size()) {
            p.parts = true;
            p.exact = false;
            break;
        }
        if (ha[static_cast<std::size_t>(inA)] != hb[static_cast<std::size_t>(inB)]) {
            p.parts = true;
            break;
        }
        ++offset;
        if (++inA == a.size(i)) {
            inA = 0;
            ++i;
        }
        if (++inB == b.size(j)) {
            inB = 0;
            ++j;
        }
    }
    p.byte = offset;
    p.a = i;
    p.b = j;
    return p;
}

struct ViewSide {
    std::vector<ItemView> const& v;
    std::size_t count() const { return v.size(); }
    std::uint64_t size(std::size_t i) const { return v[i].size; }
    pxChecksumValue const& digest(std::size_t i) const { return v[i].digest; }
    std::string const& head(std::size_t i) const { return v[i].head; }
};

// Heads are read again (views of one item), one item at a time, as the walk needs them.
struct KeySide {
    std::vector<ItemKey> const& keys;
    std::function<ItemView(std::size_t)> view;
    std::map<std::size_t, std::string> heads;
    std::size_t count() const { return keys.size(); }
    std::uint64_t size(std::size_t i) const { return keys[i].size; }
    pxChecksumValue const& digest(std::size_t i) const { return keys[i].digest; }
    std::string const& head(std::size_t i) {
        auto it = heads.find(i);
        if (it == heads.end()) {
            it = heads.emplace(i, std::move(view(i).head)).first;
        }
        return it->second;
    }
};

} // namespace

std::vector<DiffEntry> diffItems(std::vector<ItemView> const& a, std::vector<ItemView> const& b) {
    return diffKeys(keysOf(a), keysOf(b), a, b);
}

std::vector<DiffEntry> diffItems(std::vector<ItemKey> const& a, std::vector<ItemKey> const& b) {
    return diffKeys(keysOf(a), keysOf(b), a, b);
}

Parting firstParting(std::vector<ItemView> const& a, std::vector<ItemView> const& b) {
    ViewSide sa{a};
    ViewSide sb{b};
    return partingOf(sa, sb);
}

Parting firstParting(ModelChecksum const& a, ModelChecksum const& b) {
    KeySide sa{a.checksum.keys, [&a](std::size_t i) { return itemViews(a, {i}).at(0); }, {}};
    KeySide sb{b.checksum.keys, [&b](std::size_t i) { return itemViews(b, {i}).at(0); }, {}};
    return partingOf(sa, sb);
}

Parting firstParting(ItemSource const& a, ItemSource const& b) {
    KeySide sa{a.keys(), [&a](std::size_t i) { return a.views({i}).at(0); }, {}};
    KeySide sb{b.keys(), [&b](std::size_t i) { return b.views({i}).at(0); }, {}};
    return partingOf(sa, sb);
}

} // namespace pxu_model

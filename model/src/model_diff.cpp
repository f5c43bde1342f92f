// Reference model: the item diff (Myers' shortest edit script over item keys).
#include "px_utility/model/model_diff.hpp"

#include <algorithm>
#include <cstdint>
#include <functional>
#include <string>

namespace pxu_model {

namespace {

// An item's key, its description and object: equal keys are matched. The hash of both decides
// most comparisons; equal hashes are checked on the texts.
struct Key {
    std::size_t hash;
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

// Myers over a[lo..n) and b[lo..m): the matched pairs, in order, or false when more than
// kMaxEdits edits are needed.
template <class K>
bool myers(std::vector<K> const& a, std::vector<K> const& b, std::size_t lo, std::size_t n,
           std::size_t m, std::vector<std::pair<std::size_t, std::size_t>>& matches) {
    long const N = static_cast<long>(n - lo);
    long const M = static_cast<long>(m - lo);
    long const max = std::min<long>(N + M, static_cast<long>(kMaxEdits));
    long const offset = max + 1;
    std::vector<long> v(static_cast<std::size_t>(2 * max + 3), 0);
    std::vector<std::vector<long>> trace;
    auto A = [&](long x) { return a[lo + static_cast<std::size_t>(x)]; };
    auto B = [&](long y) { return b[lo + static_cast<std::size_t>(y)]; };
    long found = -1;
    for (long d = 0; d <= max && found < 0; ++d) {
        trace.emplace_back(v.begin() + (offset - d), v.begin() + (offset + d + 1));
        for (long k = -d; k <= d; k += 2) {
            long x;
            if (k == -d || (k != d && v[offset + k - 1] < v[offset + k + 1])) {
                x = v[offset + k + 1];
            } else {
                x = v[offset + k - 1] + 1;
            }
            long y = x - k;
            while (x < N && y < M && A(x) == B(y)) {
                ++x;
                ++y;
            }
            v[offset + k] = x;
            if (x >= N && y >= M) {
                found = d;
                break;
            }
        }
    }
    if (found < 0) {
        return false;
    }
    // Walk back through the saved rows: trace[d] holds v before step d, for k in [-d, d].
    std::vector<std::pair<std::size_t, std::size_t>> back;
    long x = N;
    long y = M;
    for (long d = found; d > 0; --d) {
        std::vector<long> const& row = trace[static_cast<std::size_t>(d)];
        auto at = [&](long k) { return row[static_cast<std::size_t>(k + d)]; };
        long const k = x - y;
        long prevK;
        if (k == -d || (k != d && at(k - 1) < at(k + 1))) {
            prevK = k + 1;
        } else {
            prevK = k - 1;
        }
        long const prevX = at(prevK);
        long const prevY = prevX - prevK;
        // The snake after the edit of step d, back to the point the edit left.
        while (x > prevX && y > prevY) {
            --x;
            --y;
            back.emplace_back(lo + static_cast<std::size_t>(x), lo + static_cast<std::size_t>(y));
        }
        x = prevX;
        y = prevY;
    }
    while (x > 0 && y > 0) {
        --x;
        --y;
        back.emplace_back(lo + static_cast<std::size_t>(x), lo + static_cast<std::size_t>(y));
    }
    matches.insert(matches.end(), back.rbegin(), back.rend());
    return true;
}

// Strips the common ends, matches the middle with Myers, and reports the matched items whose
// digests differ and the rest.
template <class K, class Items>
std::vector<DiffEntry> diffKeys(std::vector<K> const& keyA, std::vector<K> const& keyB,
                                Items const& a, Items const& b) {
    std::size_t n = keyA.size();
    std::size_t m = keyB.size();
    std::vector<std::pair<std::size_t, std::size_t>> matches;
    std::size_t lo = 0;
    while (lo < n && lo < m && keyA[lo] == keyB[lo]) {
        matches.emplace_back(lo, lo);
        ++lo;
    }
    std::vector<std::pair<std::size_t, std::size_t>> tail;
    while (n > lo && m > lo && keyA[n - 1] == keyB[m - 1]) {
        --n;
        --m;
        tail.emplace_back(n, m);
    }
    myers(keyA, keyB, lo, n, m, matches);
    matches.insert(matches.end(), tail.rbegin(), tail.rend());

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
        if (a[ai].digest != b[bj].digest) {
            out.push_back({DiffEntry::kChanged, ai, bj});
        }
        i = ai + 1;
        j = bj + 1;
    }
    flushTo(a.size(), b.size());
    return out;
}

template <class Items> std::size_t partingOf(Items const& a, Items const& b) {
    std::size_t const common = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < common; ++i) {
        if (a[i].digest != b[i].digest) {
            return i;
        }
    }
    return a.size() == b.size() ? npos : common;
}

// Item keys compared as they are.
struct Hashed {
    std::uint64_t key;
    bool operator==(Hashed const& other) const { return key == other.key; }
};

std::vector<Hashed> keysOf(std::vector<ItemKey> const& items) {
    std::vector<Hashed> keys;
    keys.reserve(items.size());
    for (ItemKey const& k : items) {
        keys.push_back({k.key});
    }
    return keys;
}

} // namespace

std::vector<DiffEntry> diffItems(std::vector<ItemView> const& a, std::vector<ItemView> const& b) {
    return diffKeys(keysOf(a), keysOf(b), a, b);
}

std::vector<DiffEntry> diffItems(std::vector<ItemKey> const& a, std::vector<ItemKey> const& b) {
    return diffKeys(keysOf(a), keysOf(b), a, b);
}

std::size_t firstParting(std::vector<ItemView> const& a, std::vector<ItemView> const& b) {
    return partingOf(a, b);
}

std::size_t firstParting(std::vector<ItemKey> const& a, std::vector<ItemKey> const& b) {
    return partingOf(a, b);
}

} // namespace pxu_model

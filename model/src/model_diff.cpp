// Reference model: the item diff (Myers' shortest edit script over item keys).
#include "px_utility/model/model_diff.hpp"

#include <algorithm>
#include <string>
#include <unordered_map>

namespace pxu_model {

namespace {

// Item keys as small integers: equal exactly when description and object are equal.
struct Keys {
    std::vector<int> a;
    std::vector<int> b;
};

Keys keysOf(std::vector<ItemView> const& a, std::vector<ItemView> const& b) {
    std::unordered_map<std::string, int> ids;
    auto key = [&](ItemView const& v) {
        std::string k = v.description;
        k += '\0';
        k += v.object;
        return ids.emplace(std::move(k), static_cast<int>(ids.size())).first->second;
    };
    Keys keys;
    keys.a.reserve(a.size());
    keys.b.reserve(b.size());
    for (ItemView const& v : a) {
        keys.a.push_back(key(v));
    }
    for (ItemView const& v : b) {
        keys.b.push_back(key(v));
    }
    return keys;
}

// Myers over a[lo..n) and b[lo..m): the matched pairs, in order, or false when more than
// kMaxEdits edits are needed.
bool myers(std::vector<int> const& a, std::vector<int> const& b, std::size_t lo, std::size_t n,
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

} // namespace

std::vector<DiffEntry> diffItems(std::vector<ItemView> const& a, std::vector<ItemView> const& b) {
    Keys const keys = keysOf(a, b);
    std::size_t n = a.size();
    std::size_t m = b.size();
    std::vector<std::pair<std::size_t, std::size_t>> matches;
    std::size_t lo = 0;
    while (lo < n && lo < m && keys.a[lo] == keys.b[lo]) {
        matches.emplace_back(lo, lo);
        ++lo;
    }
    std::vector<std::pair<std::size_t, std::size_t>> tail;
    while (n > lo && m > lo && keys.a[n - 1] == keys.b[m - 1]) {
        --n;
        --m;
        tail.emplace_back(n, m);
    }
    myers(keys.a, keys.b, lo, n, m, matches);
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

std::size_t firstParting(std::vector<ItemView> const& a, std::vector<ItemView> const& b) {
    std::size_t const common = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < common; ++i) {
        if (a[i].digest != b[i].digest) {
            return i;
        }
    }
    return a.size() == b.size() ? static_cast<std::size_t>(-1) : common;
}

} // namespace pxu_model

// Counting the names of a comma-separated list (pxuGetNumKorvaNamesInList) against a plain
// one-pass loop that splits, trims and checks every field the same way, in the same run; the
// two counts are checked equal before timing. The ratio stays flat as the list grows.
#include "px_utility/core_util/names.hpp"
#include "px_utility/core_util/portable_strings_internal.hpp"

#include "bench_support.hpp"
#include "vx/vx_names.hpp"

#include <benchmark/benchmark.h>

#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// n names of 1 to 16 characters, with a blank before every third.
std::string nameList(std::size_t n) {
    std::string list;
    for (std::size_t i = 0; i < n; ++i) {
        if (i != 0) {
            list += i % 3 == 0 ? ", " : ",";
        }
        list += "n" + std::string(i % 16, static_cast<char>('a' + i % 26));
    }
    return list;
}

// The reference: each field once, trimmed, at most 63 characters, a valid name.
int countByOnePass(char const* text) {
    int found = 0;
    char field[64];
    for (char const* p = text;; ++p) {
        while (pxuIsSpaceByte(*p)) {
            ++p;
        }
        char const* comma = std::strchr(p, ',');
        char const* end = comma != nullptr ? comma : p + std::strlen(p);
        while (end > p && pxuIsSpaceByte(end[-1])) {
            --end;
        }
        auto const length = static_cast<std::size_t>(end - p);
        if (length == 0 || length >= sizeof field) {
            return -1;
        }
        std::memcpy(field, p, length);
        field[length] = '\0';
        if (!vxIsValidKvName(field)) {
            return -1;
        }
        ++found;
        if (comma == nullptr) {
            return found;
        }
        p = comma;
    }
}

void BM_CountNamesInList(benchmark::State& state) {
    auto const n = static_cast<std::size_t>(state.range(0));
    std::string const list = nameList(n);
    int counted = 0;
    if (!pxuGetNumKorvaNamesInList(list.c_str(), &counted, false) ||
        counted != countByOnePass(list.c_str()) || counted != static_cast<int>(n)) {
        state.SkipWithError("the count differs from the reference's");
        return;
    }
    pxu::bench::timePerUnit(
        state, static_cast<double>(n),
        [&] {
            int count = 0;
            benchmark::DoNotOptimize(pxuGetNumKorvaNamesInList(list.c_str(), &count, false));
            benchmark::DoNotOptimize(count);
        },
        [&] { benchmark::DoNotOptimize(countByOnePass(list.c_str())); }, "ns_per_name_op",
        "ns_per_name_loop", "ratio_op_to_loop");
}
BENCHMARK(BM_CountNamesInList)->Arg(1000)->Arg(100000)->UseRealTime();

} // namespace

int main(int argc, char** argv) {
    return pxu::bench::runBenchmarks(argc, argv);
}

// Fuzzes the field name mangler: for any list of names every result is a legal field name of at
// most 63 characters (given a prefix that starts with a letter), the results are distinct, and
// mangling them again changes nothing.
#include "fuzz_check.hpp"

#include "px_utility/core_util/field_name_util.hpp"

#include "vectors/field_names.hpp"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

using pxu_fuzz::check;

// Input: the prefix on the first line, then one name per line. A line "*N" repeats the name
// before it N more times (up to 3000 names in all), so that long runs of duplicates occur.
extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const* data, std::size_t size) {
    constexpr std::size_t kMaxNames = 3000;
    std::string const input(reinterpret_cast<char const*>(data), size);
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (;;) {
        std::size_t const nl = input.find('\n', start);
        lines.push_back(input.substr(start, nl == std::string::npos ? nl : nl - start));
        if (nl == std::string::npos) {
            break;
        }
        start = nl + 1;
    }
    std::string prefix = lines.front();
    bool const letterPrefix =
        !prefix.empty() && ((prefix[0] | 0x20) >= 'a' && (prefix[0] | 0x20) <= 'z');
    std::vector<std::string> names;
    for (std::size_t i = 1; i < lines.size() && names.size() < kMaxNames; ++i) {
        std::string const& line = lines[i];
        if (line.size() > 1 && line[0] == '*' && !names.empty()) {
            std::size_t repeat = 0;
            for (std::size_t k = 1; k < line.size() && k < 5 && line[k] >= '0' && line[k] <= '9';
                 ++k) {
                repeat = repeat * 10 + static_cast<std::size_t>(line[k] - '0');
            }
            std::string const last = names.back();
            while (repeat-- > 0 && names.size() < kMaxNames) {
                names.push_back(last);
            }
            continue;
        }
        names.push_back(line);
    }

    std::vector<std::string> result = names;
    pxu::KVStructFieldNameUtil::getUniqueMangledNames(result, prefix);
    check(result.size() == names.size());
    std::set<std::string> seen;
    for (std::string const& name : result) {
        check(name.size() <= pxu::KVStructFieldNameUtil::kMaxNameLength);
        check(!letterPrefix || pxu::vectors::isValidStructFieldName(name));
        check(seen.insert(name).second);
    }
    if (letterPrefix) {
        std::vector<std::string> again = result;
        pxu::KVStructFieldNameUtil::getUniqueMangledNames(again, prefix);
        check(again == result);
    }
    return 0;
}

// pxu checksum --descriptions / --blocker-types: listings from the library's own tables.
#include "checksum_tables.hpp"

#include "px_utility/core_util/checksum_info.hpp"
#include "px_utility/core_util/checksum_reuse_blocker.hpp"
#include "px_utility/model/model_file.hpp"

#include "pxsv/ustring.hpp"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <vector>

namespace pxu_tool {

namespace {

constexpr int kBlockerTypes = 31;

// Rows of cells, each column as wide as its widest cell, two spaces apart; the last column is
// not padded.
std::string table(std::vector<std::vector<std::string>> const& rows) {
    std::vector<std::size_t> width;
    for (auto const& row : rows) {
        width.resize(std::max(width.size(), row.size()));
        for (std::size_t c = 0; c < row.size(); ++c) {
            width[c] = std::max(width[c], row[c].size());
        }
    }
    std::string out;
    for (auto const& row : rows) {
        for (std::size_t c = 0; c < row.size(); ++c) {
            out += row[c];
            if (c + 1 < row.size()) {
                out.append(width[c] - row[c].size() + 2, ' ');
            }
        }
        out += '\n';
    }
    return out;
}

std::string placeholderText(std::string const& kinds) {
    std::string out;
    for (char k : kinds) {
        out += (out.empty() ? "%" : " %") + std::string(1, k);
    }
    return out.empty() ? "-" : out;
}

std::string reasonOf(int type) {
    return pxGetReuseBlockerReason(static_cast<pxReuseBlockerType>(type), pxsvString(L"<text>"))
        .get_converted_lcp_str();
}

} // namespace

std::string descriptionTable(bool json) {
    if (json) {
        nlohmann::json out = nlohmann::json::array();
        for (int d = 0; d < pxChecksumInfoRec::kDescriptionCount; ++d) {
            char const* const format = pxChecksumInfoRec::descriptionFormat(d);
            out.push_back({{"index", d},
                           {"text", format},
                           {"placeholders", pxu_model::placeholders(format)}});
        }
        return out.dump() + "\n";
    }
    std::vector<std::vector<std::string>> rows = {{"#", "Entry", "Arguments"}};
    for (int d = 0; d < pxChecksumInfoRec::kDescriptionCount; ++d) {
        char const* const format = pxChecksumInfoRec::descriptionFormat(d);
        rows.push_back(
            {std::to_string(d), format, placeholderText(pxu_model::placeholders(format))});
    }
    return table(rows);
}

std::string blockerTypeTable(bool json) {
    if (json) {
        nlohmann::json out = nlohmann::json::array();
        for (int t = 0; t < kBlockerTypes; ++t) {
            char const* const key = pxGetReuseBlockerKey(static_cast<pxReuseBlockerType>(t));
            nlohmann::json name = nullptr;
            if (key != nullptr) {
                name = key;
            }
            out.push_back({{"type", t},
                           {"name", name},
                           {"level", static_cast<int>(pxGetReuseBlockerLevel(
                                         static_cast<pxReuseBlockerType>(t)))},
                           {"message", reasonOf(t)}});
        }
        return out.dump() + "\n";
    }
    std::vector<std::vector<std::string>> rows = {{"#", "Name", "Level", "Message"}};
    for (int t = 0; t < kBlockerTypes; ++t) {
        char const* const key = pxGetReuseBlockerKey(static_cast<pxReuseBlockerType>(t));
        rows.push_back({std::to_string(t), key != nullptr ? key : "-",
                        std::to_string(static_cast<int>(
                            pxGetReuseBlockerLevel(static_cast<pxReuseBlockerType>(t)))),
                        reasonOf(t)});
    }
    return table(rows);
}

} // namespace pxu_tool

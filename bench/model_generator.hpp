// Model generator: deterministic JSON model files of any size, with every value kind.
//
// For the benchmarks, the figures of docs/PERFORMANCE.md and the pinned checksums.
#pragma once

#include "px_utility/core_util/checksum_info.hpp"
#include "px_utility/model/model_file.hpp"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <ostream>
#include <string>

namespace pxu::bench {

struct GeneratorOptions {
    std::size_t items = 1000; // top-level items
    std::size_t changes = 0;  // items whose value differs from the model with changes 0
    std::uint64_t seed = 1;   // another seed, another model of the same shape
    std::size_t inserts = 0;  // items added, spread evenly, to the model with inserts 0
};

// Objects: one block and one port per 8 items, one compiled diagram per 64, four call-graph
// nodes. Items, drawn per position from the seed: 12/32 doubles, 6/32 texts, 4/32 wide texts,
// 4/32 byte texts, 3/32 arrays, 1/32 nested checksums (two items), 1/32 blockers, 1/32
// call-graph blockers; a quarter of the descriptions by their text, the rest by index. The
// changes are spread evenly; a changed item keeps its kind, description and object. About 115
// bytes per item. The inserted items (doubles of description 69) are spread evenly too. The
// objects come first and "items" last, so a reader can feed as it reads.
inline void writeModel(std::ostream& out, GeneratorOptions const& o) {
    auto mix = [&](std::uint64_t x) { // splitmix64 of (seed, x)
        x += o.seed * 0x9e3779b97f4a7c15ULL + 0x632be59bd9b4e5ULL;
        x = (x ^ (x >> 30)) * 0xbf58476d1ce4e5b9ULL;
        x = (x ^ (x >> 27)) * 0x94d049bb133111ebULL;
        return x ^ (x >> 31);
    };
    std::size_t const blocks = o.items / 8 + 1;
    std::size_t const diagrams = o.items / 64 + 1;
    out << "{\"system\": \"gen/Model\",\n\"blocks\": [";
    for (std::size_t b = 0; b < blocks; ++b) {
        out << (b ? ",\n" : "\n") << "{\"id\": \"b" << b << "\", \"handle\": \"0x" << std::hex
            << 0x10000 + b << std::dec << "\", \"path\": \"gen/Model/Block" << b << "\""
            << (b % 16 == 5 ? ", \"keepsBlockerRecords\": false" : "") << "}";
    }
    out << "],\n\"ports\": [";
    for (std::size_t p = 0; p < blocks; ++p) {
        out << (p ? ",\n" : "\n") << "{\"id\": \"p" << p << "\", \"before\": \"Block" << p
            << "\", \"after\": \"Outport\""
            << (p % 4 == 1 ? ", \"named\": false, \"number\": 2" : "") << "}";
    }
    out << "],\n\"compiledDiagrams\": [";
    for (std::size_t c = 0; c < diagrams; ++c) {
        out << (c ? ",\n" : "\n") << "{\"id\": \"c" << c << "\", \"handle\": \"cbd:" << c << "\"}";
    }
    out << "],\n\"callGraphNodes\": [{\"id\": \"n0\", \"name\": \"step\"}, {\"id\": \"n1\"}, "
           "{\"id\": \"n2\", \"handlesBlockers\": true}, {\"id\": \"n3\"}],\n\"items\": [";
    auto description = [&](std::uint64_t h, std::size_t i) {
        int const d = static_cast<int>(h % pxChecksumInfoRec::kDescriptionCount);
        char const* format = pxChecksumInfoRec::descriptionFormat(d);
        if ((h >> 8) % 4 == 0) {
            out << "{\"description\": \"";
            for (char const* c = format; *c != 0; ++c) {
                out << (*c == '"' || *c == '\\' ? "\\" : "") << *c;
            }
            out << "\"";
        } else {
            out << "{\"description\": " << d;
        }
        std::string const kinds = pxu_model::placeholders(format);
        if (!kinds.empty()) {
            out << ", \"args\": [";
            for (std::size_t k = 0; k < kinds.size(); ++k) {
                out << (k ? ", " : "");
                if (kinds[k] == 's') {
                    out << "\"P" << i % 97 << "\"";
                } else {
                    out << (i + k) % 1000;
                }
            }
            out << "]";
        }
    };
    auto object = [&](std::uint64_t h) {
        std::uint64_t const which = (h >> 16) % 8;
        if (which == 7) {
            return "c" + std::to_string((h >> 20) % diagrams);
        }
        return (which < 4 ? "b" : "p") + std::to_string((h >> 20) % blocks);
    };
    std::size_t const spacing = o.changes == 0 ? 0 : o.items / o.changes;
    std::size_t const insertSpacing =
        o.inserts == 0 ? 0 : std::max<std::size_t>(o.items / o.inserts, 1);
    std::size_t inserted = 0;
    for (std::size_t i = 0; i < o.items; ++i) {
        std::uint64_t const h = mix(i);
        std::uint64_t const v =
            mix(i + 0x5bd1e995ULL) +
            (spacing != 0 && i % spacing == spacing / 2 && i / spacing < o.changes);
        if (insertSpacing != 0 && i % insertSpacing == insertSpacing / 2 && inserted < o.inserts) {
            out << (i ? ",\n" : "\n") << "{\"description\": 69, \"object\": \"p"
                << mix(inserted + 0x7f4a7c15ULL) % blocks << "\", \"double\": " << inserted << "}";
            ++inserted;
            out << ",\n";
        } else {
            out << (i ? ",\n" : "\n");
        }
        unsigned const kind = static_cast<unsigned>(h >> 40) % 32;
        if (kind == 30) {
            out << "{\"blocker\": " << 2 + v % 20 << ", \"block\": \"b" << (h >> 20) % blocks
                << "\", \"text\": \"why " << v % 1000 << "\"}";
            continue;
        }
        if (kind == 31) {
            out << "{\"blocker\": \"DataStoreReadOrWrite\", \"block\": \"b" << (h >> 20) % blocks
                << "\", \"node\": \"n" << v % 4 << "\"}";
            continue;
        }
        description(h, i);
        out << ", \"object\": \"" << object(h) << "\", ";
        if (kind < 12) {
            out << "\"double\": " << static_cast<double>(v % 2000001) / 1000.0 - 1000.0 << "}";
        } else if (kind < 18) {
            out << "\"text\": \"value " << v % 100000 << "\"}";
        } else if (kind < 22) {
            out << "\"wtext\": \"\\u00e9t\\u00e9 " << v % 10000 << "\"}";
        } else if (kind < 26) {
            out << "\"bytes\": \"" << std::hex << (v & 0xffffff) + 0x1000000 << std::dec << "0\"}";
        } else if (kind < 29) {
            static char const* const kArrays[] = {"[%d 2; 3 4]",   "{%d, 'a'}",
                                                  "int8([%d -3])", "struct('k', %d)",
                                                  "'t%d'",         "true(1, 2) + %d"};
            std::string text = kArrays[v % 6];
            text.replace(text.find("%d"), 2, std::to_string(v % 100));
            out << "\"array\": \"" << text << "\"}";
        } else {
            out << "\"checksum\": {\"system\": \"gen/Model/Sub\", \"items\": [{\"description\": "
                   "69, "
                   "\"object\": \"b"
                << (h >> 20) % blocks << "\", \"double\": " << v % 100
                << "}, {\"blocker\": \"MarkedFunction\", \"block\": \"b" << (h >> 24) % blocks
                << "\"}]}}";
        }
    }
    out << "\n]}\n";
}

} // namespace pxu::bench

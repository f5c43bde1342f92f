// Fuzzes block path texts: decoding arbitrary encoded paths in every variant (which must agree),
// normal paths and model levels, and round trips: encoding three parts cut from the input and
// decoding them again, escaping then unescaping, model name then rest.
#include "fuzz_check.hpp"

#include "px_utility/core_util/block_path_util.hpp"

#include "support/block_path_model.hpp"
#include "support/block_path_peer.hpp"
#include "support/wide_units.hpp"

#include "pxsv/diagnostic.hpp"
#include "pxsv/ut_deleter.hpp"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>

namespace {

using pxu::BlockPathUtil;
using Peer = pxu::BlockPathUtilPeer;
using Narrow = std::unique_ptr<char, TUtDeleter>;
using Wide = std::unique_ptr<wchar_t, TUtDeleter>;

using pxu_fuzz::check;

using pxu::testing::escapedModel;
using pxu::testing::widened;

std::wstring str(wchar_t const* s) {
    return s == nullptr ? std::wstring() : std::wstring(s);
}
std::string str(char const* s) {
    return s == nullptr ? std::string() : std::string(s);
}

// Decoding in all three variants gives the same parts and separator.
void decodeAllVariants(std::string const& text, bool whole) {
    std::wstring const wide = widened(text);
    char* n[3] = {};
    wchar_t* w[3] = {};
    pxsvString p[3];
    BlockPathUtil::PathSeparator sn = BlockPathUtil::AtSeparator;
    BlockPathUtil::PathSeparator sw = sn;
    BlockPathUtil::PathSeparator sp = sn;
    check(BlockPathUtil::decodePath(text.c_str(), whole, &n[0], &n[1], &n[2], &sn) == nullptr);
    check(BlockPathUtil::decodePath(wide.c_str(), whole, &w[0], &w[1], &w[2], &sw) == nullptr);
    check(BlockPathUtil::decodePath(pxsvString(wide), whole, p[0], p[1], p[2], &sp) == nullptr);
    check(sn == sw && sw == sp);
    check(n[0] != nullptr && w[0] != nullptr);
    for (int i = 0; i < 3; ++i) {
        Narrow const on(n[i]);
        Wide const ow(w[i]);
        check(widened(str(n[i])) == str(w[i]));
        check(str(w[i]) == p[i].str());
        check((n[i] == nullptr) == (w[i] == nullptr));
    }
    int const first = Peer::findFirstSeparatedBlock(text.c_str(), nullptr);
    check((first >= 0) == (sn != BlockPathUtil::NoSeparator));
}

void decodeChecks(std::string const& text) {
    std::wstring const wide = widened(text);
    pxsvString const p(wide);
    decodeAllVariants(text, false);
    decodeAllVariants(text, true);

    // Unescaping drops exactly the counted escapes.
    char* decoded = nullptr;
    check(Peer::createDecodedString(text.c_str(), &decoded) == nullptr);
    Narrow const ownedDecoded(decoded);
    check(std::string_view(decoded).size() ==
          text.size() - static_cast<std::size_t>(Peer::numEscapedPathSeparators(text.c_str())));

    // Searches: the last separator (not counting index 0) is never before the first one.
    int const first = Peer::findFirstSeparatedBlock(p, nullptr);
    int const last = BlockPathUtil::findLastSeparatedBlock(text.c_str(), nullptr);
    check(last == -1 || (first >= 0 && last >= first));
    check(last == BlockPathUtil::findLastSeparatedBlock(p, nullptr));
    int const separated = Peer::numSeparatedBlocksInPath(text.c_str());
    check(separated == Peer::numSeparatedBlocksInPath(p));
    check((separated == 0) == (first < 0));

    // Normal paths: both variants succeed; the pxsvString one only leaves out empty names.
    char* normal = nullptr;
    check(BlockPathUtil::encodedToNormalPath(text.c_str(), &normal) == nullptr);
    Narrow const ownedNormal(normal);
    pxsvString wideNormal;
    check(BlockPathUtil::encodedToNormalPath(p, wideNormal) == nullptr);
    check(wideNormal.length() <= std::string_view(normal).size());

    // Model levels: one more than the bars that no tilde escapes.
    pxu::FullBlkPathToTopMdl levels;
    BlockPathUtil::decodeBlockPath(wide, levels);
    std::size_t bars = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '~') {
            ++i;
        } else if (text[i] == '|') {
            ++bars;
        }
    }
    check(levels.paths.size() == bars + 1);

    // Model name and rest of a plain path put the text back together.
    std::string const model = BlockPathUtil::getModelFromPath(text.c_str());
    std::string const rest = BlockPathUtil::stripModelNameFromPath(text.c_str());
    check(model == text || model + "/" + rest == text);
    check(BlockPathUtil::getModelFromUPath(wide.c_str()) == widened(model));
    Wide const restU(BlockPathUtil::stripModelNameFromUPath(wide.c_str()));
    check(str(restU.get()) == widened(rest));

    // Plain path helpers stay inside the text.
    Narrow const block(BlockPathUtil::getBlockNameFromPath(text.c_str()));
    check(block != nullptr && std::string_view(block.get()).size() <= text.size());
    check(BlockPathUtil::getBlockNameFromPath(wide).size() <= text.size());
    check(BlockPathUtil::getNumPathSeparators(text.c_str()) ==
          BlockPathUtil::getNumPathSeparators(wide));
    std::string command;
    BlockPathUtil::GetBlockFullPathWithEscaping(wide, command, true);
    char stripped[64];
    bool const fits = BlockPathUtil::getStrippedKorvaName(text.c_str(), stripped);
    pxsvString strippedWide;
    check(fits == BlockPathUtil::getStrippedKorvaName(p, strippedWide) ||
          text.find_first_of("\x85\xA0") != std::string::npos);
}

// Cuts the text into three parts at positions taken from its first two bytes, encodes them and
// decodes the result again.
void roundTrip(std::string const& text) {
    if (text.size() < 2) {
        return;
    }
    std::string const body = text.substr(2);
    std::size_t const a = static_cast<unsigned char>(text[0]) % (body.size() + 1);
    std::size_t const b = a + static_cast<unsigned char>(text[1]) % (body.size() - a + 1);
    std::string const first = body.substr(0, a);
    std::string const model = body.substr(a, b - a);
    std::string const third = body.substr(b);
    BlockPathUtil::PathSeparator const sep =
        (text[0] & 1) != 0 ? BlockPathUtil::AtSeparator : BlockPathUtil::BarSeparator;

    // Escaping is undone by unescaping.
    pxsvString esc;
    pxsvString back;
    Peer::escapePathSeparators(pxsvString(widened(first)), esc);
    check(esc.str() == widened(escapedModel(first)));
    Peer::unescapePathSeparators(esc, back);
    check(back.str() == widened(first));

    char* encoded = nullptr;
    check(BlockPathUtil::encodePath(first.c_str(), model.c_str(), third.c_str(), &encoded, sep) ==
          nullptr);
    Narrow const ownedEncoded(encoded);
    check(std::string(encoded) ==
          escapedModel(first) + static_cast<char>(sep) + escapedModel(model) + "/" + third);

    char* parts[3] = {};
    BlockPathUtil::PathSeparator found = BlockPathUtil::NoSeparator;
    check(BlockPathUtil::decodePath(encoded, true, &parts[0], &parts[1], &parts[2], &found) ==
          nullptr);
    Narrow const p0(parts[0]), p1(parts[1]), p2(parts[2]);
    check(str(parts[0]) == first && parts[1] == nullptr && found == sep);
    check(str(parts[2]) == escapedModel(model) + "/" + third);

    if (!model.empty() && model.find_first_of("/\\") == std::string::npos) {
        char* q[3] = {};
        check(BlockPathUtil::decodePath(encoded, false, &q[0], &q[1], &q[2], &found) == nullptr);
        Narrow const q0(q[0]), q1(q[1]), q2(q[2]);
        check(str(q[0]) == first && str(q[1]) == model && str(q[2]) == third);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const* data, std::size_t size) {
    // Zero-terminated variants stop at a zero byte, so the text is cut at the first one.
    std::string text(reinterpret_cast<char const*>(data), size);
    text = text.substr(0, text.find('\0'));
    decodeChecks(text);
    roundTrip(text);
    return 0;
}

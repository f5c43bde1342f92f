// One short use of each family of the library, as the API reference's main page shows them
// (docs/api/MAINPAGE.md takes the marked snippets); exits 1 when one gives what it should not.
#include <korva/host.hpp>
#include <px_utility/px_utility.hpp>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

int failures = 0;

void expect(bool ok, char const* what) {
    if (!ok) {
        std::fprintf(stderr, "families: %s\n", what);
        ++failures;
    }
}

void blockPaths() {
    //! [block paths]
    // An encoded path that crosses into a referenced model, as one plain path.
    char* normal = nullptr;
    pxsvDiagnosticImpl* d =
        pxu::BlockPathUtil::encodedToNormalPath("top/Ref|child/sub/blk", &normal);
    if (d == nullptr) {
        std::printf("%s\n", normal); // top/Ref/sub/blk
        utFree(normal);
    } else {
        pxsvDiscardDiagnostic(d);
    }
    // A block path object: the block diagram name, then the block names.
    PXBlockPath const path(pxsvString(L"m/a//b/c"), true);
    std::size_t const blocks = path.getNumBlockNames(); // 2: "a/b" and "c"
    //! [block paths]
    expect(blocks == 2, "block path names");
}

void checksums() {
    //! [checksums]
    pxChecksumRec rec;
    rec.addToChecksum("abc");
    rec.addToChecksum(1.5);
    pxChecksumValue const value(rec.getValueAndReset());
    std::string const text = value.toString(); // "[0x..., 0x..., 0x..., 0x...]"
    //! [checksums]
    expect(text.size() == 48, "checksum text");
}

void expressions() {
    //! [expressions]
    std::vector<std::string> parts;
    pxsvDiagnosticImpl* d = pxuParseTopLevelExpressions("a, [1 2; 3 4]; x = f(1, 2)", parts);
    if (d != nullptr) {
        pxsvDiscardDiagnostic(d); // the parser refused the text
    }
    // parts: "a", "[1 2; 3 4]", "x = f(1, 2)"
    double number = 0;
    bool const literal = pxuExprIsPureDouble(" 1.5e3", &number);             // true, 1500
    bool const direct = pxuIsDirectStructReference(std::string("s(2).a.b")); // true
    //! [expressions]
    expect(d == nullptr && parts.size() == 3, "top-level expressions");
    expect(literal && number == 1500 && direct, "literal tests");
}

void names() {
    //! [names]
    std::string const valid = pxGetValidKvName(std::string(" speed ")); // "speed"; "" if not a name
    std::vector<std::string> fields{"a", "a", "2nd"};
    pxu::KVStructFieldNameUtil::getUniqueMangledNames(fields, "sig"); // "a_1", "a_2", "sig_2nd"
    //! [names]
    expect(valid == "speed" && fields[0] == "a_1" && fields[2] == "sig_2nd", "names");
}

void colours() {
    //! [colours]
    PXColor* red = pxuStringToColor("red", false); // a counted reference from the colour cache
    std::string const text = pxuColorToString(red->getColorPtr(), false); // "red"
    pxuReleaseColor(red);                                                 // red is null again
    //! [colours]
    expect(text == "red" && red == nullptr, "colours");
}

void versions() {
    //! [versions]
    pxu::PlexaVersion const v = pxu::PlexaVersion::fromString(pxsvString(L"6.4.1"));
    bool const newer = v > pxu::PlexaVersion(6, 4); // true
    std::printf("px_utility %s (%s)\n", px_utility_version, px_utility_build_date);
#if PX_UTILITY_VERSION_MAJOR == 1 && PX_UTILITY_VERSION_MINOR >= 1
    // Code that needs release 1.1 or later.
#endif
    //! [versions]
    expect(newer, "versions");
}

void revisionTags() {
    //! [revision tags]
    pxsvString templateText;
    pxsvString rendered;
    PXCoreProperties::updateRevision(pxsvString(L"v1.%<AutoIncrement:41>"), true, templateText,
                                     rendered);
    // templateText: "v1.%<AutoIncrement:42>", rendered: "v1.42"
    //! [revision tags]
    expect(rendered.str() == L"v1.42", "revision tags");
}

void caseRules() {
    //! [case rules]
    // In the default mode (warn) names that differ only in case are equal, with a warning.
    bool const same = pxu::feature::bdcase::isEqual(pxsvString(L"engine"), pxsvString(L"Engine"));
    //! [case rules]
    expect(same, "case rules");
}

void settings() {
    //! [settings]
    int const snapped = pxu::snapToNearestGridPoint(7); // 5 on the default grid of 5
    char const* literal = BdDbl(0.1, nullptr);          // "0.1", valid until the next call
    //! [settings]
    expect(snapped == 5 && std::strcmp(literal, "0.1") == 0, "settings");
}

} // namespace

int main() {
    blockPaths();
    checksums();
    expressions();
    names();
    colours();
    versions();
    revisionTags();
    caseRules();
    settings();
    pxuTerminateKorvaExprParser();
    pxuClearColorMap();
    PXColorCache::destroyInstance();
    if (failures == 0) {
        std::puts("families: every snippet as documented");
    }
    return failures == 0 ? 0 : 1;
}

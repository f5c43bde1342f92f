// kps parser instances: narrow parses with the allocation functions, poll and work buffer of
// a caller's parser information record.
#include "kps/kps_instance.hpp"
#include "kps/kps_core_internal.hpp"

#include <cstring>
#include <exception>
#include <mutex>
#include <new>
#include <string>

using namespace kps;

struct hParser {
    ParserInfo* info;
    utMemoryContext* memory;
    utWarningManagerContext* warnings;
    bool failed;
    std::uint32_t error_position;
    // The open instances, oldest first (kps::testing).
    hParser* older;
    hParser* newer;
};

namespace {

std::mutex gOpenMutex;
hParser* gNewestOpen = nullptr;

void linkOpen(hParser* h) noexcept {
    std::lock_guard<std::mutex> const lock(gOpenMutex);
    h->older = gNewestOpen;
    if (gNewestOpen != nullptr) {
        gNewestOpen->newer = h;
    }
    gNewestOpen = h;
}

void unlinkOpen(hParser* h) noexcept {
    std::lock_guard<std::mutex> const lock(gOpenMutex);
    if (h->newer != nullptr) {
        h->newer->older = h->older;
    } else {
        gNewestOpen = h->older;
    }
    if (h->older != nullptr) {
        h->older->newer = h->newer;
    }
}

constexpr std::uint32_t kMinWorkBuffer = 64;
// When the message itself cannot be built, the work buffer gets this text.
constexpr char kNoMemoryText[] = "Out of memory.";
constexpr char kNoInstanceText[] = "No parser instance.";

core::Allocator allocatorOf(hParser const* h) noexcept {
    return core::Allocator{h->info->allocate, h->info->reallocate, h->info->free_fcn};
}

void clearError(hParser* h) noexcept {
    h->failed = false;
    h->error_position = 0;
    h->info->work_buffer[0] = 0;
}

// Copies text into the work buffer, cut to fit at a character boundary.
void store(hParser* h, char const* text, std::size_t n) noexcept {
    std::size_t const cap = h->info->work_buffer_size;
    if (n > cap - 1) {
        n = cap - 1;
        while (n > 0 && (static_cast<unsigned char>(text[n]) & 0xc0u) == 0x80u) {
            --n;
        }
    }
    std::memcpy(h->info->work_buffer, text, n);
    h->info->work_buffer[n] = 0;
}

// Records a failure: position is counted from `from`, the text that offsets count from.
void fail(hParser* h, ErrorT<char> const& e, char const* from, std::uint32_t offset,
          char const* caller) noexcept {
    h->failed = true;
    h->error_position = offset + e.position;
    try {
        std::uint32_t line = 0;
        std::uint32_t column = 0;
        text::locate(from, h->error_position, line, column);
        std::string text;
        if (caller != nullptr && caller[0] != 0) {
            text = caller;
            text += ": ";
        }
        text += core::renderError(e, line, column).message;
        store(h, text.data(), text.size());
    } catch (std::exception const&) {
        store(h, kNoMemoryText, sizeof kNoMemoryText - 1);
    }
}

ErrorT<char> outOfMemory(std::uint32_t position) noexcept {
    ErrorT<char> e;
    e.kind = ErrorKind::out_of_memory;
    e.position = position;
    return e;
}

void prepare(hParser* h, LEXER_T<char>& lexer, char const* text) noexcept {
    clearError(h);
    lexer.set_poll_fcn(h->info->poll, h);
    lexer.reset(text, text == nullptr ? 0 : std::strlen(text));
}

} // namespace

hParser* kpsInitKorvaParser(ParserInfo* info, utMemoryContext* memory,
                            utWarningManagerContext* warnings) {
    if (info == nullptr || info->size < sizeof(ParserInfo) || info->allocate == nullptr ||
        info->reallocate == nullptr || info->free_fcn == nullptr || info->work_buffer == nullptr ||
        info->work_buffer_size < kMinWorkBuffer) {
        return nullptr;
    }
    void* p = info->allocate(sizeof(hParser));
    if (p == nullptr) {
        return nullptr;
    }
    auto* h = new (p) hParser{info, memory, warnings, false, 0, nullptr, nullptr};
    clearError(h);
    linkOpen(h);
    return h;
}

void kpsTermKorvaParser(hParser* parser) {
    if (parser != nullptr) {
        unlinkOpen(parser);
        void (*release)(void*) = parser->info->free_fcn;
        parser->~hParser();
        release(parser);
    }
}

_K_parse_tree_T<char>* kpsSimGenerateParseTree(hParser* parser, char const* caller,
                                               char const* text) {
    if (parser == nullptr) {
        return nullptr;
    }
    LEXER_T<char> lexer;
    prepare(parser, lexer, text);
    core::TreeBuilder<char> builder(allocatorOf(parser), lexer.text());
    core::Parser<char, core::TreeBuilder<char>> p(lexer, builder);
    if (!p.run(core::mode_expression)) {
        fail(parser, p.error(), lexer.text(), 0, caller);
        return nullptr;
    }
    try {
        return builder.finish();
    } catch (core::OutOfMemory const&) {
        fail(parser, outOfMemory(lexer.length()), lexer.text(), 0, caller);
        return nullptr;
    }
}

void kpsSimDeleteParseTree(hParser*, _K_parse_tree_T<char>* tree) {
    core::freeTree(tree);
}

char const* kpsSimFindTopLevelExprInString(hParser* parser, char const* text, char const* base,
                                           kcNonTermStrs* spans) {
    if (parser == nullptr) {
        return kNoInstanceText;
    }
    LEXER_T<char> lexer;
    prepare(parser, lexer, text);
    // Offsets count from base when text lies inside it (no null between the two).
    char const* from = lexer.text();
    std::size_t offset = 0;
    if (base != nullptr && text != nullptr && base != text &&
        reinterpret_cast<std::uintptr_t>(base) < reinterpret_cast<std::uintptr_t>(text)) {
        std::size_t const gap = static_cast<std::size_t>(text - base);
        if (std::memchr(base, 0, gap) == nullptr) {
            from = base;
            offset = gap;
        }
    }
    if (offset + lexer.length() > kMaxTextLength) {
        ErrorT<char> e;
        e.kind = ErrorKind::text_too_long;
        e.number = offset + lexer.length();
        fail(parser, e, from, 0, nullptr);
        return parser->info->work_buffer;
    }
    auto const shift = static_cast<std::uint32_t>(offset);
    core::SpanBuilder builder(allocatorOf(parser), shift);
    core::Parser<char, core::SpanBuilder> p(lexer, builder);
    if (!p.run(core::mode_top_level)) {
        fail(parser, p.error(), from, shift, nullptr);
        return parser->info->work_buffer;
    }
    if (spans != nullptr) {
        spans->count = static_cast<std::int32_t>(builder.count());
        spans->starts = builder.releaseStarts();
        spans->lengths = builder.releaseLengths();
    }
    return nullptr;
}

char const* kpsSimGetLastError(hParser const* parser) {
    return parser != nullptr && parser->failed ? parser->info->work_buffer : nullptr;
}

std::uint32_t kpsSimGetLastErrorPosition(hParser const* parser) {
    return parser != nullptr && parser->failed ? parser->error_position : 0;
}

bool kpsNameTest(hParser* parser, char const* name) {
    if (parser == nullptr || name == nullptr || parser->info->name_test == nullptr) {
        return false;
    }
    return parser->info->name_test(parser, std::strlen(name), name);
}

hParser* kps::testing::newestOpenInstance() noexcept {
    std::lock_guard<std::mutex> const lock(gOpenMutex);
    return gNewestOpen;
}

ParserInfo* kps::testing::instanceInfo(hParser const* parser) noexcept {
    return parser->info;
}

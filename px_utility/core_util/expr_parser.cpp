// Expression parser bridge: the library's shared host parser instance and what goes through it.
#include "px_utility/core_util/expr_parser.hpp"

#include "fl/except.hpp"
#include "kd/kd_dispatcher.hpp"
#include "kps/kps_instance.hpp"
#include "kps/kps_lexer.hpp"
#include "pxsv/conversion.hpp"
#include "pxsv/diagnostic.hpp"
#include "pxsv/message_id.hpp"
#include "ut/ut_alloc.hpp"
#include "ut/ut_context.hpp"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <exception>
#include <new>
#include <string>

namespace {

constexpr std::uint32_t kWorkBufferSize = 8192;
constexpr std::size_t kTerminalNameSize = 4096;

// The host keeps the addresses of the record and the work buffer while an instance is open,
// so both live for the whole life of the library.
hParser* gParser = nullptr;
ParserInfo gInfo{};
char gWorkBuffer[kWorkBufferSize];
char gTerminalName[kTerminalNameSize];

// A name is free for the parser when Korva knows no function of that name (of any type).
bool nameIsFree(void* /*parser*/, std::size_t /*length*/, char const* name) {
    return !kdDoesKorvaFcnOfTypeExist(name, kdAnyFunction);
}

// The library never interrupts a parse.
int neverInterrupt(void* /*parser*/, std::uint32_t /*position*/) {
    return 0;
}

// The lazy accessor: opens the instance on first use; a refusal is thrown as the host error.
hParser* parserInstance() {
    if (gParser == nullptr) {
        if (pxsvDiagnosticImpl* d = pxuInitKorvaExprParser()) {
            pxsvThrowIExceptionFromDiagnostic(d, nullptr);
        }
    }
    return gParser;
}

} // namespace

pxsvDiagnosticImpl* pxuInitKorvaExprParser() {
    if (gParser != nullptr) {
        // Opening over an open instance would lose it; end it instead (its trees stay valid).
        kpsTermKorvaParser(gParser);
        gParser = nullptr;
    }
    gInfo = ParserInfo{};
    gInfo.size = sizeof(ParserInfo);
    gInfo.allocate = &utMalloc;
    gInfo.reallocate = &utRealloc;
    gInfo.free_fcn = &utFree;
    gInfo.name_test = &nameIsFree;
    gInfo.work_buffer = gWorkBuffer;
    gInfo.work_buffer_size = kWorkBufferSize;
    gInfo.padding = 0;
    gInfo.poll = &neverInterrupt;
    gParser = kpsInitKorvaParser(&gInfo, utGetMemoryContext(), utGetWarningManagerContext());
    return gParser == nullptr ? pxsvCreateOutOfMemoryDiagnostic() : nullptr;
}

void pxuTerminateKorvaExprParser() {
    kpsTermKorvaParser(parserInstance());
    gParser = nullptr;
}

_K_parse_tree_T<char>* generate_parse_tree(char const* text) {
    try {
        return kpsSimGenerateParseTree(parserInstance(), "generate_parse_tree", text);
    } catch (std::exception const&) {
        return nullptr;
    } catch (fl::except::IException const&) {
        // A refused opening arrives as the host's exception, which is no std::exception.
        return nullptr;
    }
}

void delete_parse_tree(_K_parse_tree_T<char>* tree) {
    kpsSimDeleteParseTree(parserInstance(), tree);
}

_K_parse_tree_T<char> const* gmst_FlattenedNode(_K_parse_tree_T<char> const* node) {
    if (!node->is_token() && node->nonterminal_code() == pxu::kparser::kExpression) {
        return node->child(0);
    }
    return node;
}

char const* pxuKParserNonTerminalName(unsigned int code) {
    return kps_K_non_terminal_name(code);
}

char const* pxuKParserTerminalName(unsigned int code) {
    char const* literal = LEXER_T<char>::tokenStringLiteral(static_cast<std::uint16_t>(code));
    std::size_t n = literal == nullptr ? 0 : std::strlen(literal);
    if (n > kTerminalNameSize - 1) {
        n = kTerminalNameSize - 1;
    }
    if (n != 0) {
        std::memcpy(gTerminalName, literal, n); // memcpy from null is undefined even for 0 bytes
    }
    gTerminalName[n] = 0;
    // One trailing line feed goes (the line end's literal is a line feed); no other trimming.
    if (n >= 1 && gTerminalName[n - 1] == '\n') {
        gTerminalName[n - 1] = 0;
    }
    return gTerminalName;
}

pxsvDiagnosticImpl* pxuFindTopLevelExprInString(char const* text, char const* base,
                                                kcNonTermStrs* spans) {
    hParser* const parser = parserInstance();
    if (kpsSimFindTopLevelExprInString(parser, text, base, spans) == nullptr) {
        return nullptr;
    }
    // The host's own message is not passed on: the diagnostic names the text instead.
    try {
        px_utility::general::ErrorInParser const id(
            pxsvToUString(text == nullptr ? "" : text).str());
        if (pxsvDiagnosticImpl* d = pxsvCreateDiagnostic(id, std::string())) {
            return d;
        }
    } catch (std::bad_alloc const&) {
    }
    // Not even the report could be made: a failure must never read as success.
    return pxsvCreateOutOfMemoryDiagnostic();
}

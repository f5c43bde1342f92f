// Test access to the private building blocks of pxu::BlockPathUtil (escaping, counting, roots).
#pragma once

#include "px_utility/core_util/block_path_util.hpp"

#include <cstddef>

namespace pxu {

// BlockPathUtil names this struct as its friend; tests, fuzz targets and benchmarks forward
// through it. One forwarding function per private operation, same arguments and results.
struct BlockPathUtilPeer {
    using PathSeparator = BlockPathUtil::PathSeparator;

    static void escapePathSeparators(pxsvString const& in, pxsvString& out) {
        BlockPathUtil::escapePathSeparators(in, out);
    }
    static std::size_t escapePathSeparators(char const* in, char* out) {
        return BlockPathUtil::escapePathSeparators(in, out);
    }
    static void unescapePathSeparators(pxsvString const& in, pxsvString& out) {
        BlockPathUtil::unescapePathSeparators(in, out);
    }
    static std::size_t unescapePathSeparators(char const* in, char* out) {
        return BlockPathUtil::unescapePathSeparators(in, out);
    }
    static std::size_t unescapePathSeparators(wchar_t const* in, wchar_t* out) {
        return BlockPathUtil::unescapePathSeparators(in, out);
    }
    static pxsvDiagnosticImpl* createDecodedString(pxsvString const& in, pxsvString& out) {
        return BlockPathUtil::createDecodedString(in, out);
    }
    static pxsvDiagnosticImpl* createDecodedString(char const* in, char** out) {
        return BlockPathUtil::createDecodedString(in, out);
    }
    static pxsvDiagnosticImpl* createDecodedString(wchar_t const* in, wchar_t** out) {
        return BlockPathUtil::createDecodedString(in, out);
    }
    static int findFirstSeparatedBlock(pxsvString const& s, PathSeparator* sep) {
        return BlockPathUtil::findFirstSeparatedBlock(s, sep);
    }
    static int findFirstSeparatedBlock(char const* s, PathSeparator* sep) {
        return BlockPathUtil::findFirstSeparatedBlock(s, sep);
    }
    static int findFirstSeparatedBlock(wchar_t const* s, PathSeparator* sep) {
        return BlockPathUtil::findFirstSeparatedBlock(s, sep);
    }
    static int numEscapedPathSeparators(char const* s) {
        return BlockPathUtil::numEscapedPathSeparators(s);
    }
    static int numEscapedPathSeparators(wchar_t const* s) {
        return BlockPathUtil::numEscapedPathSeparators(s);
    }
    static int numSeparatedBlocksInPath(pxsvString const& s) {
        return BlockPathUtil::numSeparatedBlocksInPath(s);
    }
    static int numSeparatedBlocksInPath(char const* s) {
        return BlockPathUtil::numSeparatedBlocksInPath(s);
    }
    static std::wstring& getDirRoot(std::wstring& out, std::wstring const& subDir) {
        return BlockPathUtil::getDirRoot(out, subDir);
    }
    static char* getDirRoot(char*& cache, std::size_t& cachedLength, char const* subDir,
                            std::size_t subDirLength, std::size_t* length) {
        return BlockPathUtil::getDirRoot(cache, cachedLength, subDir, subDirLength, length);
    }
    static char const* getToolboxRoot(std::size_t* length) {
        return BlockPathUtil::getToolboxRoot(length);
    }
    static char const* getTestRoot(std::size_t* length) {
        return BlockPathUtil::getTestRoot(length);
    }
    static wchar_t const* getToolboxRootU(std::size_t& length) {
        return BlockPathUtil::getToolboxRootU(length);
    }
    static wchar_t const* getTestRootU(std::size_t& length) {
        return BlockPathUtil::getTestRootU(length);
    }
};

} // namespace pxu

// Installation roots: the toolbox and test directories below the host's installation root, and
// whether a block path lies below them. Each root is built once per process on first use.
#include "px_utility/core_util/block_path_util.hpp"

#include "px_utility/core_util/once_fill_internal.hpp"
#include "px_utility/core_util/portable_strings_internal.hpp"

#include "fl/filesystem.hpp"
#include "pxsv/diagnostic.hpp"
#include "pxsv/wide_text.hpp"
#include "sv/install_root.hpp"
#include "ut/ut_alloc.hpp"

#include <cstring>

namespace pxu {

namespace {

// The installation path, fetched once and shared by both wide roots.
std::wstring const& installPath() {
    static std::wstring const path = fl::filesystem::get_install_path().wstring();
    return path;
}

// A narrow root cache. The text is a host block kept for the life of the process (never
// released). The once-fill makes concurrent first calls build it once; when the build throws
// (out of memory), the flag stays unset and the next call tries again.
struct NarrowRoot {
    OnceFlag once;
    char* text = nullptr;
    std::size_t length = 0;

    char const* get(std::size_t* lengthOut) const noexcept {
        if (lengthOut != nullptr) {
            *lengthOut = length;
        }
        return text;
    }
};

} // namespace

std::wstring& BlockPathUtil::getDirRoot(std::wstring& out, std::wstring const& subDir) {
    out = installPath();
    out += subDir;
    return out;
}

char* BlockPathUtil::getDirRoot(char*& cache, std::size_t& cachedLength, char const* subDir,
                                std::size_t subDirLength, std::size_t* length) {
    if (cache == nullptr) {
        char const* root = svKorvaRoot();
        if (root == nullptr) {
            root = "";
        }
        std::size_t const rootLength = std::strlen(root);
        char* const text = static_cast<char*>(utMalloc(rootLength + subDirLength + 1));
        if (text == nullptr) {
            pxsvThrowIExceptionFromDiagnostic(pxsvCreateOutOfMemoryDiagnostic(), nullptr);
        }
        std::memcpy(text, root, rootLength);
        std::memcpy(text + rootLength, subDir, subDirLength);
        text[rootLength + subDirLength] = '\0';
        cache = text;
        cachedLength = rootLength + subDirLength;
    }
    if (length != nullptr) {
        *length = cachedLength;
    }
    return cache;
}

char const* BlockPathUtil::getToolboxRoot(std::size_t* length) {
    static NarrowRoot root;
    callOnce(root.once, [] { getDirRoot(root.text, root.length, "\\toolbox\\", 9, nullptr); });
    return root.get(length);
}

char const* BlockPathUtil::getTestRoot(std::size_t* length) {
    static NarrowRoot root;
    callOnce(root.once, [] { getDirRoot(root.text, root.length, "\\test\\", 6, nullptr); });
    return root.get(length);
}

wchar_t const* BlockPathUtil::getToolboxRootU(std::size_t& length) {
    static std::wstring const root = [] {
        std::wstring text;
        return getDirRoot(text, L"\\toolbox\\");
    }();
    length = root.size();
    return root.c_str();
}

wchar_t const* BlockPathUtil::getTestRootU(std::size_t& length) {
    static std::wstring const root = [] {
        std::wstring text;
        return getDirRoot(text, L"\\test\\");
    }();
    length = root.size();
    return root.c_str();
}

bool BlockPathUtil::blockPathLivesInKorvaroot(std::wstring const& path, bool toolboxOnly) {
    std::size_t length = 0;
    wchar_t const* root = getToolboxRootU(length);
    if (pxsvStrncmpi(path.c_str(), root, length) == 0) {
        return true;
    }
    if (toolboxOnly) {
        return false;
    }
    root = getTestRootU(length);
    return pxsvStrncmpi(path.c_str(), root, length) == 0;
}

bool BlockPathUtil::blockPathLivesInKorvaroot(char const* path, bool toolboxOnly) {
    std::size_t length = 0;
    char const* root = getToolboxRoot(&length);
    if (pxuStrnicmp(path, root, length) == 0) {
        return true;
    }
    if (toolboxOnly) {
        return false;
    }
    root = getTestRoot(&length);
    return pxuStrnicmp(path, root, length) == 0;
}

} // namespace pxu

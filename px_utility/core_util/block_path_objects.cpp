// Block path objects: one block path held as names, and ordered lists of such paths.
#include "px_utility/core_util/block_path_objects.hpp"

#include "px_utility/feature/casesensitiveblockdiagramnames.hpp"

#include "pxsv/wide_text.hpp"

#include <utility>

// ---- PXBlockPath ------------------------------------------------------------------------------

PXBlockPath::PXBlockPath(PXBlockPath const& other) = default;
PXBlockPath::PXBlockPath(PXBlockPath&& other) noexcept = default;
PXBlockPath::~PXBlockPath() = default;

// The names first: their copy is the only step that can fail (a new block for the vector; the
// names themselves copy without failing), so a failed assignment leaves the path as it was.
PXBlockPath& PXBlockPath::operator=(PXBlockPath const& other) {
    blockNames_ = other.blockNames_;
    blockDiagramName_ = other.blockDiagramName_;
    includesBlockDiagramName_ = other.includesBlockDiagramName_;
    return *this;
}
PXBlockPath& PXBlockPath::operator=(PXBlockPath&& other) noexcept = default;

PXBlockPath::PXBlockPath(pxsvString const& blockDiagramName, pxsvString const* names,
                         std::size_t count) {
    init(blockDiagramName, names, count);
}

PXBlockPath::PXBlockPath(pxsvString const& pathText, bool includesBlockDiagramName) {
    init(pathText, includesBlockDiagramName);
}

PXBlockPath::PXBlockPath(pxsvString const* names, std::size_t count,
                         bool includesBlockDiagramName) {
    init(names, count, includesBlockDiagramName);
}

void PXBlockPath::init(pxsvString const& blockDiagramName, pxsvString const* names,
                       std::size_t count) {
    includesBlockDiagramName_ = true;
    blockDiagramName_ = blockDiagramName;
    if (names != nullptr) {
        blockNames_.insert(blockNames_.end(), names, names + count);
    }
}

void PXBlockPath::init(pxsvString const& pathText, bool includesBlockDiagramName) {
    includesBlockDiagramName_ = includesBlockDiagramName;
    wchar_t const* const text = pathText.c_str();
    std::size_t const length = pathText.length();
    std::size_t pos = 0;
    if (includesBlockDiagramName) {
        while (pos < length && text[pos] != L'/') {
            ++pos;
        }
        blockDiagramName_ = pxsvString(text, pos);
        if (pos < length) {
            ++pos; // past the slash that ends the block diagram name
        }
    }
    std::wstring name;
    while (pos < length) {
        wchar_t const c = text[pos++];
        if (c != L'/') {
            name.push_back(c == L'\r' ? L'\n' : c);
        } else if (pos < length && text[pos] == L'/') {
            name.push_back(L'/');
            ++pos;
        } else {
            blockNames_.emplace_back(name);
            name.clear();
        }
    }
    if (!name.empty()) {
        blockNames_.emplace_back(name);
    }
}

void PXBlockPath::init(pxsvString const* names, std::size_t count, bool includesBlockDiagramName) {
    includesBlockDiagramName_ = includesBlockDiagramName;
    if (names == nullptr || count == 0) {
        return;
    }
    if (includesBlockDiagramName) {
        blockDiagramName_ = names[0];
        ++names;
        --count;
    }
    blockNames_.assign(names, names + count);
}

std::wstring PXBlockPath::getFullPath(bool withBlockDiagramName) const {
    std::size_t size = withBlockDiagramName ? blockDiagramName_.length() + 1 : 0;
    for (pxsvString const& name : blockNames_) {
        size += 2 * name.length() + 1;
    }
    std::wstring path;
    path.reserve(size);
    if (withBlockDiagramName) {
        path.append(blockDiagramName_.c_str(), blockDiagramName_.length());
        if (!blockNames_.empty()) {
            path.push_back(L'/');
        }
    }
    bool first = true;
    for (pxsvString const& name : blockNames_) {
        if (!first) {
            path.push_back(L'/');
        }
        first = false;
        wchar_t const* const units = name.c_str();
        for (std::size_t i = 0, n = name.length(); i < n; ++i) {
            path.push_back(units[i]);
            if (units[i] == L'/') {
                path.push_back(L'/');
            }
        }
    }
    return path;
}

int PXBlockPath::compareNames(pxsvString const& a, pxsvString const& b) {
    return a == b ? 0 : pxsvStrcmpWS(a, b);
}

bool PXBlockPath::isEqual(PXBlockPath const& other) const {
    if (blockNames_.size() != other.blockNames_.size()) {
        return false;
    }
    if (includesBlockDiagramName_ && other.includesBlockDiagramName_ &&
        !pxu::feature::bdcase::isEqual(blockDiagramName_, other.blockDiagramName_)) {
        return false;
    }
    for (std::size_t i = 0; i < blockNames_.size(); ++i) {
        if (compareNames(blockNames_[i], other.blockNames_[i]) != 0) {
            return false;
        }
    }
    return true;
}

bool PXBlockPath::isSameBlockDiagram(PXBlockPath const& other) const {
    return includesBlockDiagramName_ && other.includesBlockDiagramName_ &&
           pxu::feature::bdcase::isEqual(blockDiagramName_, other.blockDiagramName_);
}

bool PXBlockPath::isSameBlockDiagram(pxsvString const& name) const {
    return includesBlockDiagramName_ && pxu::feature::bdcase::isEqual(blockDiagramName_, name);
}

// ---- Lists --------------------------------------------------------------------------------

PXBlockPathList::~PXBlockPathList() = default;

PXBlockPathCopyList::PXBlockPathCopyList() noexcept = default;
PXBlockPathCopyList::PXBlockPathCopyList(PXBlockPathCopyList const& other) = default;
PXBlockPathCopyList::PXBlockPathCopyList(PXBlockPathCopyList&& other) noexcept = default;
PXBlockPathCopyList::~PXBlockPathCopyList() = default;
PXBlockPathCopyList& PXBlockPathCopyList::operator=(PXBlockPathCopyList const& other) = default;
PXBlockPathCopyList& PXBlockPathCopyList::operator=(PXBlockPathCopyList&& other) noexcept = default;

PXBlockPathCopyList::PXBlockPathCopyList(PXBlockPathList const* source) {
    if (source == nullptr) {
        return;
    }
    std::size_t const n = source->getNumPaths();
    paths_.reserve(n);
    for (std::size_t i = 0; i < n; ++i) {
        paths_.push_back(source->getBlockPath(i));
    }
}

PXBlockPathCopyList& PXBlockPathCopyList::operator=(PXBlockPathList const& source) {
    if (&source == this) {
        return *this;
    }
    // The copies are complete before the old paths go: source may refer to them. Each copy
    // then goes through addBlockPath, so a derived list sees every path it is given.
    PXBlockPathCopyList const copies(&source);
    std::vector<PXBlockPath> old;
    old.swap(paths_);
    try {
        paths_.reserve(copies.paths_.size());
        for (PXBlockPath const& path : copies.paths_) {
            addBlockPath(path);
        }
    } catch (...) {
        paths_.swap(old);
        throw;
    }
    return *this;
}

void PXBlockPathCopyList::addBlockPath(PXBlockPath const& path) {
    paths_.push_back(path);
}

void PXBlockPathCopyList::addBlockPath(pxsvString const& blockDiagramName, pxsvString const* names,
                                       std::size_t count) {
    paths_.emplace_back(blockDiagramName, names, count);
}

void PXBlockPathCopyList::addBlockPath(pxsvString const& pathText, bool includesBlockDiagramName) {
    paths_.emplace_back(pathText, includesBlockDiagramName);
}

void PXBlockPathCopyList::addBlockPath(pxsvString const* names, std::size_t count,
                                       bool includesBlockDiagramName) {
    paths_.emplace_back(names, count, includesBlockDiagramName);
}

bool PXBlockPathCopyList::contains(PXBlockPath const& path) const {
    for (PXBlockPath const& p : paths_) {
        if (path.isEqual(p)) {
            return true;
        }
    }
    return false;
}

void PXBlockPathCopyList::reserve(std::size_t n) {
    paths_.reserve(n);
}

PXBlockPathReferenceList::PXBlockPathReferenceList() noexcept = default;
PXBlockPathReferenceList::PXBlockPathReferenceList(PXBlockPathReferenceList const& other) = default;
PXBlockPathReferenceList::~PXBlockPathReferenceList() = default;
PXBlockPathReferenceList&
PXBlockPathReferenceList::operator=(PXBlockPathReferenceList const& other) = default;

void PXBlockPathReferenceList::addBlockPath(PXBlockPath const& path) {
    paths_.push_back(&path);
}

bool PXBlockPathReferenceList::contains(PXBlockPath const& path) const {
    for (PXBlockPath const* p : paths_) {
        if (p->isEqual(path)) {
            return true;
        }
    }
    return false;
}

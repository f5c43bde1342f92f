/// Block path objects: one block path held as names, and ordered lists of such paths.
/// @file
#pragma once

#include "px_utility/pxu_export.h"

#include "pxsv/ustring.hpp"

#include <cstddef>
#include <string>
#include <vector>

/// One block path as a sequence of names: the name of the block diagram (model) it starts in,
/// when the path includes it, and the names of the nested blocks, outermost first, each stored
/// unescaped (a slash inside a name is one slash). Text form: the plain block path
/// ("model/subsystem/block", a slash inside a name written twice). Block diagram names compare
/// through the case rule of pxu::feature::bdcase (which may report a warning); block names
/// through the host's whitespace-insensitive comparison. Value semantics; a path is used by one
/// thread at a time. Host strings and vectors that cannot be allocated throw std::bad_alloc.
class PXU_EXPORT PXBlockPath {
public:
    PXBlockPath(PXBlockPath const& other);
    PXBlockPath(PXBlockPath&& other) noexcept;
    /// The block diagram name and copies of names[0 .. count); includes a block diagram name
    /// (even an empty one). A null names reads as no names.
    PXBlockPath(pxsvString const& blockDiagramName, pxsvString const* names, std::size_t count);
    /// Parses the plain text form. With includesBlockDiagramName, the text before the first slash
    /// is the block diagram name (no escapes looked at) and the block names follow it. Block
    /// names: "//" is a slash inside a name, a single slash ends a name (also an empty one), a
    /// carriage return is stored as a line feed; a last name is kept only when not empty.
    PXBlockPath(pxsvString const& pathText, bool includesBlockDiagramName);
    /// With includesBlockDiagramName, names[0] is the block diagram name and the others are block
    /// names (no names at all: an empty block diagram name); without it all count are block
    /// names. A null names reads as no names.
    PXBlockPath(pxsvString const* names, std::size_t count, bool includesBlockDiagramName);
    ~PXBlockPath();
    /// On failure (std::bad_alloc) this path is unchanged.
    PXBlockPath& operator=(PXBlockPath const& other);
    PXBlockPath& operator=(PXBlockPath&& other) noexcept;

    /// Empty when the path does not include a block diagram name.
    pxsvString const& getBlockDiagramName() const noexcept { return blockDiagramName_; }
    /// index must be below getNumBlockNames() (not checked).
    pxsvString const& getBlockName(std::size_t index) const noexcept { return blockNames_[index]; }
    std::size_t getNumBlockNames() const noexcept { return blockNames_.size(); }
    bool includesBlockDiagramName() const noexcept { return includesBlockDiagramName_; }

    /// The plain text form: with withBlockDiagramName the block diagram name field first (even
    /// when the path does not include one) and a slash before the first block name; then the
    /// block names joined by slashes, each slash inside a name written twice.
    std::wstring getFullPath(bool withBlockDiagramName) const;

    /// 0 when a and b are the same text, else pxsvStrcmpWS(a, b) (whitespace runs compare as one
    /// blank). Independent of the block diagram case rule.
    static int compareNames(pxsvString const& a, pxsvString const& b);
    /// The same number of block names, equal pairwise by compareNames, and, when both paths
    /// include a block diagram name, those equal by pxu::feature::bdcase::isEqual.
    bool isEqual(PXBlockPath const& other) const;
    /// Both paths include a block diagram name and the names are equal by bdcase::isEqual.
    bool isSameBlockDiagram(PXBlockPath const& other) const;
    /// This path includes a block diagram name equal to name by bdcase::isEqual.
    bool isSameBlockDiagram(pxsvString const& name) const;

private:
    friend class PXBlockPathCopyList;

    PXBlockPath() noexcept = default;

    void init(pxsvString const& blockDiagramName, pxsvString const* names, std::size_t count);
    void init(pxsvString const& pathText, bool includesBlockDiagramName);
    void init(pxsvString const* names, std::size_t count, bool includesBlockDiagramName);

    pxsvString blockDiagramName_;
    std::vector<pxsvString> blockNames_;
    bool includesBlockDiagramName_ = false;
};

/// An ordered list of block paths. No operation checks an index: getBlockPath must be given an
/// index below getNumPaths(). Used by one thread at a time.
class PXU_EXPORT PXBlockPathList {
public:
    /// Appends path (no duplicate check).
    virtual void addBlockPath(PXBlockPath const& path) = 0;
    virtual PXBlockPath const& getBlockPath(std::size_t index) const = 0;
    virtual std::size_t getNumPaths() const = 0;
    /// Whether some path of the list is equal to path (isEqual), scanning from the first.
    virtual bool contains(PXBlockPath const& path) const = 0;
    virtual ~PXBlockPathList();

    /// True when the list holds at least one path and false when it holds none: the reverse of
    /// what the name says, kept because callers rely on it.
    bool isEmpty() const { return getNumPaths() != 0; }

protected:
    PXBlockPathList() noexcept = default;
    PXBlockPathList(PXBlockPathList const&) noexcept = default;
    /// The base holds nothing to assign.
    PXBlockPathList& operator=(PXBlockPathList const&) noexcept { return *this; }
};

/// A list that owns copies of its paths.
class PXU_EXPORT PXBlockPathCopyList : public PXBlockPathList {
public:
    PXBlockPathCopyList() noexcept;
    PXBlockPathCopyList(PXBlockPathCopyList const& other);
    PXBlockPathCopyList(PXBlockPathCopyList&& other) noexcept;
    /// Copies of source's paths in index order; a null source gives an empty list.
    PXBlockPathCopyList(PXBlockPathList const* source);
    ~PXBlockPathCopyList() override;
    PXBlockPathCopyList& operator=(PXBlockPathCopyList const& other);
    PXBlockPathCopyList& operator=(PXBlockPathCopyList&& other) noexcept;
    /// Empties this list and passes a copy of each of source's paths, in index order, to this
    /// list's addBlockPath. Assigning a list to itself, or a list that refers to this list's
    /// own paths, is safe; on failure this list holds its old paths again.
    PXBlockPathCopyList& operator=(PXBlockPathList const& source);

    /// Appends a copy of path.
    void addBlockPath(PXBlockPath const& path) override;
    /// Append a path built in place, as by the PXBlockPath constructor of the same arguments.
    void addBlockPath(pxsvString const& blockDiagramName, pxsvString const* names,
                      std::size_t count);
    void addBlockPath(pxsvString const& pathText, bool includesBlockDiagramName);
    void addBlockPath(pxsvString const* names, std::size_t count, bool includesBlockDiagramName);
    PXBlockPath const& getBlockPath(std::size_t index) const override { return paths_[index]; }
    std::size_t getNumPaths() const override { return paths_.size(); }
    /// Whether path.isEqual(p) for some path p of the list.
    bool contains(PXBlockPath const& path) const override;
    /// Room for n paths; beyond the vector's maximum size throws std::length_error.
    void reserve(std::size_t n);

private:
    std::vector<PXBlockPath> paths_;
};

/// A list of paths that the caller keeps: it holds their addresses only. Each path must stay
/// alive and unchanged while it is in the list.
class PXU_EXPORT PXBlockPathReferenceList : public PXBlockPathList {
public:
    PXBlockPathReferenceList() noexcept;
    PXBlockPathReferenceList(PXBlockPathReferenceList const& other);
    ~PXBlockPathReferenceList() override;
    PXBlockPathReferenceList& operator=(PXBlockPathReferenceList const& other);

    /// Appends the address of path.
    void addBlockPath(PXBlockPath const& path) override;
    PXBlockPath const& getBlockPath(std::size_t index) const override { return *paths_[index]; }
    std::size_t getNumPaths() const override { return paths_.size(); }
    /// Whether p.isEqual(path) for some path p of the list.
    bool contains(PXBlockPath const& path) const override;

private:
    std::vector<PXBlockPath const*> paths_;
};

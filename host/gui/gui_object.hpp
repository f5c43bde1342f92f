/// gui objects: graphics records behind numeric handles, and the Plexa objects that hold them.
/// @file
#pragma once

#include <cstddef>

// Every graphics object has a record (gxObjectRecord) and a handle, a positive double that
// names it to Korva code; handle2pointer finds the record again. Records have an object type:
//   0 root, 1 figure, 2 axes, 3 line, 4 text     plain graphics objects (gui::GraphicsObject);
//   5 .. 14                                      Plexa objects: block diagram, block, line,
//                                                port, annotation, segment, branch, area,
//                                                image, group (PXSVVNObjectBase);
//   15 and above                                 other graphics objects (gui::GraphicsObject).
// The record of a Plexa object is the first member of its PXSVVNObjectBase, which starts with
// the 8-byte pointer to its virtual table: the record lies exactly 8 bytes after the start of
// the PXSVVNObjectBase part. So a record of type 5 to 14 always belongs to a PXSVVNObjectBase,
// and a record of any other type never does. Handles are 1, 2, 3, ... in order of creation,
// never reused. Korva's thread only.

struct gxObjectRecord {
    int type;
    double handle;
};

namespace gui {
inline constexpr int kRootType = 0;
inline constexpr int kFirstPlexaType = 5;
inline constexpr int kLastPlexaType = 14;
inline constexpr bool isPlexaType(int type) noexcept {
    return type >= kFirstPlexaType && type <= kLastPlexaType;
}
} // namespace gui

/// The record behind handle, or null when no live object has that handle (0, negative, NaN or
/// non-integral handles included).
void* handle2pointer(double handle) noexcept;
/// The object type of a record from handle2pointer; -1 for null.
int get_any_object_type(void const* record) noexcept;

/// Base of Plexa's graphical objects: owns the object's record and handle for its life. Made
/// only through subclasses.
class PXSVVNObjectBase {
public:
    PXSVVNObjectBase(PXSVVNObjectBase const&) = delete;
    PXSVVNObjectBase& operator=(PXSVVNObjectBase const&) = delete;
    virtual ~PXSVVNObjectBase();

    double handle() const noexcept { return record_.handle; }
    int objectType() const noexcept { return record_.type; }
    gxObjectRecord* graphicsRecord() noexcept { return &record_; }

protected:
    /// type must be from 5 to 14 (std::invalid_argument otherwise); std::bad_alloc when the
    /// handle table cannot grow.
    explicit PXSVVNObjectBase(int type);

private:
    gxObjectRecord record_;
};

namespace gui {

/// A plain graphics object (type 0 to 4 or 15 and above, else std::invalid_argument) with its
/// handle while it lives. std::bad_alloc when the handle table cannot grow.
class GraphicsObject {
public:
    explicit GraphicsObject(int type);
    ~GraphicsObject();
    GraphicsObject(GraphicsObject const&) = delete;
    GraphicsObject& operator=(GraphicsObject const&) = delete;

    double handle() const noexcept { return record_.handle; }
    gxObjectRecord* graphicsRecord() noexcept { return &record_; }

private:
    gxObjectRecord record_;
};

/// A Plexa object of the given type (5 to 14) and nothing else, for tests and tools.
class PlexaObject : public PXSVVNObjectBase {
public:
    explicit PlexaObject(int type) : PXSVVNObjectBase(type) {}
};

/// Graphics objects alive now (both kinds).
std::size_t liveObjectCount() noexcept;

} // namespace gui

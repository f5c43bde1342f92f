// gui objects: the handle table from handles to graphics records.
#include "gui/gui_object.hpp"

#include <cmath>
#include <cstddef>
#include <stdexcept>
#include <unordered_map>

namespace {

struct HandleTable {
    std::unordered_map<double, gxObjectRecord*> records;
    double next = 1.0;
};

HandleTable& table() {
    static HandleTable* const t = new HandleTable; // kept to the end: objects may outlive statics
    return *t;
}

// Gives record a new handle and enters it; std::bad_alloc leaves nothing behind.
void enter(gxObjectRecord& record, int type) {
    HandleTable& t = table();
    record.type = type;
    record.handle = t.next;
    t.records.emplace(record.handle, &record);
    t.next += 1.0;
}

void leave(gxObjectRecord const& record) noexcept {
    table().records.erase(record.handle);
}

} // namespace

void* handle2pointer(double handle) noexcept {
    if (!(handle > 0.0) || std::floor(handle) != handle) {
        return nullptr; // 0, negative, NaN and fractional handles name nothing
    }
    HandleTable& t = table();
    auto it = t.records.find(handle);
    return it != t.records.end() ? it->second : nullptr;
}

int get_any_object_type(void const* record) noexcept {
    return record != nullptr ? static_cast<gxObjectRecord const*>(record)->type : -1;
}

PXSVVNObjectBase::PXSVVNObjectBase(int type) : record_{} {
    if (!gui::isPlexaType(type)) {
        throw std::invalid_argument("a Plexa object's type is from 5 to 14");
    }
    enter(record_, type);
}

PXSVVNObjectBase::~PXSVVNObjectBase() {
    leave(record_);
}

namespace gui {

GraphicsObject::GraphicsObject(int type) : record_{} {
    if (isPlexaType(type) || type < 0) {
        throw std::invalid_argument("a plain graphics object's type is 0 to 4 or 15 and above");
    }
    enter(record_, type);
}

GraphicsObject::~GraphicsObject() {
    leave(record_);
}

std::size_t liveObjectCount() noexcept {
    return table().records.size();
}

} // namespace gui

// Graphics objects: handles to records, object types, and the Plexa object around a record.
#include "gui/gui_object.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <stdexcept>

namespace {

TEST(GraphicsObjects, HandlesFindTheirRecordsWhileTheObjectsLive) {
    std::size_t const live = gui::liveObjectCount();
    double figureHandle = 0;
    {
        gui::GraphicsObject figure(1);
        gui::PlexaObject block(6);
        figureHandle = figure.handle();
        EXPECT_GT(figure.handle(), 0.0);
        EXPECT_EQ(block.handle(), figure.handle() + 1) << "handles are given in order";
        EXPECT_EQ(gui::liveObjectCount(), live + 2);
        EXPECT_EQ(handle2pointer(figure.handle()), figure.graphicsRecord());
        EXPECT_EQ(handle2pointer(block.handle()), block.graphicsRecord());
        EXPECT_EQ(get_any_object_type(handle2pointer(figure.handle())), 1);
        EXPECT_EQ(get_any_object_type(handle2pointer(block.handle())), 6);
        EXPECT_EQ(block.objectType(), 6);
    }
    EXPECT_EQ(handle2pointer(figureHandle), nullptr) << "gone with its object";
    EXPECT_EQ(gui::liveObjectCount(), live);
    gui::GraphicsObject later(2);
    EXPECT_GT(later.handle(), figureHandle + 1) << "handles are never reused";
}

TEST(GraphicsObjects, HandlesThatNameNothing) {
    gui::GraphicsObject o(3);
    for (double h :
         {0.0, -1.0, -o.handle(), o.handle() + 0.5, 1e300, std::numeric_limits<double>::quiet_NaN(),
          std::numeric_limits<double>::infinity()}) {
        SCOPED_TRACE(h);
        EXPECT_EQ(handle2pointer(h), nullptr);
    }
    EXPECT_EQ(get_any_object_type(nullptr), -1);
}

TEST(GraphicsObjects, ThePlexaObjectStartsEightBytesBeforeItsRecord) {
    for (int type = gui::kFirstPlexaType; type <= gui::kLastPlexaType; ++type) {
        SCOPED_TRACE(type);
        gui::PlexaObject object(type);
        void* record = handle2pointer(object.handle());
        ASSERT_NE(record, nullptr);
        auto* base = reinterpret_cast<PXSVVNObjectBase*>(static_cast<char*>(record) - 8);
        EXPECT_EQ(base, static_cast<PXSVVNObjectBase*>(&object));
        EXPECT_EQ(base->handle(), object.handle());
    }
}

TEST(GraphicsObjects, TypesMatchTheirKindOfObject) {
    for (int type : {-1, 0, 1, 4, 15, 40}) {
        SCOPED_TRACE(type);
        EXPECT_THROW(gui::PlexaObject{type}, std::invalid_argument);
    }
    for (int type : {-1, 5, 10, 14}) {
        SCOPED_TRACE(type);
        EXPECT_THROW(gui::GraphicsObject{type}, std::invalid_argument);
    }
    for (int type : {0, 4, 15, 99}) {
        gui::GraphicsObject plain(type);
        EXPECT_EQ(get_any_object_type(handle2pointer(plain.handle())), type);
    }
}

} // namespace

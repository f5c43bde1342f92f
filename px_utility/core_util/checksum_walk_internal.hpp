// Model checksums: the traversal engine behind pxChecksumRec's array and object members.
#pragma once

#include "px_utility/core_util/checksum.hpp"
#include "px_utility/core_util/checksum_observer.hpp"
#include "px_utility/core_util/checksum_visited_set.hpp"
#include "px_utility/core_util/kcos_checksum_visitor.hpp"

#include "kcos/kcos.hpp"
#include "vx/vx.hpp"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <variant>
#include <vector>

namespace pxu::detail {

// Feeds items to the record and, when there is one, reports each to the observer.
class ChecksumFeeder {
public:
    ChecksumFeeder(pxChecksumRec& rec, ChecksumObserver* observer) noexcept
        : rec_(rec), observer_(observer) {}

    void classId(std::uint32_t id);
    void number(double value);
    void text(char const* text);
    void wideText(wchar_t const* text);
    void block(void const* bytes, std::size_t size, char const* role);

    pxChecksumRec& record() const noexcept { return rec_; }

private:
    pxChecksumRec& rec_;
    ChecksumObserver* observer_;
};

// One traversal: a work stack of open containers, so that nesting of any depth folds without
// growing the call stack. Items are fed in exactly the order a depth-first recursion would
// feed them. Frames own what they hold (temporary arrays, object references, values) and
// release it when they are left, also when something below throws; the stack is unwound from
// the top.
class ChecksumWalk {
public:
    ChecksumWalk(pxChecksumRec& rec, ChecksumVisitedSet& visited) noexcept
        : feed_(rec, visited.observer()), visited_(visited) {}
    ChecksumWalk(ChecksumWalk const&) = delete;
    ChecksumWalk& operator=(ChecksumWalk const&) = delete;
    ~ChecksumWalk();

    // Folds a host array and everything below it.
    void foldArray(vxArray const* array);
    // Folds a kcos array (its element count, then the elements that take part).
    void foldKcosArray(vxArray const* array);
    // Folds one property of a kcos object.
    void foldKcosProperty(kcos::COSInterface* object, kcos::COSInterface* property);

private:
    // The value slots of a cell, structure or object array still to fold.
    struct SlotsFrame {
        vxArray const* const* next;
        vxArray const* const* end;
    };
    // The elements of a kcos array still to decide on.
    struct KcosArrayFrame {
        vxArray const* array;
        std::size_t next;
        std::size_t count;
    };
    // The queued properties of one kcos object (its visitor holds them and the object).
    struct KcosObjectFrame {
        std::unique_ptr<KcosChecksumVisitor> visitor;
        std::size_t next;
    };
    // A kcos property value and the host array converted from it, folded above this frame;
    // leaving the frame destroys the array, then gives the value back.
    class KcosValueFrame {
    public:
        KcosValueFrame(kcos::COSPropInfo const* info, kcos::COSValue* value) noexcept
            : info_(info), value_(value) {}
        KcosValueFrame(KcosValueFrame&& other) noexcept
            : info_(other.info_), value_(other.value_), array_(other.array_) {
            other.value_ = nullptr;
            other.array_ = nullptr;
        }
        KcosValueFrame& operator=(KcosValueFrame&&) = delete;
        ~KcosValueFrame();
        void holdArray(vxArray* array) noexcept { array_ = array; }
        kcos::COSValue const& value() const noexcept { return *value_; }

    private:
        kcos::COSPropInfo const* info_;
        kcos::COSValue* value_;
        vxArray* array_ = nullptr;
    };
    using Frame = std::variant<SlotsFrame, KcosArrayFrame, KcosObjectFrame, KcosValueFrame>;

    // Feeds a's identifier and either folds it completely or opens a frame for its contents.
    void enter(vxArray const* a);
    // Feeds the element count of kcos array a and opens a frame for its elements.
    void enterKcosArray(vxArray const* a);
    // Decides on the next element of a kcos array frame; true when it opened a frame.
    bool stepKcosArray(KcosArrayFrame& frame);
    // Rule of one kcos property: may open a value frame (and frames above it).
    void kcosProperty(kcos::COSInterface* object, kcos::COSInterface* property);
    void run(std::size_t base);
    void popTo(std::size_t size) noexcept;

    friend class pxu::KcosChecksumVisitor;

    ChecksumFeeder feed_;
    ChecksumVisitedSet& visited_;
    std::vector<Frame> stack_;
};

} // namespace pxu::detail

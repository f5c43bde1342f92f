// Model checksums: the traversal engine behind pxChecksumRec's array and object members.
#pragma once

#include "px_utility/core_util/checksum.hpp"
#include "px_utility/core_util/checksum_observer.hpp"
#include "px_utility/core_util/checksum_visited_set.hpp"
#include "px_utility/core_util/kcos_checksum_visitor.hpp"

#include "kcos/kcos.hpp"
#include "udd/udd.hpp"
#include "vx/vx.hpp"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <variant>
#include <vector>

namespace pxu::detail {

// Whether arrays of class c hold numbers (logical included): folded as their data blocks.
inline bool isNumericClass(vxClassID c) noexcept {
    return c == vxLogicalClass || (c >= vxDoubleClass && c <= vxUint64Class);
}

// The value slots of array a of class c: its element count for a cell array, elements times
// fields (a negative field count taken as 0) for a structure or object array, 0 otherwise.
inline std::size_t containerSlots(vxArray const* a, vxClassID c) noexcept {
    if (c == vxCellClass) {
        return a->get_number_of_elements();
    }
    if (c == vxStructClass || c == vxObjectClass) {
        return a->get_number_of_elements() *
               static_cast<std::size_t>(std::max(a->get_number_of_struct_fields(), 0));
    }
    return 0;
}

// Feeds items to the record and, when there is one, reports each to the observer.
class ChecksumFeeder {
public:
    ChecksumFeeder(pxChecksumRec& rec, ChecksumObserver* observer) noexcept
        : rec_(rec), observer_(observer) {}

    void classId(std::uint32_t id);
    void number(double value);
    // classId(id) then number(value), as one feed when nobody observes.
    void classIdAndNumber(std::uint32_t id, double value);
    void text(char const* text);
    void wideText(wchar_t const* text);
    void block(void const* bytes, std::size_t size, char const* role);
    void value(pxChecksumValue const& value);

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
    // Folds a UDD object (null: nothing) and the objects its values refer to. With convert, a
    // UDD exception (Exception*) thrown anywhere below is thrown on as the host exception made
    // from it; without, it passes unchanged (unless an opaque UDD value below converts it).
    void foldUddObject(UDInterface* object, UDDatabaseClient* client, PxUDDChecksumMode mode,
                       bool convert);
    // Folds one property of a UDD object.
    void foldUddProperty(UDInterface* object, UDDatabaseClient* client, UDPropInfo* info,
                         PxUDDChecksumMode mode);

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
    // Where UDD exceptions are turned into the host exception; holds the counted handle of the
    // UDD object of an opaque array (deleted when the frame is left), if any.
    struct UddEntryFrame {
        std::unique_ptr<UDInterface> held;
    };
    // The properties of a UDD object still to fold: the class's, then the instance's.
    struct UddObjectFrame {
        UDInterface* object;
        UDDatabaseClient* client;
        PxUDDChecksumMode mode;
        UDBreadthOnlyIterator properties;
        bool instancePhase;
    };
    // A UDD property value being folded above this frame (an object, the entries of a vector
    // from next on, or the host array converted from the value); leaving the frame destroys
    // the array, then releases the value.
    class UddValueFrame {
    public:
        UddValueFrame(UDInterface* object, UDDatabaseClient* client, UDPropInfo* info,
                      void* value) noexcept
            : object_(object), client_(client), info_(info), value_(value) {}
        UddValueFrame(UddValueFrame&& other) noexcept
            : object_(other.object_), client_(other.client_), info_(other.info_),
              value_(other.value_), array_(other.array_), vector_(other.vector_),
              mode_(other.mode_), next_(other.next_), held_(other.held_) {
            other.array_ = nullptr;
            other.held_ = false;
        }
        UddValueFrame& operator=(UddValueFrame&&) = delete;
        ~UddValueFrame();

        void holdArray(vxArray* array) noexcept { array_ = array; }
        void walkVector(Vector* vector, PxUDDChecksumMode mode) noexcept {
            vector_ = vector;
            mode_ = mode;
        }
        void* value() const noexcept { return value_; }
        UDDatabaseClient* client() const noexcept { return client_; }
        // The next vector entry to fold; false when there is none left.
        bool nextEntry(UDInterface*& entry);
        PxUDDChecksumMode mode() const noexcept { return mode_; }

    private:
        UDInterface* object_;
        UDDatabaseClient* client_;
        UDPropInfo* info_;
        void* value_;
        vxArray* array_ = nullptr;
        Vector* vector_ = nullptr;
        PxUDDChecksumMode mode_ = PX_UDD_CHECKSUM_DEFAULT;
        int next_ = 0;
        bool held_ = true; // a read value, also an absent (null) one, is released
    };
    using Frame = std::variant<SlotsFrame, KcosArrayFrame, KcosObjectFrame, KcosValueFrame,
                               UddEntryFrame, UddObjectFrame, UddValueFrame>;

    // Feeds a's identifier and either folds it completely or opens a frame for its contents.
    void enter(vxArray const* a);
    // Feeds a, of class c, when it is a real numeric scalar (identifier and value); false, with
    // nothing fed, for anything else.
    bool feedRealScalar(vxArray const* a, vxClassID c);
    // enter for an array of class c that is not a real numeric scalar.
    void enterOther(vxArray const* a, vxClassID c);
    // Feeds the element count of kcos array a and opens a frame for its elements.
    void enterKcosArray(vxArray const* a);
    // Decides on the next element of a kcos array frame; true when it opened a frame.
    bool stepKcosArray(KcosArrayFrame& frame);
    // Feeds one kcos property's name and type (when it takes part) and enters its value: may open a
    // value frame (and frames above it).
    void enterKcosProperty(kcos::COSInterface* object, kcos::COSInterface* property);
    // Opens a frame for the properties of a UDD object not visited yet (null: nothing).
    void enterUddObject(UDInterface* object, UDDatabaseClient* client, PxUDDChecksumMode mode);
    // Feeds one UDD property's name and type (when it takes part) and enters its value: may open a
    // value frame (and frames above it).
    void enterUddProperty(UDInterface* object, UDDatabaseClient* client, UDPropInfo* info,
                          PxUDDChecksumMode mode);
    // run(base), turning a UDD exception (Exception*) into the host exception when a UDD entry
    // frame is open; any other failure passes unchanged.
    void runConvertingUddExceptions(std::size_t base);
    void run(std::size_t base);
    void popTo(std::size_t size) noexcept;

    ChecksumFeeder feed_;
    ChecksumVisitedSet& visited_;
    std::vector<Frame> stack_;
};

} // namespace pxu::detail

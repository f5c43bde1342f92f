// Model checksums: the traversal engine behind pxChecksumRec's array and object members.
#pragma once

#include "px_utility/core_util/checksum.hpp"
#include "px_utility/core_util/checksum_observer.hpp"
#include "px_utility/core_util/checksum_visited_set.hpp"

#include "vx/vx.hpp"

#include <cstddef>
#include <cstdint>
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
        : feed_(rec, visited.observer()) {}
    ChecksumWalk(ChecksumWalk const&) = delete;
    ChecksumWalk& operator=(ChecksumWalk const&) = delete;
    ~ChecksumWalk();

    // Folds a host array and everything below it.
    void foldArray(vxArray const* array);

private:
    // The value slots of a cell, structure or object array still to fold.
    struct SlotsFrame {
        vxArray const* const* next;
        vxArray const* const* end;
    };
    using Frame = std::variant<SlotsFrame>;

    // Feeds a's identifier and either folds it completely or opens a frame for its slots.
    void enter(vxArray const* a);
    void run(std::size_t base);
    void popTo(std::size_t size) noexcept;

    ChecksumFeeder feed_;
    std::vector<Frame> stack_;
};

} // namespace pxu::detail

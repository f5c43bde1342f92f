// Observed feeds of single items: the bytes each overload feeds and reports, written out by
// hand, and the same feeds when the observer's allocations fail.
#include "px_utility/core_util/checksum.hpp"
#include "px_utility/core_util/checksum_observer.hpp"

#include "support/checksum_stream.hpp"
#include "support/fault_injection.hpp"

#include "ut/ut_fault.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <new>
#include <string>
#include <vector>

namespace {

using pxu::testing::ByteStream;

// Keeps every item reported with its bytes (allocating, so that its allocations can fail).
struct Recorder : pxu::ChecksumObserver {
    // The bytes are copied into a vector of its own, while role is kept as the bare pointer the
    // item carried.
    struct Seen {
        pxu::ChecksumItemKind kind;
        std::vector<unsigned char> bytes;
        char const* role;
    };
    std::vector<Seen> items;
    // Copies the item into a local vector first and appends it last, so an allocation that fails
    // at either step leaves items as it was. The out-of-memory test relies on this when it expects
    // no items after a failure.
    void onItem(pxu::ChecksumItem const& item) override {
        std::vector<unsigned char> bytes(item.size);
        // The count bytesOf returns becomes the vector's length, so a later comparison covers the
        // length as well as the contents.
        bytes.resize(bytesOf(item, bytes.data(), bytes.size()));
        // Growing items allocates even when the item has no bytes, so the empty and null cases can
        // run out of memory too.
        items.push_back({item.kind, std::move(bytes), item.role});
    }
};

// Copies the bit pattern instead of converting the number, which is how a NaN with a chosen
// payload can be made.
double fromBits(std::uint64_t bits) {
    double d;
    std::memcpy(&d, &bits, sizeof d);
    return d;
}

struct Case {
    char const* name;
    std::function<void(pxChecksumRec&, pxu::ChecksumObserver&)> feed;
    pxu::ChecksumItemKind kind;
    ByteStream bytes;
};

// The table is built on the first call and shared by both tests. The loops call this before any
// allocation is made to fail, so building it is not part of what is tested.
std::vector<Case> const& cases() {
    using Kind = pxu::ChecksumItemKind;
    using Observer = pxu::ChecksumObserver;
    static std::vector<Case> const all = {
        {"double 1.5", [](pxChecksumRec& r, Observer& o) { pxuAddToChecksumObserved(r, 1.5, o); },
         Kind::kDouble, ByteStream().raw("\x00\x00\x00\x00\x00\x00\xF8\x3F", 8)},
        {"double -0.0", [](pxChecksumRec& r, Observer& o) { pxuAddToChecksumObserved(r, -0.0, o); },
         Kind::kDouble, ByteStream().raw("\x00\x00\x00\x00\x00\x00\x00\x80", 8)},
        {"double NaN payload",
         [](pxChecksumRec& r, Observer& o) {
             // Fed low byte first, 0x7FF4000000000123 gives 23 01 00 00 00 00 F4 7F; the payload
             // must come through unchanged.
             pxuAddToChecksumObserved(r, fromBits(0x7FF4000000000123u), o);
         },
         Kind::kDouble, ByteStream().raw("\x23\x01\x00\x00\x00\x00\xF4\x7F", 8)},
        {"text", [](pxChecksumRec& r, Observer& o) { pxuAddToChecksumObserved(r, "a\xE9z", o); },
         Kind::kText, ByteStream().raw("a\xE9z", 3)},
        {"text empty", [](pxChecksumRec& r, Observer& o) { pxuAddToChecksumObserved(r, "", o); },
         Kind::kText, ByteStream()},
        {"text null",
         [](pxChecksumRec& r, Observer& o) {
             // The cast picks the narrow overload, since a bare nullptr converts equally well to
             // either text pointer. Nothing is fed, yet one item is still expected.
             pxuAddToChecksumObserved(r, static_cast<char const*>(nullptr), o);
         },
         Kind::kText, ByteStream()},
        {"wide text", [](pxChecksumRec& r, Observer& o) { pxuAddToChecksumObserved(r, L"ab", o); },
         Kind::kWideText, ByteStream().raw("a\0b\0", 4)},
        {"wide text with a surrogate pair and a unit past 16 bits",
         [](pxChecksumRec& r, Observer& o) {
             // Each unit feeds its low 16 bits, low byte first: 0xD83D gives 3D D8, and 0x1F600 is
             // cut to 0xF600 and gives 00 F6. The final 0 ends the text and is not fed.
             wchar_t const text[] = {0xD83D, 0xDE00, static_cast<wchar_t>(0x1F600), 0};
             pxuAddToChecksumObserved(r, text, o);
         },
         Kind::kWideText, ByteStream().raw("\x3D\xD8\x00\xDE\x00\xF6", 6)},
        {"wide text null",
         [](pxChecksumRec& r, Observer& o) {
             pxuAddToChecksumObserved(r, static_cast<wchar_t const*>(nullptr), o);
         },
         Kind::kWideText, ByteStream()},
        {"bytes",
         [](pxChecksumRec& r, Observer& o) {
             // The leading zero shows that the count, not a terminator, sets the length.
             unsigned char const bytes[] = {0x00, 0xFF, 0x10};
             pxuAddToChecksumObserved(r, bytes, sizeof bytes, o);
         },
         Kind::kBytes, ByteStream().raw("\x00\xFF\x10", 3)},
        {"bytes, none",
         [](pxChecksumRec& r, Observer& o) { pxuAddToChecksumObserved(r, "x", 0, o); },
         Kind::kBytes, ByteStream()},
        {"bytes, null with a count",
         [](pxChecksumRec& r, Observer& o) { pxuAddToChecksumObserved(r, nullptr, 3, o); },
         Kind::kBytes, ByteStream()},
        {"checksum value",
         [](pxChecksumRec& r, Observer& o) {
             // Words are fed in order, low byte first, so 0x04030201 becomes 01 02 03 04.
             pxuAddToChecksumObserved(
                 r, pxChecksumValue(0x04030201u, 0x08070605u, 0x0C0B0A09u, 0x100F0E0Du), o);
         },
         Kind::kValue,
         ByteStream().raw("\x01\x02\x03\x04\x05\x06\x07\x08\x09\x0A\x0B\x0C\x0D\x0E\x0F\x10", 16)},
    };
    return all;
}

// Each overload feeds its item's documented bytes and reports exactly one item with them.
TEST(ChecksumObserved, EachItemFeedsAndReportsItsBytes) {
    for (Case const& c : cases()) {
        SCOPED_TRACE(c.name);
        Recorder recorder;
        pxChecksumRec rec;
        c.feed(rec, recorder);
        EXPECT_EQ(pxChecksumValue(rec.getValueAndReset()), c.bytes.digest());
        // Must be fatal, because the lines below read items[0].
        ASSERT_EQ(recorder.items.size(), 1u);
        EXPECT_EQ(recorder.items[0].kind, c.kind);
        EXPECT_EQ(recorder.items[0].bytes, c.bytes.bytes());
        EXPECT_EQ(recorder.items[0].role, nullptr);
    }
}

// An observer whose allocation fails ends the feed with std::bad_alloc; the item was fed
// before it was reported, so the digest holds it either way.
TEST(ChecksumObserved, AnObserverOutOfMemoryLeavesTheItemFed) {
    for (Case const& c : cases()) {
        SCOPED_TRACE(c.name);
        std::size_t const failures = pxu::testing::forEachAllocationFailure([&] {
            // Recorder and accumulator are new in each run, so nothing from a failed attempt
            // reaches the next one.
            Recorder recorder;
            pxChecksumRec rec;
            bool outOfMemory = false;
            try {
                pxu::testing::withCxxFailures([&] { c.feed(rec, recorder); });
            } catch (std::bad_alloc const&) {
                outOfMemory = true;
            }
            // Checks both directions: an injected failure must not be swallowed, and no bad_alloc
            // may appear without one.
            EXPECT_EQ(outOfMemory, ut::fault::fired());
            EXPECT_EQ(recorder.items.size(), outOfMemory ? 0u : 1u);
            EXPECT_EQ(pxChecksumValue(rec.getValueAndReset()), c.bytes.digest());
        });
        // Without this, a case in which no allocation ever failed would pass without testing the
        // failure path.
        EXPECT_GT(failures, 0u);
    }
}

} // namespace

// Reference model internals: the ids of a model's objects, for the items that name them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <string_view>

namespace pxu_model {

// A hash table from id to (kind, object): open addressing with linear probing over a power-of-two
// array of 32-byte slots, at most half full. A slot keeps the id's hash and, for ids of up to
// 14 bytes, the id itself, so a lookup reads one slot; a longer id is compared through the view
// the caller gave, which must stay valid while the table lives (ids are below 4 GiB). Grows by
// doubling (std::bad_alloc when memory is exhausted; the table is then as it was).
class IdTable {
public:
    struct Entry {
        char kind = 0; // 0: no entry
        void const* object = nullptr;
    };

    // Adds id; false (and nothing changed) when it is there already.
    bool insert(std::string_view id, Entry entry) {
        if ((count_ + 1) * 2 > capacity_) {
            grow();
        }
        std::uint64_t const h = hashOf(id);
        Slot* s = probe(id, h);
        if (s->kind != 0) {
            return false;
        }
        s->hash = h;
        s->kind = entry.kind;
        s->object = entry.object;
        s->size = static_cast<std::uint8_t>(id.size() <= kInline ? id.size() : kLong);
        if (id.size() <= kInline) {
            std::memcpy(s->text, id.data(), id.size());
        } else { // where a long id is, and its length
            char const* const data = id.data();
            auto const length = static_cast<std::uint32_t>(id.size());
            std::memcpy(s->text, &data, sizeof data);
            std::memcpy(s->text + sizeof data, &length, sizeof length);
        }
        ++count_;
        return true;
    }

    // Asks the processor to bring the slot where a lookup of id starts into the cache, so that
    // a lookup a little later does not wait for memory (a hint: it changes nothing).
    void prefetch(std::string_view id) const noexcept {
        if (capacity_ != 0) {
            __builtin_prefetch(&slots_[static_cast<std::size_t>(hashOf(id)) & (capacity_ - 1)]);
        }
    }

    // The entry of id; kind 0 when there is none.
    Entry find(std::string_view id) const {
        if (count_ == 0) {
            return {};
        }
        Slot const* s = probe(id, hashOf(id));
        return {s->kind, s->object};
    }

private:
    static constexpr std::size_t kInline = 14;
    static constexpr std::uint8_t kLong = 255;

    struct Slot {
        std::uint64_t hash = 0;
        void const* object = nullptr;
        char text[kInline] = {}; // the id, or a std::string_view of a longer one
        std::uint8_t size = 0;
        char kind = 0; // 0: an empty slot
        std::string_view id() const noexcept {
            if (size != kLong) {
                return {text, size};
            }
            char const* data = nullptr;
            std::uint32_t length = 0;
            std::memcpy(&data, text, sizeof data);
            std::memcpy(&length, text + sizeof data, sizeof length);
            return {data, length};
        }
    };
    static_assert(sizeof(char const*) + sizeof(std::uint32_t) <= kInline,
                  "where a long id is fits in a slot");
    static_assert(sizeof(Slot) == 32, "two slots to a cache line");

    static std::uint64_t hashOf(std::string_view id) noexcept {
        return std::hash<std::string_view>{}(id);
    }

    // The slot holding id, or the empty slot where it would go.
    Slot* probe(std::string_view id, std::uint64_t h) const {
        std::size_t const mask = capacity_ - 1;
        for (std::size_t i = static_cast<std::size_t>(h) & mask;; i = (i + 1) & mask) {
            Slot* s = &slots_[i];
            if (s->kind == 0 || (s->hash == h && s->id() == id)) {
                return s;
            }
        }
    }

    void grow() {
        std::size_t const capacity = capacity_ == 0 ? 64 : capacity_ * 2;
        std::unique_ptr<Slot[]> slots(new Slot[capacity]);
        std::swap(slots, slots_);
        std::size_t const old = capacity_;
        capacity_ = capacity;
        for (std::size_t i = 0; i < old; ++i) {
            if (slots[i].kind != 0) {
                *probe(slots[i].id(), slots[i].hash) = slots[i];
            }
        }
    }

    std::unique_ptr<Slot[]> slots_;
    std::size_t capacity_ = 0;
    std::size_t count_ = 0;
};

} // namespace pxu_model

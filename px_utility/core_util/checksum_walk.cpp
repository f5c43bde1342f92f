// Model checksums: the traversal of host arrays (and the objects they hold) into the digest.
#include "px_utility/core_util/checksum_walk_internal.hpp"

#include <algorithm>
#include <cstring>
#include <string>

namespace pxu {

ChecksumObserver::~ChecksumObserver() = default;

std::size_t ChecksumObserver::bytesOf(ChecksumItem const& item, unsigned char* out,
                                      std::size_t max) {
    std::size_t const n = std::min(item.size, max);
    if (n == 0) {
        return 0;
    }
    auto littleEndian = [&](std::uint64_t v) {
        for (std::size_t i = 0; i < n; ++i) {
            out[i] = static_cast<unsigned char>(v >> (8 * i));
        }
    };
    switch (item.kind) {
    case ChecksumItemKind::kClassId:
        littleEndian(item.classId);
        break;
    case ChecksumItemKind::kDouble: {
        std::uint64_t bits;
        std::memcpy(&bits, &item.number, sizeof bits);
        littleEndian(bits);
        break;
    }
    case ChecksumItemKind::kText:
        std::memcpy(out, item.text, n);
        break;
    case ChecksumItemKind::kWideText:
        for (std::size_t i = 0; i < n; ++i) {
            out[i] = static_cast<unsigned char>(static_cast<std::uint32_t>(item.wideText[i / 2]) >>
                                                (8 * (i % 2)));
        }
        break;
    case ChecksumItemKind::kBytes:
        std::memcpy(out, item.bytes, n);
        break;
    case ChecksumItemKind::kValue:
        for (std::size_t i = 0; i < n; ++i) {
            out[i] = static_cast<unsigned char>(
                static_cast<std::uint32_t const*>(item.bytes)[i / 4] >> (8 * (i % 4)));
        }
        break;
    }
    return n;
}

namespace detail {

namespace {

ChecksumItem itemOf(ChecksumItemKind kind, std::size_t size) {
    ChecksumItem item{};
    item.kind = kind;
    item.size = size;
    return item;
}

bool isNumeric(vxClassID c) {
    return c == vxLogicalClass || (c >= vxDoubleClass && c <= vxUint64Class);
}

} // namespace

void ChecksumFeeder::classId(std::uint32_t id) {
    unsigned char const bytes[4] = {
        static_cast<unsigned char>(id), static_cast<unsigned char>(id >> 8),
        static_cast<unsigned char>(id >> 16), static_cast<unsigned char>(id >> 24)};
    rec_.addn(bytes, sizeof bytes);
    if (observer_ != nullptr) {
        ChecksumItem item = itemOf(ChecksumItemKind::kClassId, 4);
        item.classId = id;
        observer_->onItem(item);
    }
}

void ChecksumFeeder::number(double value) {
    rec_.addToChecksum(value);
    if (observer_ != nullptr) {
        ChecksumItem item = itemOf(ChecksumItemKind::kDouble, 8);
        item.number = value;
        observer_->onItem(item);
    }
}

void ChecksumFeeder::text(char const* text) {
    if (observer_ == nullptr) {
        rec_.addToChecksum(text);
        return;
    }
    std::size_t const n = text == nullptr ? 0 : std::strlen(text);
    rec_.addToChecksum(text);
    ChecksumItem item = itemOf(ChecksumItemKind::kText, n);
    item.text = text == nullptr ? "" : text;
    observer_->onItem(item);
}

void ChecksumFeeder::wideText(wchar_t const* text) {
    rec_.addToChecksum(text);
    if (observer_ != nullptr) {
        std::size_t const n = text == nullptr ? 0 : std::wcslen(text);
        ChecksumItem item = itemOf(ChecksumItemKind::kWideText, 2 * n);
        item.wideText = text == nullptr ? L"" : text;
        observer_->onItem(item);
    }
}

void ChecksumFeeder::block(void const* bytes, std::size_t size, char const* role) {
    if (bytes == nullptr) {
        size = 0;
    }
    rec_.addToChecksum(bytes, size);
    if (observer_ != nullptr) {
        ChecksumItem item = itemOf(ChecksumItemKind::kBytes, size);
        item.bytes = bytes;
        item.role = role;
        observer_->onItem(item);
    }
}

ChecksumWalk::~ChecksumWalk() {
    popTo(0);
}

void ChecksumWalk::popTo(std::size_t size) noexcept {
    while (stack_.size() > size) {
        stack_.pop_back();
    }
}

void ChecksumWalk::foldArray(vxArray const* array) {
    if (array == nullptr) {
        return;
    }
    std::size_t const base = stack_.size();
    enter(array);
    run(base);
}

void ChecksumWalk::enter(vxArray const* a) {
    vxClassID const c = vxGetClassID(a);
    feed_.classId(static_cast<std::uint32_t>(c));
    if (isNumeric(c)) {
        std::size_t const count = a->get_number_of_elements();
        void const* const imag = vxIsComplex(a) ? vxGetImagData(a) : nullptr;
        if (count == 1 && imag == nullptr) {
            feed_.number(vxGetScalar(a));
            return;
        }
        std::size_t const n = vxGetElementSize(a) * vxGetNumNonZeroEl(a);
        feed_.block(vxGetData(a), n, "real data");
        if (imag != nullptr) {
            feed_.block(imag, n, "imaginary data");
        }
        if (vxIsSparse(a)) {
            feed_.block(vxGetIr(a), vxGetNzmax(a) * sizeof(vxIndex), "row indices");
            feed_.block(vxGetJc(a), (vxGetN(a) + 1) * sizeof(vxIndex), "column starts");
        }
        return;
    }
    switch (c) {
    case vxCharClass: {
        std::string const text = vxArrayToStdString(a);
        feed_.text(text.c_str());
        return;
    }
    case vxFunctionClass: {
        std::wstring const text = vxFunctionHandleToUString(vxGetFunctionHandle(a));
        feed_.wideText(text.c_str());
        return;
    }
    case vxCellClass:
    case vxStructClass:
    case vxObjectClass: {
        std::size_t count = a->get_number_of_elements();
        if (c != vxCellClass) {
            count *= static_cast<std::size_t>(std::max(a->get_number_of_struct_fields(), 0));
        }
        if (count != 0) {
            auto const* slots = static_cast<vxArray const* const*>(vxGetData(a));
            stack_.emplace_back(SlotsFrame{slots, slots + count});
        }
        return;
    }
    default:
        return;
    }
}

void ChecksumWalk::run(std::size_t base) {
    while (stack_.size() > base) {
        Frame& top = stack_.back();
        if (auto* slots = std::get_if<SlotsFrame>(&top)) {
            // Leaves are folded in place; a nested container opens a frame above this one
            // (which may move this one, so the loop starts again from the top).
            bool opened = false;
            while (!opened && slots->next != slots->end) {
                vxArray const* const a = *slots->next++;
                if (a == nullptr) {
                    continue;
                }
                std::size_t const before = stack_.size();
                enter(a);
                opened = stack_.size() != before;
            }
            if (!opened) {
                stack_.pop_back();
            }
        }
    }
}

} // namespace detail
} // namespace pxu

void pxChecksumRec::addToChecksum(vxArray_tag const* array) {
    pxu::ChecksumVisitedSet visited;
    addToChecksum(array, visited);
}

void pxChecksumRec::addToChecksum(vxArray_tag const* array, pxu::ChecksumVisitedSet& visited) {
    pxu::detail::ChecksumWalk walk(*this, visited);
    walk.foldArray(array);
}

void pxuAddToChecksumObserved(pxChecksumRec& rec, vxArray_tag const* array,
                              pxu::ChecksumObserver& observer) {
    pxu::ChecksumVisitedSet visited(&observer);
    rec.addToChecksum(array, visited);
}

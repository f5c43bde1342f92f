// Reference model internals: reading a model's text whole, from a file or standard input.
#include "padded_text.hpp"

#include "px_utility/model/model_file.hpp"

#include "fl/utf_internal.hpp"

#include <simdjson.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace pxu_model {

PaddedText::PaddedText(std::string_view text) {
    std::memcpy(grow(text.size()), text.data(), text.size());
    commit(text.size());
    finish();
}

PaddedText::~PaddedText() {
    if (mapped_ != nullptr) {
        ::munmap(mapped_, mappedLength_);
    }
}

PaddedText::PaddedText(PaddedText&& other) noexcept
    : data_(std::move(other.data_)), size_(other.size_), capacity_(other.capacity_),
      mapped_(other.mapped_), mappedLength_(other.mappedLength_), released_(other.released_) {
    other.mapped_ = nullptr;
    other.size_ = 0;
}

PaddedText& PaddedText::operator=(PaddedText&& other) noexcept {
    if (this != &other) {
        if (mapped_ != nullptr) {
            ::munmap(mapped_, mappedLength_);
        }
        data_ = std::move(other.data_);
        size_ = other.size_;
        capacity_ = other.capacity_;
        mapped_ = other.mapped_;
        mappedLength_ = other.mappedLength_;
        released_ = other.released_;
        other.mapped_ = nullptr;
        other.size_ = 0;
    }
    return *this;
}

bool PaddedText::map(int fd, std::size_t size) {
    std::size_t const page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
    std::size_t const fileLength = (size + page - 1) / page * page;
    std::size_t const length = (size + kPadding + page - 1) / page * page;
    // Zeroed anonymous pages first, then the file over their start: the padding past the end
    // of the file is the rest of its last page and, when that is too short, anonymous zeroes.
    void* const area = ::mmap(nullptr, length, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (area == MAP_FAILED) {
        return false;
    }
    if (::mmap(area, fileLength, PROT_READ, MAP_PRIVATE | MAP_FIXED, fd, 0) == MAP_FAILED) {
        ::munmap(area, length);
        return false;
    }
    (void)::madvise(area, fileLength, MADV_SEQUENTIAL);
    mapped_ = static_cast<char*>(area);
    mappedLength_ = length;
    size_ = size;
    return true;
}

void PaddedText::release(std::size_t offset) noexcept {
    constexpr std::size_t kStep = std::size_t{8} << 20; // give back 8 MiB at a time
    if (mapped_ == nullptr || offset < released_ + kStep) {
        return;
    }
    std::size_t const page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
    std::size_t const upTo = offset / page * page;
    (void)::madvise(mapped_ + released_, upTo - released_, MADV_DONTNEED);
    released_ = upTo;
}

namespace {

// The offset of the first bad byte of [p, p + n) (see findBadByte), or npos. Slow: for a chunk
// the fast checks found a fault in.
std::size_t firstBadByte(char const* p, std::size_t n) noexcept {
    char const* const end = p + n;
    for (char const* q = p; q < end;) {
        if (*q == 0) {
            return static_cast<std::size_t>(q - p);
        }
        if (static_cast<unsigned char>(*q) < 0x80) {
            ++q;
            continue;
        }
        char32_t cp = 0;
        std::size_t const length = fl::utf::decodeUtf8(q, end, cp);
        if (length == 0) {
            return static_cast<std::size_t>(q - p);
        }
        q += length;
    }
    return std::string_view::npos;
}

} // namespace

std::size_t PaddedText::findBadByte(std::size_t n) noexcept {
    constexpr std::size_t kChunk = std::size_t{8} << 20;
    char const* const data = text().data();
    n = std::min(n, size_);
    for (std::size_t at = 0; at < n;) {
        std::size_t count = std::min(kChunk, n - at);
        if (at + count < n) { // end the chunk at a character's first byte
            while (count > 0 && (static_cast<unsigned char>(data[at + count]) & 0xC0) == 0x80) {
                --count;
            }
        }
        if (count == 0) {
            count = std::min(kChunk, n - at);
        }
        if (std::memchr(data + at, 0, count) != nullptr ||
            !simdjson::validate_utf8(data + at, count)) {
            std::size_t const bad = firstBadByte(data + at, n - at);
            return bad == std::string_view::npos ? bad : at + bad;
        }
        at += count;
        release(at);
    }
    released_ = 0; // the reader gives the pages back again as it goes
    return std::string_view::npos;
}

char* PaddedText::grow(std::size_t n) {
    if (room() < n || !data_) {
        std::size_t const capacity = std::max(size_ + n, capacity_ * 2);
        std::unique_ptr<char[]> bigger(new char[capacity + kPadding]);
        if (size_ != 0) {
            std::memcpy(bigger.get(), data_.get(), size_);
        }
        data_ = std::move(bigger);
        capacity_ = capacity;
    }
    return data_.get() + size_;
}

void PaddedText::finish() {
    if (!data_) {
        data_.reset(new char[kPadding]);
    }
    std::memset(data_.get() + size_, 0, kPadding);
}

namespace {

// Closes the descriptor it opened; standard input ("-") stays open. A file opened while
// standard input is closed gets descriptor 0 and is closed too, so that a later "-" cannot read it.
struct Descriptor {
    int fd;
    bool opened;
    ~Descriptor() {
        if (opened && fd >= 0) {
            ::close(fd);
        }
    }
};

[[noreturn]] void failWith(std::string const& display, char const* what, int error) {
    throw ModelError(display + ": " + what + " (" + std::strerror(error) + ")");
}

} // namespace

PaddedText readModelText(std::string const& path, std::string const& display,
                         std::size_t maxBytes) {
    bool const standardInput = path == "-";
    Descriptor const file{standardInput ? 0 : ::open(path.c_str(), O_RDONLY | O_CLOEXEC),
                          !standardInput};
    if (file.fd < 0) {
        failWith(display, "cannot open the file", errno);
    }
    struct stat info {};
    if (::fstat(file.fd, &info) != 0) {
        failWith(display, "cannot read the file", errno);
    }
    if (S_ISDIR(info.st_mode)) {
        throw ModelError(display + ": cannot read the file: it is a directory");
    }
    PaddedText text;
    if (S_ISREG(info.st_mode) && info.st_size > 0 &&
        text.map(file.fd, static_cast<std::size_t>(info.st_size))) {
        return text;
    }
    // A file that cannot be mapped is read in one buffer of its size; anything else in growing
    // chunks.
    std::size_t const chunk = S_ISREG(info.st_mode) && info.st_size > 0
                                  ? static_cast<std::size_t>(info.st_size) + 1
                                  : std::size_t{1} << 16;
    for (;;) {
        char* const at = text.grow(text.room() == 0 ? chunk : 1);
        ssize_t const n = ::read(file.fd, at, text.room());
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            failWith(display, "cannot read the file", errno);
        }
        if (n == 0) {
            break;
        }
        // A stream (a pipe, a device) is refused as soon as it shows a NUL or goes past the limit.
        if (void const* nul = std::memchr(at, 0, static_cast<std::size_t>(n))) {
            std::size_t const offset =
                text.text().size() + static_cast<std::size_t>(static_cast<char const*>(nul) - at);
            throw ModelInputError(display + " holds a NUL at byte offset " + std::to_string(offset),
                                  ModelInputError::kNul, offset);
        }
        text.commit(static_cast<std::size_t>(n));
        if (maxBytes != 0 && text.text().size() > maxBytes) {
            throw ModelInputError(display + " holds more than " + std::to_string(maxBytes) +
                                      " bytes (the input limit)",
                                  ModelInputError::kTooLarge, maxBytes);
        }
    }
    text.finish();
    return text;
}

void refuseBadText(PaddedText& text, std::string const& name, std::size_t maxBytes) {
    std::size_t const checked =
        maxBytes == 0 ? text.text().size() : std::min(text.text().size(), maxBytes);
    if (std::size_t const at = text.findBadByte(checked); at != std::string_view::npos) {
        bool const nul = text.text()[at] == '\0';
        throw ModelInputError(name + (nul ? " holds a NUL" : " is not UTF-8") + " at byte offset " +
                                  std::to_string(at),
                              nul ? ModelInputError::kNul : ModelInputError::kNotUtf8, at);
    }
    if (checked < text.text().size()) {
        throw ModelInputError(name + " holds more than " + std::to_string(maxBytes) +
                                  " bytes (the input limit)",
                              ModelInputError::kTooLarge, maxBytes);
    }
}

} // namespace pxu_model

// Reference model internals: reading a model's text whole, from a file or standard input.
#include "padded_text.hpp"

#include "px_utility/model/model_file.hpp"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace pxu_model {

PaddedText::PaddedText(std::string_view text) {
    std::memcpy(grow(text.size()), text.data(), text.size());
    commit(text.size());
    finish();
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

// Closes the descriptor it holds (not standard input).
struct Descriptor {
    int fd;
    ~Descriptor() {
        if (fd > 0) {
            ::close(fd);
        }
    }
};

[[noreturn]] void failWith(std::string const& display, char const* what, int error) {
    throw ModelError(display + ": " + what + " (" + std::strerror(error) + ")");
}

} // namespace

PaddedText readModelText(std::string const& path, std::string const& display) {
    Descriptor const file{path == "-" ? 0 : ::open(path.c_str(), O_RDONLY | O_CLOEXEC)};
    if (file.fd < 0) {
        failWith(display, "cannot open the file", errno);
    }
    struct stat info {};
    if (::fstat(file.fd, &info) != 0) {
        failWith(display, "cannot read the file", errno);
    }
    if (S_ISDIR(info.st_mode)) {
        throw ModelError(display + ": is a directory, not a model file");
    }
    PaddedText text;
    // A regular file is read in one buffer of its size; anything else in growing chunks.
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
        text.commit(static_cast<std::size_t>(n));
    }
    text.finish();
    return text;
}

} // namespace pxu_model

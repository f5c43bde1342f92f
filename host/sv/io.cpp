// sv input and output: "~" and relative file names expanded, output flushed.
#include "sv/io.hpp"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <stdexcept>
#include <string>

#include <unistd.h>

namespace {

std::atomic<std::size_t> gFlushes{0};

bool isSeparator(char c) noexcept {
    return c == '/' || c == '\\';
}

bool isAbsolute(char const* name) noexcept {
    if (isSeparator(name[0])) {
        return true;
    }
    bool const letter = (name[0] >= 'A' && name[0] <= 'Z') || (name[0] >= 'a' && name[0] <= 'z');
    return letter && name[1] == ':';
}

std::string currentDirectory() {
    char path[kIoMaxFileName];
    if (::getcwd(path, sizeof path) == nullptr) {
        if (errno == ERANGE) {
            throw std::length_error("the current directory's name is too long");
        }
        throw std::runtime_error(std::string("the current directory cannot be read: ") +
                                 std::strerror(errno));
    }
    return path;
}

} // namespace

char const* ioExpandFileName(char const* name, char* buffer) {
    if (name == nullptr || buffer == nullptr) {
        throw std::invalid_argument("ioExpandFileName needs a name and a buffer");
    }
    std::string expanded;
    if (name[0] == '~' && (name[1] == '\0' || isSeparator(name[1]))) {
        char const* home = std::getenv("HOME");
        if (home != nullptr && home[0] != '\0') {
            expanded = home;
            expanded += name + 1;
        } else {
            expanded = name;
        }
    } else if (name[0] == '~' || isAbsolute(name)) {
        expanded = name; // "~user" forms stay as they are
    } else {
        expanded = currentDirectory();
        if (name[0] != '\0') {
            if (expanded.empty() || !isSeparator(expanded.back())) {
                expanded += '/';
            }
            expanded += name;
        }
    }
    if (expanded.size() >= kIoMaxFileName) {
        throw std::length_error("the expanded file name is too long");
    }
    std::memcpy(buffer, expanded.c_str(), expanded.size() + 1);
    return buffer;
}

void ioFlush() {
    gFlushes.fetch_add(1, std::memory_order_relaxed);
    std::fflush(stdout);
    try {
        std::cout.flush();
    } catch (...) {
        // A stream set to throw on failure: flushing is best effort.
    }
}

namespace sv {
std::size_t flushCount() noexcept {
    return gFlushes.load(std::memory_order_relaxed);
}
} // namespace sv

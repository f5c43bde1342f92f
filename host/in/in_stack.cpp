// in call stack: frames linked through their guards, and the stack as a structure array.
#include "in/in_stack.hpp"

#include "vx/vx_matrix.hpp"

#include <utility>

namespace in {

// The frame list of this thread: newest frame first.
struct StackAccess {
    // A function-local thread_local gives each thread its own list head and count. A frame must
    // therefore end on the thread that made it, or it would update another thread's list.
    static StackFrame*& newest() noexcept {
        thread_local StackFrame* head = nullptr;
        return head;
    }
    static std::size_t& depth() noexcept {
        thread_local std::size_t count = 0;
        return count;
    }
    static StackFrame* older(StackFrame const* f) noexcept { return f->older_; }
};

// The texts are moved in before the body links the frame, and nothing in the body can throw, so a
// half-built frame is never on the list.
StackFrame::StackFrame(std::string file, std::string name, int line)
    : file_(std::move(file)), name_(std::move(name)), line_(line) {
    StackFrame*& head = StackAccess::newest();
    older_ = head;
    if (head != nullptr) {
        head->newer_ = this;
    }
    head = this;
    ++StackAccess::depth();
}

// Unlinks from any position. With A oldest, B and C newest, ending B joins C to A and leaves the
// head at C; ending C makes B the head.
StackFrame::~StackFrame() {
    if (newer_ != nullptr) {
        newer_->older_ = older_;
    } else {
        StackAccess::newest() = older_;
    }
    if (older_ != nullptr) {
        older_->newer_ = newer_;
    }
    --StackAccess::depth();
}

std::size_t stackDepth() noexcept {
    return StackAccess::depth();
}

} // namespace in

vxArray* inGetKfunctionStack(int skip, bool withFile, bool withLine) {
    in::StackFrame const* first = in::StackAccess::newest();
    std::size_t const depth = in::stackDepth();
    std::size_t const skipped = skip > 0 ? static_cast<std::size_t>(skip) : 0;
    // Also covers an empty stack, as 0 >= 0. Past this point skipped is below depth, so the walk
    // cannot run off the list.
    if (skipped >= depth) {
        return nullptr;
    }
    for (std::size_t i = 0; i < skipped; ++i) {
        first = in::StackAccess::older(first);
    }
    char const* names[3];
    int nfields = 0;
    int fileField = -1;
    int lineField = -1;
    if (withFile) {
        fileField = nfields;
        names[nfields++] = "file";
    }
    // Field numbers follow from what is requested: without the file, name is field 0 and line is
    // field 1.
    int const nameField = nfields;
    names[nfields++] = "name";
    if (withLine) {
        lineField = nfields;
        names[nfields++] = "line";
    }
    // Matches the frames left to walk, so index stays inside the array: depth 5 with 2 skipped
    // gives 3 rows.
    std::size_t const count = depth - skipped;
    matrix::unique_vxarray_ptr stack(vxCreateStructMatrix(count, 1, nfields, names));
    std::size_t index = 0;
    for (in::StackFrame const* f = first; f != nullptr; f = in::StackAccess::older(f), ++index) {
        // Each value is owned here until its slot takes it over.
        auto put = [&](int field, matrix::unique_vxarray_ptr value) {
            vxSetFieldByNumber(stack.get(), index, field, value.get());
            (void)value.release();
        };
        if (fileField >= 0) {
            put(fileField, matrix::create(f->file()));
        }
        put(nameField, matrix::create(f->name()));
        if (lineField >= 0) {
            put(lineField, matrix::unique_vxarray_ptr(vxCreateDoubleScalar(f->line())));
        }
    }
    return matrix::to_korva(std::move(stack));
}

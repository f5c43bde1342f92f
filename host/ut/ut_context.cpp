// ut contexts: one static object of each kind for the whole process.
#include "ut/ut_context.hpp"

// The host components only pass these contexts through; each carries the name it is known by.
struct utMemoryContext {
    char const* name;
};
struct utWarningContext {
    char const* name;
};
struct utWarningManagerContext {
    char const* name;
};

namespace {
utMemoryContext gMemoryContext{"memory"};
utWarningContext gWarningContext{"warning"};
utWarningManagerContext gWarningManagerContext{"warning manager"};
} // namespace

utMemoryContext* utGetMemoryContext() {
    return &gMemoryContext;
}
utWarningContext* utGetWarningContext() {
    return &gWarningContext;
}
utWarningManagerContext* utGetWarningManagerContext() {
    return &gWarningManagerContext;
}

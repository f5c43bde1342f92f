// Test support: holding diagnostics and reading their items for assertions.
#pragma once

#include "pxsv/diagnostic.hpp"
#include "pxsv/diagnostic_exception.hpp"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace pxu::testing {

// Owns a diagnostic (null for success) for the test's assertions and discards it at the end of
// the scope. Not copyable: one owner, one discard.
struct HeldDiagnostic {
    explicit HeldDiagnostic(pxsvDiagnosticImpl* diag) noexcept : d(diag) {}
    ~HeldDiagnostic() { pxsvDiscardDiagnostic(d); }
    HeldDiagnostic(HeldDiagnostic const&) = delete;
    HeldDiagnostic& operator=(HeldDiagnostic const&) = delete;

    std::string id(int i = 0) const { return pxsvGetDiagnosticItemId(d, i); }
    std::string message(int i = 0) const { return pxsvGetDiagnosticItemMessage(d, i); }

    pxsvDiagnosticImpl* d;
};

// (identifier, message) of every item of a diagnostic, in order.
using DiagnosticItems = std::vector<std::pair<std::string, std::string>>;

inline DiagnosticItems itemsOf(pxsvDiagnosticImpl const* d) {
    DiagnosticItems items;
    for (int i = 0; i < pxsvGetNumItemsInDiagnostic(d); ++i) {
        items.emplace_back(pxsvGetDiagnosticItemId(d, i), pxsvGetDiagnosticItemMessage(d, i));
    }
    return items;
}

// The items of the diagnostic that op throws as the host exception; a failure (and no items)
// when it throws nothing.
template <class Op> DiagnosticItems thrownItems(Op&& op) {
    try {
        std::forward<Op>(op)();
    } catch (pxsv::DiagnosticException const& e) {
        return itemsOf(e.diagnostic());
    }
    ADD_FAILURE() << "nothing was thrown";
    return {};
}

} // namespace pxu::testing

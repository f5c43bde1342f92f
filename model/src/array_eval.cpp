// Reference model internals: array expressions evaluated as data under one element bound.
#include "array_eval.hpp"
#include "diagnostic_text.hpp"

#include "px_utility/core_util/kv_eval_util.hpp"
#include "px_utility/model/array_values.hpp"

#include "in/in_eval.hpp"
#include "in/in_workspace.hpp"
#include "pxsv/diagnostic.hpp"
#include "vx/vx.hpp"

#include <algorithm>
#include <vector>

namespace pxu_model {

namespace {

// The elements of a and of every array it holds (cells, structure fields), without recursion.
std::size_t elementsIn(vxArray const* a) {
    std::size_t total = 0;
    // An explicit stack takes the place of recursion, so deeply nested cells cannot exhaust the
    // call stack. A container counts its own elements and those of what it holds: a 1x2 cell of
    // two 1x3 doubles gives 2 + 3 + 3 = 8.
    std::vector<vxArray const*> pending{a};
    while (!pending.empty()) {
        vxArray const* const x = pending.back();
        pending.pop_back();
        // A null cell or field adds nothing of its own; its slot in a cell was counted with the
        // container.
        if (x == nullptr) {
            continue;
        }
        std::size_t const n = x->get_number_of_elements();
        total += n;
        if (vxGetClassID(x) == vxCellClass) {
            for (std::size_t i = 0; i < n; ++i) {
                pending.push_back(vxGetCell(x, i));
            }
        } else if (vxGetClassID(x) == vxStructClass) {
            std::size_t const fields = static_cast<std::size_t>(x->get_number_of_struct_fields());
            for (std::size_t i = 0; i < n; ++i) {
                for (std::size_t f = 0; f < fields; ++f) {
                    pending.push_back(x->get_struct_field_by_number(i, f));
                }
            }
        }
    }
    return total;
}

// Sets the evaluator's bound on one array's elements while alive.
class EvalElementBound {
public:
    // The setter hands back the bound it replaces, which the destructor restores, also when an
    // exception leaves the block.
    explicit EvalElementBound(std::size_t bound) : previous_(in::setMaxEvalElements(bound)) {}
    ~EvalElementBound() { in::setMaxEvalElements(previous_); }
    EvalElementBound(EvalElementBound const&) = delete;
    EvalElementBound& operator=(EvalElementBound const&) = delete;

private:
    std::size_t previous_;
};

} // namespace

ItemFailure ArrayEvaluator::pastBound() const {
    return ItemFailure("the model's arrays hold more than " + std::to_string(maxElements_) +
                       " elements in all (raise the bound with --max-elements)");
}

std::size_t ArrayEvaluator::elementBound() const noexcept {
    // The total is raised before it is checked, so it can stand above the maximum after a refusal;
    // the min keeps the unsigned subtraction from wrapping. With a maximum of 100 and a total of
    // 130, left is 0.
    std::size_t const left = maxElements_ - std::min(elements_, maxElements_);
    // With nothing left the bound is still 1, so evaluation runs and the check of the total in
    // evaluate decides.
    return std::min(std::max<std::size_t>(left, 1), in::kMaxEvalElements);
}

bool ArrayEvaluator::noVariables() const {
    return !workspace_ || in::variableCount(workspace_->ws) == 0;
}

std::shared_ptr<vxArray const> ArrayEvaluator::value(std::string const& text, ArrayValues* keep,
                                                     ArrayValues const* reuse) {
    // Read before evaluating, since the text itself may set variables.
    bool const clean = noVariables();
    std::size_t const bound = elementBound();
    if (clean && reuse != nullptr) {
        if (ArrayValues::Value const* kept = reuse->find(text, bound)) {
            // A reused value counts like a made one, so the model passes its bound at the same
            // item either way.
            elements_ += kept->elements;
            if (elements_ > maxElements_) {
                throw pastBound();
            }
            return kept->array;
        }
    }
    std::size_t const before = elements_;
    matrix::unique_vxarray_ptr made = evaluate(text);
    // A failing control block frees the array.
    std::shared_ptr<vxArray const> value(made.release(), vxDestroyArray);
    // A text that leaves variables behind is not kept: reusing its value would skip the
    // assignments that later texts may read.
    if (clean && keep != nullptr && noVariables()) {
        keep->keep(text, bound, {value, elements_ - before});
    }
    return value;
}

matrix::unique_vxarray_ptr ArrayEvaluator::evaluate(std::string const& text) {
    // Made on first use and then shared, so later expressions see the variables of earlier ones.
    if (!workspace_) {
        workspace_.emplace("pxu checksum");
    }
    std::size_t const bound = elementBound();
    vxArray* out = nullptr;
    pxsvDiagnosticImpl* d = nullptr;
    {
        in::DataEvaluation const data; // a model is data: nothing prompts, reads or dispatches
        EvalElementBound const lowered(bound);
        d = pxu::KVEvalUtil::EvalKorvaExpressionInDesiredWS(text.c_str(), workspace_->ws, 1, &out);
    }
    // Takes ownership before the diagnostic is looked at, so a throw below still frees any output.
    matrix::unique_vxarray_ptr value(out);
    if (d != nullptr) {
        DiagnosticText const reason = takeDiagnostic(d);
        // Refused under the model's bound, not the evaluator's own: the model is past it.
        if (bound < in::kMaxEvalElements &&
            reason.text.find("korva:in:ArrayTooLarge") != std::string::npos) {
            throw pastBound();
        }
        throw ItemFailure("the array expression \"" + text + "\" does not evaluate: " + reason.text,
                          reason.memory);
    }
    if (!value) {
        throw ItemFailure("the array expression \"" + text + "\" gives no value");
    }
    // The evaluator bounds single arrays, so the sum needs its own check: under a maximum of 100,
    // a cell of two 1x60 doubles adds 122 and is refused.
    elements_ += elementsIn(value.get());
    if (elements_ > maxElements_) {
        throw pastBound();
    }
    return value;
}

} // namespace pxu_model

// in eval: evaluations that treat their text as data (in::DataEvaluation).
#include "in/in_eval.hpp"

namespace in {

namespace {

thread_local int gDataDepth = 0; // DataEvaluation objects alive on this thread

} // namespace

DataEvaluation::DataEvaluation() noexcept {
    ++gDataDepth;
}

DataEvaluation::~DataEvaluation() {
    --gDataDepth;
}

bool evaluatingData() noexcept {
    return gDataDepth > 0;
}

} // namespace in

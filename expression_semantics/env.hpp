// The request environment of the semantic layer: the window and genesis level of the request
// environment, on which the simplifier, the call checking and the evaluator work.
#pragma once

#include "genesis/env.hpp"

namespace Vantrel::ExpressionSemantics {

struct Env : public Genesis::Env {
    using Genesis::Env::Env;
    // A fresh logger, no limits, no forced sort method and no locale source; the rest shared or
    // copied as the genesis level copies it.
    Env(const Env &other) : Genesis::Env(other) {}
};

} // namespace Vantrel::ExpressionSemantics

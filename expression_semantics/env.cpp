#include "expression_semantics/env.hpp"

#include "expression_semantics/annotated/constant_evaluation.hpp"

namespace Vantrel::ExpressionSemantics {

Env::Env(Logger logger_, FileSystem::LocalFileSystem *file_system_, std::string path_, const void *caller_)
    : Genesis::Env(std::move(logger_), file_system_, std::move(path_), caller_), simplifier(*this) {
    // Constants met while simplifying are computed by the interpreter from the first request on.
    Evaluator::install_interpreter_constant_evaluator();
}

Env::Env(const Env &other)
    : Genesis::Env(other), user(other.user), project_files(other.project_files), simplifier(*this) {}

} // namespace Vantrel::ExpressionSemantics

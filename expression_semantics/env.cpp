#include "expression_semantics/env.hpp"

namespace Vantrel::ExpressionSemantics {

Env::Env(Logger logger_, FileSystem::LocalFileSystem *file_system_, std::string path_, const void *caller_)
    : Genesis::Env(std::move(logger_), file_system_, std::move(path_), caller_), simplifier(*this) {}

Env::Env(const Env &other)
    : Genesis::Env(other), user(other.user), project_files(other.project_files), simplifier(*this) {}

} // namespace Vantrel::ExpressionSemantics

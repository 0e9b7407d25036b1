// The request environment of the semantic layer: the window and genesis level of the request
// environment, on which the simplifier, the call checking and the evaluator work.
#pragma once

#include "expression_semantics/simplifier/simplifier.hpp"
#include "genesis/env.hpp"

#include <string>
#include <vector>

namespace Vantrel::ExpressionSemantics {

class ProjectFiles;

// The user on whose behalf the request runs, as current_user() and group_match() read it.
struct RequestUser {
    std::string name;
    // In the order the user record keeps them.
    std::vector<std::string> groups;
};

struct Env : public Genesis::Env {
    // The environment's own simplifier is made with it.
    Env(Logger logger_, FileSystem::LocalFileSystem *file_system_, std::string path_, const void *caller_);
    // A fresh logger, no limits, no forced sort method and no locale source; the rest shared or
    // copied as the genesis level copies it; the same user and project files; a simplifier of its
    // own (with an empty record of what it produced).
    Env(const Env &other);

    // The request's user (not owned); none for a request without one.
    const RequestUser *user = nullptr;
    // The project's files (not owned); none when the request has no project directory, in which
    // case no file is read.
    const ProjectFiles *project_files = nullptr;
    // Simplifies every expression of the request before it is typed, interpreted or compiled.
    Simplifier simplifier;
};

} // namespace Vantrel::ExpressionSemantics

#include "reader/sql_reader_options.hpp"

#include "expression_semantics/annotated/constant_evaluation.hpp"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>

namespace Vantrel::Reader {

namespace {

using ExpressionSemantics::Evaluator::Value;

// The expressions of one query: each simplified with no column types by one simplifier of the
// environment (made at the first expression), then evaluated once by the interpreter without a
// table or working set.
class _QueryEvaluator {
public:
    explicit _QueryEvaluator(ExpressionSemantics::Env &env) : _env(env) {}

    Value evaluate(const SDL::SDLValue &value) {
        if (!_simplifier) _simplifier.emplace(_env);
        const Expressions::Expression simplified =
            _simplifier->simplify(value.expression_value(), ExpressionSemantics::ColumnTyper());
        return ExpressionSemantics::Evaluator::evaluate_value(_env, &*_simplifier, nullptr, nullptr, simplified);
    }

private:
    ExpressionSemantics::Env &_env;
    std::optional<ExpressionSemantics::Simplifier> _simplifier;
};

// An unknown result (an error value) is refused: run or bound, it would pass for an empty text or
// a NULL.
void _refuse_unknown(const Value &value, const SDL::SDLValue &configured, const char *what) {
    if (value.is_unknown()) throw VantrelError(configured.origin(), std::string(what) + " evaluated to unknown");
}

} // namespace

ResolvedQuery resolve_query(ExpressionSemantics::Env &env, const SDL::SDLValue &query,
                            const std::vector<SDL::SDLValue> &parameters) {
    ResolvedQuery resolved;
    _QueryEvaluator evaluator(env);
    if (query.type() == SDL::SDLValueType::SDL_STRING) {
        resolved.text = query.string_value();
    } else if (query.type() == SDL::SDLValueType::SDL_EXPRESSION) {
        const Value value = evaluator.evaluate(query);
        if (value.interpretation() != Table::TypeInterpretation::STRING)
            throw VantrelError(query.origin(), "Query expression must evaluate to a string");
        _refuse_unknown(value, query, "Query expression");
        resolved.text = value.string_value(); // a null string is the empty text
    } else {
        throw VantrelError(query.origin(), "Query must either be a string or an expression");
    }
    resolved.parameters.reserve(parameters.size());
    for (const auto &parameter : parameters) {
        if (parameter.type() == SDL::SDLValueType::SDL_EXPRESSION) {
            Value value = evaluator.evaluate(parameter);
            _refuse_unknown(value, parameter, "Query parameter");
            resolved.parameters.push_back(ResolvedParameter{parameter.origin(), std::move(value)});
        } else
            resolved.parameters.push_back(ResolvedParameter{parameter.origin(), parameter});
    }
    return resolved;
}

std::string read_query_file_in(const std::string &base_directory, const std::string &path) {
    namespace fs = std::filesystem;
    std::error_code error;
    const fs::path base = fs::weakly_canonical(fs::absolute(base_directory), error);
    const fs::path joined = fs::path(path).is_absolute() ? fs::path(path) : base / path;
    const fs::path resolved = fs::weakly_canonical(joined, error);
    // Inside the base directory, after symbolic links are followed.
    const auto mismatch = std::mismatch(base.begin(), base.end(), resolved.begin(), resolved.end());
    if (error || mismatch.first != base.end())
        throw VantrelError("Query file '" + path + "' lies outside the directory " + base.string());
    if (!fs::exists(resolved, error)) throw VantrelError("File '" + resolved.string() + "' not found");
    if (fs::is_directory(resolved, error)) throw VantrelError("Cannot read query file '" + resolved.string() + "': it is a directory");
    std::ifstream file(resolved, std::ios::binary);
    if (!file) throw VantrelError("Cannot read query file '" + resolved.string() + "': " + std::strerror(errno));
    std::string text;
    char buffer[65536];
    while (file.read(buffer, sizeof buffer) || file.gcount() > 0) text.append(buffer, static_cast<std::size_t>(file.gcount()));
    if (file.bad()) throw VantrelError("Cannot read query file '" + resolved.string() + "'");
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
        out += text[i];
    }
    return out;
}

std::string read_query_file(const ExpressionSemantics::Env &env, const std::string &path) {
    VANTREL_ASSERT(env.path);
    namespace fs = std::filesystem;
    std::error_code error;
    const fs::path source(*env.path);
    const bool is_directory = fs::is_directory(source, error);
    return read_query_file_in(is_directory ? source.string() : source.parent_path().string(), path);
}

std::string unescape_query_quotes(std::string text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\\' && i + 1 < text.size() && text[i + 1] == '"') {
            out += '"';
            ++i;
            continue;
        }
        out += text[i];
    }
    return out;
}

} // namespace Vantrel::Reader

#include "reader/sql_reader_options.hpp"

#include "types/date_value.hpp"
#include "types/datetime_value.hpp"
#include "types/fixed100_value.hpp"

#include <cerrno>
#include <charconv>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <mutex>

namespace Vantrel::Reader {

QueryExpressionEvaluator::~QueryExpressionEvaluator() = default;

namespace {

std::mutex _evaluator_mutex;
std::shared_ptr<QueryExpressionEvaluator> _evaluator;

EvaluatedValue _evaluate(ExpressionSemantics::Env &env, const SDL::SDLValue &value) {
    const auto evaluator = query_expression_evaluator();
    if (!evaluator)
        throw VantrelError(value.origin(), "Expressions in SQL queries and parameters cannot be evaluated in this build");
    return evaluator->evaluate(env, value);
}

} // namespace

std::shared_ptr<QueryExpressionEvaluator> set_query_expression_evaluator(std::shared_ptr<QueryExpressionEvaluator> evaluator) {
    std::lock_guard<std::mutex> lock(_evaluator_mutex);
    std::swap(_evaluator, evaluator);
    return evaluator;
}

std::shared_ptr<QueryExpressionEvaluator> query_expression_evaluator() {
    std::lock_guard<std::mutex> lock(_evaluator_mutex);
    return _evaluator;
}

double EvaluatedValue::as_double() const {
    switch (kind) {
    case Kind::DOUBLE: return real;
    case Kind::FIXED100: return static_cast<double>(integer) / 100.0;
    case Kind::INTEGER: return static_cast<double>(integer);
    default: throw VANTREL_INTERNAL_ERROR("as_double of a value that is not a number");
    }
}

std::string EvaluatedValue::to_string() const {
    if (is_null) return kind == Kind::STRING ? std::string() : std::string("null");
    switch (kind) {
    case Kind::INTEGER: return std::to_string(integer);
    case Kind::FIXED100: return Fixed100Value::from_raw(integer).to_string();
    case Kind::DOUBLE: {
        char buffer[64];
        const auto result = std::to_chars(buffer, buffer + sizeof buffer, real);
        return std::string(buffer, result.ptr);
    }
    case Kind::STRING: return text;
    case Kind::DATE: return DateValue::from_raw(static_cast<std::int32_t>(integer)).to_string();
    case Kind::DATETIME: return DateTimeValue::from_raw(integer).to_string();
    case Kind::BOOLEAN: return integer ? "True" : "False";
    case Kind::PERIOD: return std::to_string(integer);
    case Kind::UNKNOWN: return "<unknown>";
    }
    return {};
}

ResolvedQuery resolve_query(ExpressionSemantics::Env &env, const SDL::SDLValue &query,
                            const std::vector<SDL::SDLValue> &parameters) {
    ResolvedQuery resolved;
    if (query.type() == SDL::SDLValueType::SDL_STRING) {
        resolved.text = query.string_value();
    } else if (query.type() == SDL::SDLValueType::SDL_EXPRESSION) {
        const EvaluatedValue value = _evaluate(env, query);
        if (value.kind != EvaluatedValue::Kind::STRING)
            throw VantrelError(query.origin(), "Query expression must evaluate to a string");
        if (!value.is_null) resolved.text = value.text;
    } else {
        throw VantrelError(query.origin(), "Query must either be a string or an expression");
    }
    resolved.parameters.reserve(parameters.size());
    for (const auto &parameter : parameters) {
        if (parameter.type() == SDL::SDLValueType::SDL_EXPRESSION)
            resolved.parameters.push_back(ResolvedParameter{parameter.origin(), _evaluate(env, parameter)});
        else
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

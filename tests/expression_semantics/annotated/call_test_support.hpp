// Helpers of the tests of the call classes: an expression over a table on both evaluation paths
// (which must agree on values and log), summaries per group, and the Python oracle.
#pragma once

#include "annotated_test_support.hpp"

#include "expression_semantics/annotated/interpreter_context.hpp"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <unistd.h>
#include <sstream>

namespace Vantrel::ExpressionSemantics::Evaluator {
// Values in test messages: the interpretation, the state and the value's text.
inline void PrintTo(const Value &v, std::ostream *os) {
    *os << Table::ColumnType::interpretation_name(v.interpretation());
    if (v.is_null()) *os << " null";
    else if (v.is_unknown()) *os << " unknown";
    else if (v.interpretation() == TypeInterpretation::DOUBLE) {
        std::ostringstream text;
        text.precision(17);
        text << v.as_double();
        *os << " " << text.str();
    } else *os << " " << v.to_string();
}
} // namespace Vantrel::ExpressionSemantics::Evaluator

namespace annotated_test {

// Whether two values are the same result: equal values, or two unknowns of one interpretation
// (an unknown double never equals anything as a value).
inline bool same_result(const Value &a, const Value &b) {
    if (a.is_unknown() || b.is_unknown())
        return a.is_unknown() && b.is_unknown() && a.interpretation() == b.interpretation();
    return a == b;
}

// A value and a list of values compared as results.
class TestValue : public Value {
public:
    TestValue(const Value &v) : Value(v) {}
};
inline bool operator==(const TestValue &a, const Value &b) { return same_result(a, b); }

class ValueList : public std::vector<Value> {
public:
    ValueList() = default;
    ValueList(std::vector<Value> values) : std::vector<Value>(std::move(values)) {}
};
inline bool operator==(const ValueList &a, const std::vector<Value> &b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), same_result);
}
inline bool operator==(const ValueList &a, const ValueList &b) {
    return a == static_cast<const std::vector<Value> &>(b);
}

struct Evaluated {
    ValueList values;
    std::vector<std::string> log;
};

// The expression's value on every row by one path, and what it logged (sorted, DEBUG left out).
inline Evaluated run(const RawTable &table, const std::string &text, RowPath path, unsigned threads = 1) {
    auto env = quiet_env();
    env->max_threads = threads;
    Job job(*env, &table);
    const AnnotatedExpression &root = job.prepare(text);
    Evaluated e;
    e.values = evaluate_all(*env, table, root, path);
    e.log = sorted_log(env->logger);
    return e;
}

// The row path's values and log, checked against the batch path on one thread and on eight.
inline Evaluated run_both(const RawTable &table, const std::string &text) {
    Evaluated rows = run(table, text, RowPath::ROW_BY_ROW);
    for (unsigned threads : {1u, 8u}) {
        Evaluated batches = run(table, text, RowPath::VECTORISED, threads);
        EXPECT_EQ(rows.values, batches.values) << text;
        EXPECT_EQ(rows.log, batches.log) << text;
    }
    return rows;
}

// The value of a stand-alone expression over the table (a summary over all its rows).
inline TestValue value_of(const RawTable &table, const std::string &text, const Table::WorkingSet *rows = nullptr) {
    auto env = quiet_env();
    return evaluate_value(*env, RewriteHistory(), &table, rows, parse(text));
}

// The root evaluated in one column context per group: group g spans positions
// [breaks[g], breaks[g + 1]) of the working set.
inline ValueList per_group(Env &env, const RawTable &table, const AnnotatedExpression &root,
                                    const Table::WorkingSet &rows, const std::vector<std::uint32_t> &breaks) {
    ValueList out;
    for (std::size_t g = 0; g + 1 < breaks.size(); ++g) {
        InterpreterColumnContext context(env, table, root.graph());
        context.working_set = &rows;
        context.first_position = static_cast<std::int32_t>(breaks[g]);
        context.position_count = static_cast<std::int32_t>(breaks[g + 1] - breaks[g]);
        context.current_index = static_cast<std::int32_t>(g);
        out.push_back(root.evaluate(context));
    }
    return out;
}

// The message of the type error that preparing the expression raises ("" when none).
inline std::string type_error_of(const RawTable &table, const std::string &text) {
    auto env = quiet_env();
    Job job(*env, &table);
    return message_of<VantrelError>([&] { job.prepare(text); });
}

inline constexpr std::int32_t DNUL = Encoding::I32_NULL;

inline Value B(bool b) { return Value::boolean(b); }
inline Value BNULL() { return Value::null_of(TypeInterpretation::BOOLEAN); }
inline Value BERR() { return Value::unknown_of(TypeInterpretation::BOOLEAN); }
inline Value I(std::int64_t v) { return Value::integer(v); }
inline Value D(double v) { return Value::from_double(v); }
inline Value F(std::int64_t hundredths) { return Value::fixed100(hundredths); }
inline Value S(const std::string &text) { return Value::string(text); }

// What a Python 3 program (the interpreter that ctest names in PYTHON3) prints, line by line;
// the program reads its input from the file named by its first argument.
inline std::vector<std::string> python_lines(const std::string &program, const std::string &input) {
    const char *python = std::getenv("PYTHON3");
    char program_path[] = "/tmp/vantrel-calls-oracle-XXXXXX";
    char input_path[] = "/tmp/vantrel-calls-input-XXXXXX";
    const int a = mkstemp(program_path), b = mkstemp(input_path);
    if (a < 0 || b < 0) return {};
    ::close(a);
    ::close(b);
    std::ofstream(program_path) << program;
    std::ofstream(input_path) << input;
    const std::string command = std::string(python && *python ? python : "python3") + " " + program_path + " " +
                                input_path;
    std::vector<std::string> lines;
    if (FILE *pipe = popen(command.c_str(), "r")) {
        char buffer[4096];
        std::string line;
        while (std::fgets(buffer, sizeof buffer, pipe)) {
            line += buffer;
            if (line.back() != '\n') continue;
            line.pop_back();
            lines.push_back(std::move(line));
            line.clear();
        }
        EXPECT_EQ(pclose(pipe), 0) << command;
    }
    std::remove(program_path);
    std::remove(input_path);
    return lines;
}

} // namespace annotated_test

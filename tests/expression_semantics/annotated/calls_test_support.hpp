// Helpers of the tests of the call classes: a one-table fixture whose expressions are evaluated
// on both paths (row by row and in batches, which must agree in values and log lines), datetime
// cells, and the Python oracle of the call tests.
#pragma once

#include "annotated_test_support.hpp"
#include "tests/expression_semantics/oracle_script.hpp"

#include "types/date_value.hpp"
#include "types/datetime_value.hpp"

namespace annotated_test {

inline std::int32_t day(int year, int month, int day_of_month) { return days_from_civil_2000(year, month, day_of_month); }

inline std::int64_t datetime(int year, int month, int d, int hour, int minute, int second = 0) {
    return DateTimeValue::from_parts(year, month, d, hour, minute, second).raw();
}

inline RawColumn datetime_column(const std::string &name, const std::vector<std::int64_t> &cells) {
    return cell_column(name, ColumnType::datetime_column(8, TypeSignedness::SIGNED).with_nulls().with_unknowns(), cells);
}

// Values as the tests compare them: unknowns of one interpretation are the same whatever their
// payload (an unknown double is a NaN, which equals nothing).
inline bool same_value(const Value &a, const Value &b) {
    if (a.is_unknown() || b.is_unknown()) return a.is_unknown() && b.is_unknown() && a.interpretation() == b.interpretation();
    return a == b;
}
inline bool same_values(const std::vector<Value> &a, const std::vector<Value> &b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (!same_value(a[i], b[i])) return false;
    return true;
}
inline std::string describe(const std::vector<Value> &values) {
    std::string out;
    for (const Value &v : values) out += (out.empty() ? "" : ", ") + value_to_string(v);
    return "[" + out + "]";
}

// The expression's values over the table on both paths; the two paths must give the same values
// and the same log lines (checked here). The log of the row path stays in the environment.
struct Calls {
    explicit Calls(RawTable table_) : table(std::move(table_)), env(quiet_env()) {}

    std::vector<Value> values(const std::string &text) {
        Job job(*env, &table);
        const AnnotatedExpression &root = job.prepare(text);
        auto batch_env = quiet_env();
        const std::vector<Value> batched = evaluate_all(*batch_env, table, root, RowPath::VECTORISED);
        const std::size_t before = env->logger.entries().size();
        std::vector<Value> rows = evaluate_all(*env, table, root, RowPath::ROW_BY_ROW);
        EXPECT_TRUE(same_values(rows, batched)) << text << ": " << describe(rows) << " row by row, " << describe(batched)
                                                << " in batches";
        std::vector<std::string> row_log;
        const auto entries = env->logger.entries();
        for (std::size_t i = before; i < entries.size(); ++i)
            if (entries[i].level != LogLevel::DEBUG) row_log.push_back(entries[i].message);
        std::sort(row_log.begin(), row_log.end());
        EXPECT_EQ(row_log, sorted_log(batch_env->logger)) << text;
        return rows;
    }
    Value value(const std::string &text) { return values(text).at(0); }
    // The root's typing.
    ColumnType type(const std::string &text) {
        Job job(*env, &table);
        return job.prepare(text).type();
    }
    // The message of the error that typing the expression raises ("" when none).
    std::string typing_error(const std::string &text) {
        Job job(*env, &table);
        return message_of([&] { job.prepare(text); });
    }
    // The messages logged since the last call.
    std::vector<std::string> log() {
        std::vector<std::string> out;
        const auto entries = env->logger.entries();
        for (std::size_t i = seen; i < entries.size(); ++i)
            if (entries[i].level != LogLevel::DEBUG) out.push_back(entries[i].message);
        seen = entries.size();
        return out;
    }

    RawTable table;
    std::unique_ptr<Env> env;
    std::size_t seen = 0;
};

// A fixture of one row, for expressions of literals.
inline RawTable one_row() { return make_table({int64_column("one", {1})}); }

inline bool contains(const std::string &text, const std::string &part) { return text.find(part) != std::string::npos; }

// The lines the oracle script prints for the arguments (tests/expression_semantics/<script>).
inline std::vector<std::string> oracle(const std::string &script, const std::string &arguments) {
    return expression_semantics_test::oracle_script_lines(script, arguments);
}

} // namespace annotated_test

// The internal constant calls, _info_helper, the typed fold of summaries over rows, the base
// evaluation rules of calls (argument rule, caches) and evaluate_value.
#include "annotated_test_support.hpp"

#include "expression_semantics/annotated/core_calls.hpp"
#include "expression_semantics/annotated/side_table_call.hpp"
#include "table/calendar/calendar_manager.hpp"

namespace annotated_test {
namespace {

RawTable amounts() {
    return make_table({int64_column("a", {3, NUL, 4, ERR}), fixed100_column("amount", {150, 250, NUL, 0}),
                       int64_column("b", {1, 1, NUL, 2}), double_column("d", {1.5, 2.5, 0, 0})});
}

TEST(ErrorFor, IsAnUnknownOfTheArgumentsTypeThatNeverReadsIt) {
    const RawTable table = amounts();
    auto env = quiet_env();
    Job job(*env, &table);
    const AnnotatedExpression &root = job.prepare("_error_for(value(\"a\"))");
    EXPECT_TRUE(root.type().is_integer());
    EXPECT_TRUE(root.type().is_unknowable());
    EXPECT_FALSE(root.type().is_nullable());
    ASSERT_TRUE(root.has_preevaluated_value());
    EXPECT_TRUE(root.preevaluated_value().is_unknown());
    // The argument was replaced by a constant of its type and pruned with it.
    EXPECT_EQ(job.baton->g.vertex_count(), 1u);
    for (const Value &v : evaluate_all(*env, table, root, RowPath::VECTORISED)) EXPECT_EQ(v, Value::integer(ERR));
}

TEST(NullFor, IsAPreevaluatedNullOfTheArgumentsType) {
    const RawTable table = amounts();
    auto env = quiet_env();
    Job job(*env, &table);
    const AnnotatedExpression &root = job.prepare("_null_for(value(\"amount\"))");
    EXPECT_TRUE(root.type().is_fixed100());
    EXPECT_TRUE(root.type().is_nullable());
    EXPECT_FALSE(root.type().is_unknowable());
    EXPECT_EQ(root.mode(), EvaluationMode::CONSTANT);
    ASSERT_TRUE(root.has_preevaluated_value());
    EXPECT_EQ(root.preevaluated_value(), Value::null_of(TypeInterpretation::FIXED100));
}

TEST(NullFor, OfAPeriodKeepsItsArgumentAndCalendar) {
    auto env = quiet_env();
    const auto months = env->calendar_manager->default_calendar().period_calendar(Table::Calendar::PeriodElement::YEAR_MONTH);
    const ColumnType period(ColumnType::period_column(4, TypeSignedness::SIGNED).code(), months);
    const RawTable table = make_table({cell_column<std::int32_t>("p", period, {5, 6})});
    Job job(*env, &table);
    const AnnotatedExpression &root = job.prepare("_null_for(value(\"p\"))");
    ASSERT_EQ(root.num_sub_expressions(), 1u);
    EXPECT_EQ(root.argument(0)->expression().to_string(), "value(\"p\")");
    for (RowPath path : {RowPath::ROW_BY_ROW, RowPath::VECTORISED})
        for (const Value &v : evaluate_all(*env, table, root, path)) {
            EXPECT_TRUE(v.is_null());
            EXPECT_EQ(v.calendar(), months);
        }
}

TEST(InfoHelper, CommonNonNullValue) {
    const RawTable table = make_table({int64_column("x", {3}), int64_column("n", {NUL}), int64_column("y", {4}),
                                       double_column("d", {1.0})});
    auto env = quiet_env();
    auto value = [&](const std::string &text) {
        Job job(*env, &table);
        return evaluate_all(*env, table, job.prepare(text), RowPath::VECTORISED).at(0);
    };
    EXPECT_EQ(value("_info_helper(value(\"x\"), value(\"n\"), value(\"x\"))"), Value::integer(3));
    EXPECT_EQ(value("_info_helper(value(\"n\"), value(\"n\"))"), Value::integer(NUL));
    EXPECT_TRUE(env->logger.entries().empty());
    EXPECT_EQ(value("_info_helper(value(\"x\"), value(\"y\"))"), Value::integer(ERR));
    ASSERT_EQ(env->logger.entries().size(), 1u);
    EXPECT_EQ(env->logger.entries()[0].level, LogLevel::ERROR);
    EXPECT_NE(env->logger.entries()[0].message.find("Different values for info(): 3 versus 4"), std::string::npos);
    Job job(*env, &table);
    EXPECT_NE(message_of<TypeError>([&] { job.prepare("_info_helper(value(\"d\"))"); }).find("info() does not work with doubles."),
              std::string::npos);
}

// The argument rule: the first unknown argument gives unknown and later arguments are not
// evaluated; all-null arguments give null without the combine step.
TEST(CallBase, ArgumentRule) {
    Testing::ScopedCallFactory pass(*builtin_function_id("pow"), &make_annotated_call<TestPassCall>);
    const RawTable table = make_table({int64_column("x", {3, NUL, ERR, NUL}), int64_column("y", {5, NUL, 7, 5}),
                                       int64_column("z", {5, NUL, 5, 5})});
    for (RowPath path : {RowPath::ROW_BY_ROW, RowPath::VECTORISED}) {
        auto env = quiet_env();
        Job job(*env, &table);
        const AnnotatedExpression &root = job.prepare("pow(value(\"x\"), _info_helper(value(\"y\"), value(\"z\")))");
        TestPassCall::combine_calls = 0;
        const std::vector<Value> values = evaluate_all(*env, table, root, path);
        EXPECT_EQ(values, (std::vector<Value>{Value::integer(3), Value::integer(NUL), Value::integer(ERR),
                                              Value::integer(NUL)}));
        // Row 1 is all null and row 2 stops at x: only rows 0 and 3 reach the combine step.
        EXPECT_EQ(TestPassCall::combine_calls, 2);
        // On row 2 the second argument (7 against 5) is never evaluated, so nothing is logged.
        EXPECT_TRUE(sorted_log(env->logger).empty()) << sorted_log(env->logger).front();
    }
}

class Fold : public ::testing::Test {
protected:
    Fold() : sum(*builtin_function_id("sum"), &make_annotated_call<TestSumCall>) {}
    Value summary(const RawTable &table, const std::string &text, const Table::WorkingSet *rows = nullptr) {
        auto env = quiet_env();
        return evaluate_value(*env, RewriteHistory(), &table, rows, parse(text));
    }
    Testing::ScopedCallFactory sum;
};

TEST_F(Fold, RawColumnsAndExpressionsFoldAlike) {
    const RawTable table = make_table({int64_column("a", {3, NUL, 4, 5}), int64_column("b", {1, 1, NUL, 0}),
                                       cell_column<std::int16_t>("s", type_of(TypeInterpretation::INTEGER, TypeWidth::TWO_BYTES,
                                                                              TypeSignedness::SIGNED, true, true),
                                                                 {-32767, 7, 8, -2}),
                                       boolean_column("keep", {1, 1, 255, 254})});
    EXPECT_EQ(summary(table, "sum(value(\"a\"))"), Value::integer(12));
    EXPECT_EQ(summary(table, "sum(value(\"a\") + 0)"), Value::integer(12));
    // A name differing in case takes the general path, with the same result.
    EXPECT_EQ(summary(table, "sum(value(\"A\"))"), Value::integer(12));
    EXPECT_EQ(summary(table, "sum(value(\"s\"))"), Value::integer(13));
    // A null filter skips the row; an error in the filter makes the summary unknown.
    EXPECT_EQ(summary(table, "filter(sum(value(\"a\")), value(\"b\") = 1)"), Value::integer(3));
    EXPECT_EQ(summary(table, "filter(sum(value(\"a\")), value(\"keep\"))"), Value::integer(ERR));
    EXPECT_EQ(summary(table, "filter(sum(value(\"a\")), value(\"b\") > 5)"), Value::integer(NUL));
    const std::uint32_t rows[] = {2, 3};
    const Table::WorkingSet some(2, rows);
    EXPECT_EQ(summary(table, "sum(value(\"a\"))", &some), Value::integer(9));
    const RawTable errors = make_table({int64_column("a", {1, ERR})});
    EXPECT_EQ(summary(errors, "sum(value(\"a\"))"), Value::integer(ERR));
    EXPECT_EQ(summary(errors, "sum(value(\"a\") * 1)"), Value::integer(ERR));
}

TEST(EvaluateValue, LiteralsExpressionsAndTheirErrors) {
    auto env = quiet_env();
    EXPECT_EQ(evaluate_value(*env, RewriteHistory(), nullptr, nullptr, parse("\"abc\"")), Value::string("abc"));
    EXPECT_EQ(evaluate_value(*env, RewriteHistory(), nullptr, nullptr, parse("1 + 2 * 3")), Value::integer(7));
    EXPECT_EQ(evaluate_value(*env, RewriteHistory(), nullptr, nullptr, parse("\"a\" + \"b\" = \"ab\"")), Value::boolean(true));
    const RawTable table = amounts();
    EXPECT_EQ(evaluate_value(*env, RewriteHistory(), &table, nullptr, parse("value(\"a\") * 2")), Value::integer(6));
    EXPECT_EQ(message_of<TypeError>([&] { evaluate_value(*env, RewriteHistory(), nullptr, nullptr, parse("null")); }),
              "Type error in expression `null`: A literal null can't work here");
    EXPECT_EQ(message_of([&] { evaluate_value(*env, RewriteHistory(), nullptr, nullptr, parse("nosuch(1)")); }),
              "The 'nosuch' function is not known.");
}

// A side-table call of a test: grouped by its further arguments, summarising argument 0.
class TestDimCall : public AnnotatedSideTableCall {
public:
    using AnnotatedSideTableCall::AnnotatedSideTableCall;
    void emit_side_table_specification(AnnotationBaton &baton, const SideTableBehavior &, const SideTableBehavior &,
                                       bool, const RewriteMap &rewrites) override {
        auto [dependencies, summary] = prepare_side_table_argument(baton, rewrites);
        const std::vector<ColumnDefinition> grouping = argument_column_names(1);
        add_side_table_specification_step(baton, &grouping, summary, nullptr, WorkingSetBehavior::CURRENT,
                                          dependencies, std::monostate());
    }
};

TEST(SideTableCall, StepsShareSpecificationsAndSummaries) {
    Testing::ScopedCallFactory dim(*builtin_function_id("dimsum"), &make_annotated_call<TestDimCall>);
    const RawTable table = make_table({int64_column("a", {1, 2}), int64_column("g", {1, 1}), int64_column("h", {1, 1})});
    auto env = quiet_env();
    Job job(*env, &table);
    const char *texts[] = {"dimsum(value(\"a\"), \"g\")", "dimsum(value(\"a\"), \"g\", value(\"g\"))",
                           "dimsum(value(\"a\") * 2, \"g\")", "dimsum(value(\"a\"), \"h\")"};
    std::vector<TestDimCall *> calls;
    for (const char *text : texts) {
        const Vertex v = add_anonymous_expression(*job.baton, parse(text));
        calls.push_back(dynamic_cast<TestDimCall *>(job.baton->g.node(v)));
        ASSERT_NE(calls.back(), nullptr);
        EXPECT_EQ(message_of<AssertionFailureError>([&] { calls.back()->side_table_idx(); }).find("_side_table_idx") !=
                      std::string::npos,
                  true);
    }
    job.baton->g.type_check(*job.baton);
    for (TestDimCall *call : calls) call->emit_side_table_specification(*job.baton, {}, {}, false, {});
    const auto &specs = job.specs;
    ASSERT_EQ(specs.size(), 2u);
    // The same summary grouped by g (given twice in the second call) is one column E0.
    EXPECT_EQ(calls[0]->side_table_idx(), 0u);
    EXPECT_EQ(calls[1]->side_table_idx(), 0u);
    EXPECT_EQ(calls[0]->summary_idx_in_side_table(), 0u);
    EXPECT_EQ(calls[1]->summary_idx_in_side_table(), 0u);
    EXPECT_EQ(specs[0].grouping_columns->size(), 1u);
    EXPECT_EQ(calls[0]->column_idx_in_side_table(), 1u);
    // Another summary over the same grouping: the next column of the same table.
    EXPECT_EQ(calls[2]->side_table_idx(), 0u);
    EXPECT_EQ(calls[2]->summary_idx_in_side_table(), 1u);
    EXPECT_EQ(side_table_column_name(specs[0].columns[1]).text(), "E1");
    // Another grouping: a table of its own; its summary is named after all columns so far.
    EXPECT_EQ(calls[3]->side_table_idx(), 1u);
    EXPECT_EQ(side_table_column_name(specs[1].columns[0]).text(), "E2");
    EXPECT_EQ(std::get<ColumnDefinition>(specs[0].columns[0]).expression()->to_string(), "value(\"a\")");
}

TEST(SideTableCall, ReadsItsColumnAtTheCurrentRow) {
    Testing::ScopedCallFactory dim(*builtin_function_id("dimsum"), &make_annotated_call<TestDimCall>);
    const RawTable table = make_table({int64_column("a", {1, 2}), int64_column("g", {1, 1})});
    auto env = quiet_env();
    Job job(*env, &table);
    const auto &call = dynamic_cast<TestDimCall &>(*job.baton->g.node(add_anonymous_expression(*job.baton, parse("dimsum(value(\"a\"), \"g\")"))));
    job.baton->g.type_check(*job.baton);
    const_cast<TestDimCall &>(call).emit_side_table_specification(*job.baton, {}, {}, false, {});
    job.baton->g.finalize();
    InterpreterColumnContext context(*env, table, job.baton->g);
    context.side_tables.push_back(make_table({int64_column("g", {}), int64_column("E0", {})}));
    context.current_index = 0;
    EXPECT_TRUE(call.evaluate_impl(context).is_null());
    context.current_index = 1;
    EXPECT_EQ(message_of<InternalError>([&] { call.evaluate_impl(context); }), "[internal error] row index out of bounds");
    context.side_tables[0] = make_table({int64_column("g", {1, 1}), int64_column("E0", {3, ERR})});
    EXPECT_TRUE(call.evaluate_impl(context).is_unknown());
    context.current_index = 0;
    EXPECT_EQ(call.evaluate_impl(context), Value::integer(3));
    // evaluate_value refuses side tables.
    EXPECT_EQ(message_of([&] { evaluate_value(*env, RewriteHistory(), &table, nullptr, parse("dimsum(value(\"a\"), \"g\")")); }),
              "Cannot use side table functions here.");
}

} // namespace
} // namespace annotated_test

#include "expression_semantics/annotated/constant_evaluation.hpp"
#include "expression_semantics/utils/call_arguments.hpp"

namespace annotated_test {
namespace {

// Once an environment exists, the simplifier's constants are computed by the interpreter: also
// those that read a table, which the simplifier's own evaluator cannot.
TEST(ConstantEvaluator, TheInterpreterComputesTheSimplifiersConstants) {
    auto env = quiet_env();
    const RawTable table = make_table({int64_column("a", {3}), string_column("name", {"Cost"})});
    const ConstantValue six = evaluate_constant(*env, &env->simplifier, &table, parse("value(\"a\") * 2"));
    ASSERT_TRUE(six.is_normal());
    EXPECT_EQ(std::get<std::int64_t>(six.payload), 6);
    const ConstantValue text = evaluate_constant(*env, nullptr, &table, parse("value(\"name\") + \"s\""));
    EXPECT_EQ(text.text(), "Costs");
    EXPECT_TRUE(evaluate_constant(*env, nullptr, nullptr, parse("null")).is_null());
    EXPECT_TRUE(evaluate_constant(*env, nullptr, nullptr, parse("1 / 0")).is_unknown());
    EXPECT_THROW(evaluate_constant(*env, nullptr, nullptr, parse("value(\"a\")")), TypeError);
    // Column names written as constant expressions go through the same road.
    const auto evaluator = installed_constant_string_evaluator();
    ASSERT_NE(evaluator, nullptr);
    EXPECT_EQ(evaluator(*env, parse("\"Sa\" + \"les\"")), "Sales");
    // The conversion of values.
    EXPECT_EQ(std::get<DateValue>(to_constant_value(Value::date(12)).payload).raw(), 12);
    EXPECT_EQ(to_constant_value(Value::null_of(TypeInterpretation::STRING)).type_code, 128);
    EXPECT_TRUE(to_constant_value(Value::unknown_of(TypeInterpretation::FIXED100)).is_unknown());
}

} // namespace
} // namespace annotated_test

namespace annotated_test {
namespace {

// Each row reads its own row of the side table, on both paths.
TEST(SideTableCall, EachRowReadsItsRowOfTheSideTable) {
    Testing::ScopedCallFactory dim(*builtin_function_id("dimsum"), &make_annotated_call<TestDimCall>);
    const RawTable table = make_table({int64_column("a", {1, 2, 3}), int64_column("g", {1, 1, 2})});
    auto env = quiet_env();
    Job job(*env, &table);
    const Vertex v = add_anonymous_expression(*job.baton, parse("dimsum(value(\"a\"), \"g\") + value(\"a\")"));
    job.root = v;
    job.baton->g.type_check(*job.baton);
    const AnnotatedExpression &root = *job.baton->g.node(v);
    auto &call = dynamic_cast<TestDimCall &>(*root.argument(0));
    call.emit_side_table_specification(*job.baton, {}, {}, false, {});
    fold_and_prune(job.baton->g, *job.baton);
    job.baton->g.finalize();
    const std::vector<RawTable> side_tables = [] {
        std::vector<RawTable> t;
        t.push_back(make_table({int64_column("g", {1, 1, 2}), int64_column("E0", {3, 3, 3})}));
        return t;
    }();
    for (RowPath path : {RowPath::ROW_BY_ROW, RowPath::VECTORISED}) {
        std::vector<Value> out(3);
        RowRangeJob rows{*env, table, job.baton->g, root, nullptr, &side_tables, {}};
        evaluate_rows(
            rows,
            [&](BatchContext &, std::uint32_t first, std::uint32_t count, const BatchVector &values) {
                for (std::uint32_t i = 0; i < count; ++i) out[first + i] = load_value(values, i);
            },
            path);
        EXPECT_EQ(out, (std::vector<Value>{Value::integer(4), Value::integer(5), Value::integer(6)}));
    }
}

} // namespace
} // namespace annotated_test

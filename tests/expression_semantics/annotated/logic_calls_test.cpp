// and, or, if, switch, any, all, const, catch, coalesce_nth, notnull, now and error: values on
// both evaluation paths, folding that changes no result, short circuits, typing and messages.
#include "call_test_support.hpp"

#include "expression_semantics/annotated/logic_calls.hpp"

namespace annotated_test {
namespace {

constexpr std::uint8_t T = 1, FA = 0, BN = 255, BE = 254;

// Every pair of boolean states: a and b over true, false, null and unknown.
RawTable boolean_pairs() {
    std::vector<std::uint8_t> a, b;
    for (std::uint8_t x : {T, FA, BN, BE})
        for (std::uint8_t y : {T, FA, BN, BE}) {
            a.push_back(x);
            b.push_back(y);
        }
    return make_table({boolean_column("a", a), boolean_column("b", b)});
}

// and: false wins, then unknown, then true; all null is null. or mirrors it.
Value and_of(std::uint8_t x, std::uint8_t y) {
    if (x == FA || y == FA) return B(false);
    if (x == BE || y == BE) return BERR();
    if (x == T || y == T) return B(true);
    return BNULL();
}
Value or_of(std::uint8_t x, std::uint8_t y) {
    if (x == T || y == T) return B(true);
    if (x == BE || y == BE) return BERR();
    if (x == FA || y == FA) return B(false);
    return BNULL();
}

TEST(Connectives, CallsAndOperatorsGiveTheSameTables) {
    const RawTable table = boolean_pairs();
    std::vector<Value> expected_and, expected_or;
    for (std::uint8_t x : {T, FA, BN, BE})
        for (std::uint8_t y : {T, FA, BN, BE}) {
            expected_and.push_back(and_of(x, y));
            expected_or.push_back(or_of(x, y));
        }
    EXPECT_EQ(run_both(table, R"(and(value("a"), value("b")))").values, expected_and);
    EXPECT_EQ(run_both(table, R"(value("a") and value("b"))").values, expected_and);
    EXPECT_EQ(run_both(table, R"(or(value("a"), value("b")))").values, expected_or);
    EXPECT_EQ(run_both(table, R"(value("a") or value("b"))").values, expected_or);
    // Three arguments fold as two nested ones.
    EXPECT_EQ(run_both(table, R"(and(value("a"), value("b"), value("a")))").values,
              run_both(table, R"((value("a") and value("b")) and value("a"))").values);
    EXPECT_EQ(run_both(table, R"(or(value("b"), value("a"), value("b")))").values,
              run_both(table, R"((value("b") or value("a")) or value("b"))").values);
}

TEST(Connectives, LiteralCases) {
    const RawTable table = make_table({int64_column("i", {1})});
    EXPECT_EQ(value_of(table, "and(null, true)"), B(true));
    EXPECT_EQ(value_of(table, "and(null, null)"), BNULL());
    EXPECT_EQ(value_of(table, "or(_error_for(true), false)"), BERR());
    EXPECT_EQ(value_of(table, "or(_error_for(true), true)"), B(true));
    EXPECT_EQ(value_of(table, "and(_error_for(true), false)"), B(false));
    EXPECT_EQ(value_of(table, "and(false, _error_for(true))"), B(false));
    EXPECT_EQ(value_of(table, "and(_error_for(true), null)"), BERR());
    EXPECT_EQ(value_of(table, "or(false, false)"), B(false));
}

// A constant that cannot decide is dropped before the rows are read, and the call still gives
// what it would have given with it: or(null, false) is false, and(null, true) true.
TEST(Connectives, FoldingADroppedConstantChangesNoResult) {
    const RawTable table = make_table({boolean_column("a", {T, FA, BN, BE}), int64_column("i", {1, 2, 3, 4})});
    auto env = quiet_env();
    Job job(*env, &table);
    const auto &root = dynamic_cast<const AnnotatedConnectiveCall &>(job.prepare(R"(or(value("a"), 1 = 2))"));
    EXPECT_EQ(root.num_sub_expressions(), 1u);
    EXPECT_TRUE(root.dropped_constant());
    EXPECT_FALSE(root.type().is_nullable());
    const std::vector<Value> expected = {B(true), B(false), B(false), BERR()};
    EXPECT_EQ(ValueList(evaluate_all(*env, table, root, RowPath::ROW_BY_ROW)), expected);
    EXPECT_EQ(ValueList(evaluate_all(*env, table, root, RowPath::VECTORISED)), expected);
    // The same call without folding.
    EXPECT_EQ(run_both(table, R"(or(value("a"), value("i") > 100))").values, expected);
    EXPECT_EQ(run_both(table, R"(and(value("a"), 1 = 1))").values, (std::vector<Value>{B(true), B(false), B(true), BERR()}));
}

TEST(Connectives, ADecidingConstantFixesTheCallOnlyWhenNothingCanBeUnknown) {
    const ColumnType plain = type_of(TypeInterpretation::BOOLEAN, TypeWidth::ONE_BYTE, TypeSignedness::UNSIGNED, true, false);
    const RawTable table = make_table({cell_column<std::uint8_t>("p", plain, {T, FA, BN}), boolean_column("a", {T, FA, BE})});
    auto env = quiet_env();
    {
        Job job(*env, &table);
        const AnnotatedExpression &root = job.prepare(R"(or(value("p"), 1 = 1))");
        ASSERT_TRUE(root.has_preevaluated_value());
        EXPECT_EQ(root.preevaluated_value(), B(true));
    }
    {
        Job job(*env, &table);
        const AnnotatedExpression &root = job.prepare(R"(or(value("a"), 1 = 1))");
        EXPECT_FALSE(root.has_preevaluated_value());
        // True wins over unknown row by row.
        EXPECT_EQ(ValueList(evaluate_all(*env, table, root, RowPath::VECTORISED)), (std::vector<Value>{B(true), B(true), B(true)}));
    }
    {
        Job job(*env, &table);
        const AnnotatedExpression &root = job.prepare(R"(and(value("p"), 1 = 2))");
        ASSERT_TRUE(root.has_preevaluated_value());
        EXPECT_EQ(root.preevaluated_value(), B(false));
    }
}

// Three filter conditions on one summary are joined by an and() call.
TEST(Connectives, JoinThreeFilterConditions) {
    const RawTable table = make_table({boolean_column("a", {T, T, T, FA}), boolean_column("b", {FA, T, T, T}),
                                       boolean_column("c", {T, FA, T, T}), int64_column("i", {10, 11, 12, 13})});
    auto env = quiet_env();
    Job job(*env, &table);
    const AnnotatedExpression &root = job.prepare(R"(filter(any(value("i")), value("a") and value("b") and value("c")))");
    ASSERT_NE(root.extra_argument(), nullptr);
    EXPECT_NE(dynamic_cast<const AnnotatedAndCall *>(root.extra_argument()), nullptr);
    EXPECT_EQ(root.extra_argument()->num_sub_expressions(), 3u);
    EXPECT_EQ(value_of(table, R"(filter(any(value("i")), value("a") and value("b") and value("c")))"), I(12));
}

// A later argument runs only on the rows the earlier ones leave open; the log shows it.
TEST(Connectives, LaterArgumentsRunOnlyWhereUndecided) {
    const RawTable table = make_table({boolean_column("t", {T, FA, BN, T, BE}), int64_column("i", {1, 2, 3, 4, 5})});
    const std::string loud = R"(coalesce_nth(-1, value("i")) = 1)";
    const Evaluated o = run_both(table, "or(value(\"t\"), " + loud + ")");
    EXPECT_EQ(o.log.size(), 3u);
    EXPECT_EQ(o.values, (std::vector<Value>{B(true), BERR(), BERR(), B(true), BERR()}));
    const Evaluated a = run_both(table, "and(value(\"t\"), " + loud + ")");
    EXPECT_EQ(a.log.size(), 4u);
    EXPECT_EQ(a.values, (std::vector<Value>{BERR(), B(false), BERR(), BERR(), BERR()}));
}

// ---- if ----

RawTable conditions() {
    return make_table({boolean_column("c", {T, FA, BN, BE}), int64_column("i", {1, 2, NUL, 4}),
                       double_column("d", {0.5, 1.5, 2.5, 3.5}), string_column("s", {"x", "y", "", "z"})});
}

TEST(If, TypesAndConvertsToTheCommonType) {
    const RawTable table = conditions();
    auto env = quiet_env();
    Job job(*env, &table);
    // 2.500 is a double literal: the legs meet in double.
    const AnnotatedExpression &root = job.prepare(R"(if(value("c"), 1, 2.500))");
    EXPECT_TRUE(root.type().is_double());
    EXPECT_EQ(run_both(table, R"(if(value("c"), 1, 2.500))").values,
              (std::vector<Value>{D(1.0), D(2.5), D(2.5), Value::unknown_of(TypeInterpretation::DOUBLE)}));
    // 2.5 is a fixed100 literal: the integer leg becomes 1.00.
    Job fixed(*env, &table);
    EXPECT_TRUE(fixed.prepare(R"(if(value("c"), 1, 2.5))").type().is_fixed100());
    EXPECT_EQ(run_both(table, R"(if(value("c"), 1, 2.5))").values,
              (std::vector<Value>{F(100), F(250), F(250), Value::unknown_of(TypeInterpretation::FIXED100)}));
    // A null condition takes the else leg.
    EXPECT_EQ(run_both(table, R"(if(value("c"), value("i"), 7))").values, (std::vector<Value>{I(1), I(7), I(7), Value::unknown_of(TypeInterpretation::INTEGER)}));
}

TEST(If, NullLegs) {
    const RawTable table = conditions();
    auto env = quiet_env();
    Job job(*env, &table);
    const AnnotatedExpression &root = job.prepare(R"(if(value("c"), null, value("d")))");
    EXPECT_TRUE(root.type().is_double());
    EXPECT_TRUE(root.type().is_nullable());
    EXPECT_EQ(root.num_sub_expressions(), 2u);
    EXPECT_EQ(ValueList(evaluate_all(*env, table, root, RowPath::VECTORISED)),
              (std::vector<Value>{Value::null_of(TypeInterpretation::DOUBLE), D(1.5), D(2.5), Value::unknown_of(TypeInterpretation::DOUBLE)}));
    EXPECT_EQ(root.reconstruct_expression(root.origin(), {parse("value(\"c\")"), parse("value(\"d\")")}, std::nullopt).to_string(),
              R"(if(value("c"), null, value("d")))");
}

TEST(If, AnErrorLegLogsItsTextAndGivesUnknown) {
    const RawTable table = conditions();
    const Evaluated e = run_both(table, R"(if(value("c"), error("x"), value("i")))");
    EXPECT_EQ(e.values, (std::vector<Value>{Value::unknown_of(TypeInterpretation::INTEGER), I(2), Value::null_of(TypeInterpretation::INTEGER),
                                            Value::unknown_of(TypeInterpretation::INTEGER)}));
    // Row 0 only: the unknown condition of row 3 selects no leg.
    ASSERT_EQ(e.log.size(), 1u);
    EXPECT_NE(e.log[0].find("x"), std::string::npos);
    // Under catch() nothing is logged.
    const Evaluated quiet = run_both(table, R"(catch(if(value("c"), error("x"), value("i")), 0))");
    EXPECT_TRUE(quiet.log.empty());
    EXPECT_EQ(quiet.values, (std::vector<Value>{I(0), I(2), Value::null_of(TypeInterpretation::INTEGER), I(0)}));
}

TEST(If, WiringAndTypingMessages) {
    const RawTable table = conditions();
    EXPECT_NE(type_error_of(table, R"(if(value("c"), error("a"), error("b")))").find("Cannot have both legs of an if() statement be an error()"),
              std::string::npos);
    EXPECT_NE(type_error_of(table, R"(if(value("c"), error("a"), null))").find("One of the legs of an if() statement must not be error() or not be null."),
              std::string::npos);
    EXPECT_NE(type_error_of(table, R"(if(value("c"), null, null))").find("Cannot have both legs of an if() statement be a literal null"),
              std::string::npos);
    // The call check refuses the condition before the graph is typed.
    EXPECT_NE(type_error_of(table, R"(if(value("i"), 1, 2))").find("expected boolean"), std::string::npos);
}

TEST(If, NotNullPatternIsNotNullable) {
    const ColumnType plain = type_of(TypeInterpretation::INTEGER, TypeWidth::EIGHT_BYTES, TypeSignedness::SIGNED);
    const RawTable table = make_table({int64_column("x", {1, NUL}), cell_column<std::int64_t>("z", plain, {0, 0})});
    for (const char *text : {R"(if(notnull(value("x")), value("x"), value("z")))", R"(if(not notnull(value("x")), value("z"), value("x")))"}) {
        auto env = quiet_env();
        Job job(*env, &table);
        EXPECT_FALSE(job.prepare(text).type().is_nullable()) << text;
    }
    auto env = quiet_env();
    Job job(*env, &table);
    EXPECT_TRUE(job.prepare(R"(if(notnull(value("x")), value("z"), value("x")))").type().is_nullable());
}

// ---- switch ----

TEST(Switch, ComparesAsEqualsDoes) {
    const RawTable table = make_table({int64_column("x", {1, 2, 3, NUL, ERR}), fixed100_column("f", {200, 100, 250, NUL, 300})});
    EXPECT_EQ(run_both(table, R"(switch(value("x"), 1, "a", 2, "b", "z"))").values,
              (std::vector<Value>{S("a"), S("b"), S("z"), S("z"), Value::unknown_of(TypeInterpretation::STRING)}));
    // A fixed100 2.00 is the integer 2.
    EXPECT_EQ(run_both(table, R"(switch(value("f"), 1, "one", 2, "two", "other"))").values,
              (std::vector<Value>{S("two"), S("one"), S("other"), S("other"), S("other")}));
    // A null subject matches a null candidate, and only that.
    EXPECT_EQ(run_both(table, R"(switch(value("x"), 0, "zero", _null_for(1), "none", "other"))").values,
              (std::vector<Value>{S("other"), S("other"), S("other"), S("none"), Value::unknown_of(TypeInterpretation::STRING)}));
}

TEST(Switch, Typing) {
    const RawTable table = make_table({int64_column("x", {1, 2, 3}), int64_column("e", {5, ERR, 7})});
    auto env = quiet_env();
    Job job(*env, &table);
    EXPECT_TRUE(job.prepare(R"(switch(value("x"), 1, 10, 2, 20, 2.500))").type().is_double());
    EXPECT_EQ(run_both(table, R"(switch(value("x"), 1, 10, 2, 20, 2.500))").values, (std::vector<Value>{D(10), D(20), D(2.5)}));
    EXPECT_NE(type_error_of(table, R"(switch(value("x"), 1, 10, 2, 20, "z"))").find("Candidate types are not convertible"),
              std::string::npos);
    EXPECT_NE(type_error_of(table, R"(switch(value("x"), "a", 10, 20))").find("Argument type is not comparable to that of the first argument"),
              std::string::npos);
    // Every argument is evaluated first: an unknown result that is not selected still makes the
    // call unknown on its row.
    EXPECT_EQ(run_both(table, R"(switch(value("x"), 1, 100, 2, value("e"), 0))").values,
              (std::vector<Value>{I(100), Value::unknown_of(TypeInterpretation::INTEGER), I(0)}));
}

// ---- any, all, const over groups ----

TEST(RowPickingSummaries, PerGroup) {
    // Groups: rows {3, 0}, {1, 4}, {2}, {} (positions 0-1, 2-3, 4, none).
    const RawTable table = make_table({boolean_column("c", {T, BN, BN, FA, T}), int64_column("i", {10, 11, 12, 13, 14}),
                                       boolean_column("k", {FA, T, T, T, BE})});
    const std::uint32_t order[] = {3, 0, 1, 4, 2};
    const Table::WorkingSet rows(5, order);
    const std::vector<std::uint32_t> breaks = {0, 2, 4, 5, 5};
    auto groups = [&](const std::string &text) {
        auto env = quiet_env();
        Job job(*env, &table);
        return per_group(*env, table, job.prepare(text), rows, breaks);
    };
    EXPECT_EQ(groups(R"(all(value("c")))"), (std::vector<Value>{B(false), B(true), BNULL(), BNULL()}));
    EXPECT_EQ(groups(R"(any(value("i")))"), (std::vector<Value>{I(13), I(11), I(12), Value::null_of(TypeInterpretation::INTEGER)}));
    // any() through its filter: the first row whose filter is true.
    EXPECT_EQ(groups(R"(filter(any(value("i")), value("k")))"),
              (std::vector<Value>{I(13), I(11), I(12), Value::null_of(TypeInterpretation::INTEGER)}));
    // all() through its filter: an unknown filter value makes it unknown.
    EXPECT_EQ(groups(R"(filter(all(value("c")), value("k")))"), (std::vector<Value>{B(false), BERR(), BNULL(), BNULL()}));
    // const(): the first row of the group itself.
    EXPECT_EQ(groups(R"(const(value("i")))"), (std::vector<Value>{I(13), I(11), I(12), Value::null_of(TypeInterpretation::INTEGER)}));
    auto env = quiet_env();
    Job job(*env, &table);
    const AnnotatedExpression &root = job.prepare(R"(any(value("i")))");
    EXPECT_TRUE(root.type().is_nullable());
    EXPECT_EQ(root.mode(), EvaluationMode::COLUMN);
}

TEST(RowPickingSummaries, AllOverTrueNullTrueAndUnknown) {
    EXPECT_EQ(value_of(make_table({boolean_column("c", {T, BN, T})}), R"(all(value("c")))"), B(true));
    EXPECT_EQ(value_of(make_table({boolean_column("c", {T, FA, BE})}), R"(all(value("c")))"), BERR());
    EXPECT_EQ(value_of(make_table({boolean_column("c", {BN, BN})}), R"(all(value("c")))"), BNULL());
}

// ---- catch ----

TEST(Catch, FallbackConvertedAndNothingLogged) {
    auto env = quiet_env();
    const std::string text = R"(catch(coalesce_nth(value("n"), value("f")), 2))";
    const RawTable with_n = make_table({fixed100_column("f", {150, NUL, 275}), int64_column("n", {1, 1, -1})});
    const Evaluated e = run_both(with_n, text);
    // Row 2: the negative count is unknown and would log; catch() logs nothing and gives 2.00.
    EXPECT_EQ(e.values, (std::vector<Value>{F(150), F(NUL), F(200)}));
    EXPECT_TRUE(e.log.empty());
    Job typed(*env, &with_n);
    EXPECT_TRUE(typed.prepare(text).type().is_fixed100());
    // Without catch() the message is there.
    EXPECT_EQ(run_both(with_n, R"(coalesce_nth(value("n"), value("f")))").log,
              (std::vector<std::string>{"t.calc:1:1: The nth argument to coalesce_nth() must be a positive integer"}));
}

// A summary under the expression of a catch() is computed before the rows; what it reports is
// dropped all the same.
TEST(Catch, SilencesSummariesComputedBeforeTheRows) {
    const RawTable table = make_table({int64_column("y", {1, 2})});
    const Evaluated e = run_both(table, R"(catch(value("y") + coalesce_nth(-1, any(value("y"))), 0))");
    EXPECT_EQ(e.values, (std::vector<Value>{I(0), I(0)}));
    EXPECT_TRUE(e.log.empty());
    EXPECT_EQ(run_both(table, R"(value("y") + coalesce_nth(-1, any(value("y"))))").log.size(), 1u);
}

TEST(Catch, NullFallbackIsNotWired) {
    const RawTable table = make_table({int64_column("n", {1, -1}), int64_column("i", {5, 6})});
    for (const char *text : {R"(catch(coalesce_nth(value("n"), value("i")), null))",
                             R"(catch(coalesce_nth(value("n"), value("i")), _null_for(value("i"))))"}) {
        auto env = quiet_env();
        Job job(*env, &table);
        const auto &root = dynamic_cast<const AnnotatedCatchCall &>(job.prepare(text));
        EXPECT_TRUE(root.fallback_is_null());
        EXPECT_EQ(root.num_sub_expressions(), 1u);
        EXPECT_EQ(root.reconstruct_expression(root.origin(), {parse("value(\"x\")")}, std::nullopt).to_string(),
                  R"(catch(value("x"), null))");
        EXPECT_EQ(run_both(table, text).values, (std::vector<Value>{I(5), Value::null_of(TypeInterpretation::INTEGER)}));
    }
}

TEST(Catch, AnExpressionThatCannotBeUnknownKeepsItsTyping) {
    const ColumnType plain = type_of(TypeInterpretation::INTEGER, TypeWidth::EIGHT_BYTES, TypeSignedness::SIGNED);
    const RawTable table = make_table({cell_column<std::int64_t>("p", plain, {3, 4})});
    auto env = quiet_env();
    Job job(*env, &table);
    const AnnotatedExpression &root = job.prepare(R"(catch(value("p"), 2.5))");
    EXPECT_TRUE(root.type().is_integer());
    EXPECT_EQ(root.mode(), EvaluationMode::ROW);
}

// ---- coalesce_nth ----

TEST(CoalesceNth, CountsNonNullValues) {
    const RawTable table = make_table({int64_column("a", {1, NUL, ERR, 4}), int64_column("b", {10, 20, 30, NUL}),
                                       int64_column("n", {2, 2, NUL, ERR})});
    EXPECT_EQ(run_both(table, R"(coalesce_nth(2, null, value("a"), null, value("b")))").values,
              (std::vector<Value>{I(10), Value::null_of(TypeInterpretation::INTEGER), I(30), Value::null_of(TypeInterpretation::INTEGER)}));
    // Unknown counts as a value.
    EXPECT_EQ(run_both(table, R"(coalesce_nth(1, value("a"), value("b")))").values,
              (std::vector<Value>{I(1), I(20), Value::unknown_of(TypeInterpretation::INTEGER), I(4)}));
    EXPECT_EQ(run_both(table, R"(coalesce_nth(3, value("a"), value("b")))").values,
              std::vector<Value>(4, Value::null_of(TypeInterpretation::INTEGER)));
    EXPECT_EQ(run_both(table, R"(coalesce_nth(0, value("a")))").values, std::vector<Value>(4, Value::null_of(TypeInterpretation::INTEGER)));
    // A null or unknown n is no count: unknown with the message, not a failure.
    const Evaluated e = run_both(table, R"(coalesce_nth(value("n"), value("a"), value("b")))");
    EXPECT_EQ(e.values, (std::vector<Value>{I(10), Value::null_of(TypeInterpretation::INTEGER), Value::unknown_of(TypeInterpretation::INTEGER),
                                            Value::unknown_of(TypeInterpretation::INTEGER)}));
    EXPECT_EQ(e.log.size(), 2u);
    EXPECT_NE(type_error_of(table, "coalesce_nth(1)"), "");
    EXPECT_NE(type_error_of(table, R"(coalesce_nth(1.5, value("a")))"), "");
}

TEST(CoalesceNth, ConvertsToTheCommonType) {
    const RawTable table = make_table({int64_column("a", {NUL, 3}), double_column("d", {1.5, 2.5})});
    EXPECT_EQ(run_both(table, R"(coalesce_nth(1, value("a"), value("d")))").values, (std::vector<Value>{D(1.5), D(3.0)}));
}

// ---- notnull, now, error ----

TEST(Notnull, ValuesWarningsAndFolding) {
    const ColumnType plain = type_of(TypeInterpretation::INTEGER, TypeWidth::EIGHT_BYTES, TypeSignedness::SIGNED);
    const ColumnType unknowable = plain.with_unknowns();
    const RawTable table = make_table({int64_column("x", {1, NUL, ERR}), cell_column<std::int64_t>("p", plain, {1, 2, 3}),
                                       cell_column<std::int64_t>("u", unknowable, {1, ERR, 3})});
    EXPECT_EQ(run_both(table, R"(notnull(value("x")))").values, (std::vector<Value>{B(true), B(false), BERR()}));
    {
        auto env = quiet_env();
        Job job(*env, &table);
        const AnnotatedExpression &root = job.prepare(R"(notnull(value("p")))");
        ASSERT_TRUE(root.has_preevaluated_value());
        EXPECT_EQ(root.preevaluated_value(), B(true));
        EXPECT_FALSE(root.type().is_nullable());
    }
    // A value that may be unknown is not always there.
    EXPECT_EQ(run_both(table, R"(notnull(value("u")))").values, (std::vector<Value>{B(true), BERR(), B(true)}));
    auto warnings = [&](const std::string &text) {
        auto env = quiet_env();
        Job job(*env, &table);
        const Value v = evaluate_all(*env, table, job.prepare(text), RowPath::VECTORISED).at(0);
        std::vector<std::string> out;
        for (const LogEntry &e : env->logger.entries())
            if (e.level == LogLevel::WARNING) out.push_back(e.message);
        return std::make_pair(v, out);
    };
    EXPECT_EQ(warnings(R"(notnull("abc"))"),
              std::make_pair(B(true), std::vector<std::string>{"t.calc:1:1: notnull() of a non-empty literal string is always true"}));
    EXPECT_EQ(warnings(R"(notnull(""))"), std::make_pair(B(false), std::vector<std::string>{}));
    EXPECT_EQ(warnings("notnull(5)"), std::make_pair(B(true), std::vector<std::string>{"t.calc:1:1: notnull() of a literal is always true"}));
}

TEST(Now, TheRequestTimeOnEveryRow) {
    const RawTable table = make_table({int64_column("i", {1, 2, 3})});
    auto env = quiet_env();
    Job job(*env, &table);
    const AnnotatedExpression &root = job.prepare("now()");
    EXPECT_FALSE(root.has_preevaluated_value());
    EXPECT_TRUE(root.type().is_datetime());
    for (RowPath path : {RowPath::ROW_BY_ROW, RowPath::VECTORISED})
        EXPECT_EQ(ValueList(evaluate_all(*env, table, root, path)), std::vector<Value>(3, Value::datetime(env->now.raw())));
}

TEST(Error, ItsValueIsItsArgument) {
    const RawTable table = make_table({string_column("s", {"a", ""})});
    EXPECT_EQ(run_both(table, R"(error(value("s")))").values, (std::vector<Value>{S("a"), S("")}));
}

} // namespace
} // namespace annotated_test

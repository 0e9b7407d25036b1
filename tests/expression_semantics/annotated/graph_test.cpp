// The annotated expression graph: node making and the registry, sharing, filters and their
// conditions, the rewrites add_expression resolves, the checks of type_check, folding and pruning,
// rebuilding expressions.
#include "annotated_test_support.hpp"

#include "expression_semantics/annotated/core_calls.hpp"

namespace annotated_test {
namespace {

RawTable sales_table() {
    return make_table({int64_column("Sales", {1, 2, 3}), int64_column("Cost", {4, 5, 6}),
                       boolean_column("Flag", {1, 0, 1})});
}

std::size_t count_nodes(const AnnotatedExpressionGraph &graph, const std::string &text) {
    std::size_t n = 0;
    for (const auto &node : graph.nodes)
        if (node && node->expression().to_string() == text) ++n;
    return n;
}

TEST(Graph, EqualSubExpressionsShareOneNode) {
    const RawTable table = sales_table();
    auto env = quiet_env();
    Job job(*env, &table);
    const AnnotatedExpression &root = job.prepare("value(\"Sales\") + value(\"Sales\")", false);
    EXPECT_EQ(count_nodes(job.baton->g, "value(\"Sales\")"), 1u);
    ASSERT_EQ(root.num_sub_expressions(), 2u);
    EXPECT_EQ(root.argument(0), root.argument(1));
    EXPECT_EQ(job.baton->g.in_edges(root.argument(0)->vertex()).size(), 2u);
    // Literals are never shared.
    Job literals(*env, &table);
    literals.prepare("1 + 1", false);
    EXPECT_EQ(count_nodes(literals.baton->g, "1"), 2u);
}

// A row-level sub-expression does not depend on the filters, so it is shared across them; a
// summary does, so it is not.
TEST(Graph, FilterDependentSubExpressionsAreNotSharedAcrossFilters) {
    Testing::ScopedCallFactory sum(*builtin_function_id("sum"), &make_annotated_call<TestSumCall>);
    const RawTable table = sales_table();
    auto env = quiet_env();
    Job job(*env, &table);
    job.prepare("filter(sum(value(\"Sales\")), value(\"Cost\") > 4) + sum(value(\"Sales\"))", false);
    EXPECT_EQ(count_nodes(job.baton->g, "sum(value(\"Sales\"))"), 2u);
    EXPECT_EQ(count_nodes(job.baton->g, "value(\"Sales\")"), 1u);
    const auto dependent = filter_dependent_expressions(parse("sum(value(\"a\")) + value(\"b\")"), LetBindings());
    EXPECT_TRUE(dependent.count(parse("sum(value(\"a\"))")));
    EXPECT_TRUE(dependent.count(parse("sum(value(\"a\")) + value(\"b\")")));
    EXPECT_FALSE(dependent.count(parse("value(\"b\")")));
    EXPECT_TRUE(filter_dependent_expressions(parse("value(\"a\") + 1"), LetBindings()).empty());
    // Through let bindings.
    const auto through = filter_dependent_expressions(
        parse("_let(\"s\", sum(value(\"a\")), _letref(\"s\") + 1)"), LetBindings());
    EXPECT_TRUE(through.count(parse("_letref(\"s\") + 1")));
    EXPECT_FALSE(through.count(parse("_let(\"s\", sum(value(\"a\")), _letref(\"s\") + 1)")));
}

TEST(Graph, RepeatedFilterConditionsAreDropped) {
    const std::pair<const char *, const char *> cases[] = {
        {"filter(filter(value(\"x\"), value(\"a\") and value(\"b\")), value(\"a\"))",
         "filter(filter(value(\"x\"), value(\"b\")), value(\"a\"))"},
        {"filter(filter(value(\"x\"), value(\"a\")), value(\"a\"))", "filter(value(\"x\"), value(\"a\"))"},
        {"filter(value(\"x\"), value(\"a\") and value(\"b\") and value(\"c\"))",
         "filter(value(\"x\"), and(value(\"a\"), value(\"b\"), value(\"c\")))"},
        // Conjuncts are compared by text.
        {"filter(filter(value(\"x\"), 1 = value(\"a\")), value(\"a\") = 1)",
         "filter(filter(value(\"x\"), 1 = value(\"a\")), value(\"a\") = 1)"},
        {"value(\"x\") + 1", "value(\"x\") + 1"},
    };
    for (const auto &[in, out] : cases)
        EXPECT_EQ(remove_repeated_filter_conditions(parse(in), FilterState()).to_string(), parse(out).to_string()) << in;
}

TEST(Graph, FilterPredicatesMustBeBoolean) {
    const RawTable table = sales_table();
    auto env = quiet_env();
    Job job(*env, &table);
    EXPECT_EQ(message_of<TypeError>([&] { job.prepare("filter(value(\"Sales\"), 1 + 2)"); }),
              "Type error: Expression is used as a predicate but is of type integer instead of boolean. in subexpression "
              "`1 + 2` under expression `value(\"Sales\")`");
}

// Nested filters: the inner condition is itself filtered by the outer one, and the predicate is
// the and-operation of both in order of adding.
TEST(Graph, NestedFiltersGiveOnePredicate) {
    Testing::ScopedCallFactory sum(*builtin_function_id("sum"), &make_annotated_call<TestSumCall>);
    const RawTable table = sales_table();
    auto env = quiet_env();
    Job job(*env, &table);
    const AnnotatedExpression &root =
        job.prepare("filter(filter(sum(value(\"Sales\")), value(\"Cost\") > 4), value(\"Flag\"))", false);
    ASSERT_NE(root.extra_argument(), nullptr);
    EXPECT_EQ(root.extra_argument()->expression().to_string(),
              parse("value(\"Flag\") and filter(value(\"Cost\") > 4, value(\"Flag\"))").to_string());
}

TEST(Graph, FilterFoldedToTrueIsDropped) {
    Testing::ScopedCallFactory sum(*builtin_function_id("sum"), &make_annotated_call<TestSumCall>);
    const RawTable table = sales_table();
    auto env = quiet_env();
    Job job(*env, &table);
    const AnnotatedExpression &kept = job.prepare("filter(sum(value(\"Sales\")), 1 = 2)");
    ASSERT_NE(kept.extra_argument(), nullptr);
    EXPECT_FALSE(kept.extra_argument()->preevaluated_value().boolean_value());

    Job dropped(*env, &table);
    const AnnotatedExpression &root = dropped.prepare("filter(sum(value(\"Sales\")), 1 = 1)");
    EXPECT_EQ(root.extra_argument(), nullptr);
    EXPECT_EQ(count_nodes(dropped.baton->g, "1 = 1"), 0u);
    InterpreterColumnContext context(*env, table, dropped.baton->g);
    context.first_position = 0;
    context.position_count = 3;
    EXPECT_EQ(root.evaluate(context), Value::integer(6));
}

TEST(Graph, NodeMakingAndTheRegistry) {
    const RawTable table = sales_table();
    auto env = quiet_env();
    {
        Job job(*env, &table);
        EXPECT_EQ(message_of<InternalError>([&] { job.prepare("coalesce(value(\"Sales\"), 1)"); }),
                  "[internal error] No wrapper for function coalesce");
    }
    {
        Job job(*env, &table);
        EXPECT_EQ(message_of([&] { job.prepare("_nothing(1)"); }), "Unknown function \"_nothing\"");
    }
    {
        Job job(*env, &table);
        EXPECT_EQ(message_of([&] { job.prepare("sales_of(1)"); }), "The 'sales_of' function is not known.");
    }
    {
        // ucount is made by the class of dimcount and records its number.
        Testing::ScopedCallFactory dimcount(*builtin_function_id("dimcount"), &make_annotated_call<TestPassCall>);
        Job job(*env, &table);
        const auto &node = dynamic_cast<const AnnotatedFunctionCall &>(job.prepare("ucount(value(\"Sales\"))", false));
        EXPECT_EQ(node.function_id(), 74);
        EXPECT_EQ(node.function_name(), "ucount");
    }
    // Only the functions that are not rewritten away may have a class.
    const AnnotatedCallFactories &factories = annotated_call_factories();
    for (std::int32_t id = 0; id < builtin_function_count; ++id) {
        if (factories[static_cast<std::size_t>(id)]) {
            EXPECT_TRUE(builtin_function_has_factory(id)) << id;
        }
    }
    EXPECT_TRUE(factories[static_cast<std::size_t>(*builtin_function_id("value"))]);
    EXPECT_TRUE(factories[static_cast<std::size_t>(*builtin_function_id("_error_for"))]);
}

TEST(Graph, ValueFindsColumnsIgnoringCaseAndSuggestsCloseNames) {
    const RawTable table = sales_table();
    auto env = quiet_env();
    {
        Job job(*env, &table);
        const auto &node = dynamic_cast<const AnnotatedValueCall &>(job.prepare("value(\"sales\")"));
        EXPECT_EQ(node.column_index(), 0u);
        EXPECT_EQ(node.type(), table.column_type(0));
        EXPECT_EQ(node.typing()->referenced_columns, std::set<unsigned>{0});
    }
    {
        Job job(*env, &table);
        EXPECT_EQ(message_of<TypeError>([&] { job.prepare("value(\"Sale\")"); }),
                  "Type error in expression `value(\"Sale\")`: Unknown column \"Sale\". Did you mean \"Sales\"?");
    }
    {
        Job job(*env, &table);
        EXPECT_EQ(message_of<TypeError>([&] { job.prepare("value(\"Profit\")"); }),
                  "Type error in expression `value(\"Profit\")`: Unknown column \"Profit\".");
    }
    {
        Job job(*env, nullptr);
        EXPECT_NE(message_of<TypeError>([&] { job.prepare("value(\"Sales\")"); }).find("value() being called without a table."),
                  std::string::npos);
    }
    {
        // The typed table's name is named.
        Table::TableInfoForCalcCompiler info(table, Name("Orders"));
        std::vector<SideTableSpecification> specs;
        AnnotationBaton baton(*env, &info, specs);
        add_anonymous_expression(baton, parse("value(\"Sale\")"));
        EXPECT_NE(message_of<TypeError>([&] { baton.g.type_check(baton); })
                      .find("Unknown column \"Sale\" in input \"Orders\". Did you mean \"Sales\"?"),
                  std::string::npos);
    }
    EXPECT_EQ(suggest_closest_name("Sale", {"Sales", "Cost"}), "Sales");
    EXPECT_FALSE(suggest_closest_name("ab", {"ac"}));           // 1 is not below half of 2
    EXPECT_FALSE(suggest_closest_name("Sale", {"Sales", "Salt"})); // two at distance 1
}

TEST(Graph, RewritesResolvedWhileAdding) {
    const RawTable table = sales_table();
    auto env = quiet_env();
    auto error = [&](const std::string &text) {
        Job job(*env, &table);
        return message_of([&] { job.prepare(text); });
    };
    EXPECT_EQ(error("_namedfilter(_namedfilter(value(\"Sales\"), value(\"Flag\"), \"n\"), value(\"Flag\"), \"n\")"),
              "Duplicate filter name \"n\"");
    EXPECT_EQ(error("_unfilter(\"n\", value(\"Sales\")) + 1"), "");
    EXPECT_EQ(error("_namedfilter(value(\"Sales\"), value(\"Flag\"), value(\"Flag\"))"),
              "The third argument to _namedfilter() must be a literal string.");
    EXPECT_EQ(error("input(\"a\", input(\"a\", value(\"Sales\")))"), "");
    EXPECT_EQ(error("input(\"a\", input(\"b\", value(\"Sales\")))"), "Multiple inputs: \"a\" and \"b\"");
    EXPECT_EQ(error("input(\"a\" + \"b\", value(\"Sales\"))"), "The first argument to input() must be a literal string.");
    EXPECT_EQ(error("_let(\"x\", _letref(\"x\") + 1, _letref(\"x\"))"), "Reference \"x\" refers to itself.");
    EXPECT_EQ(error("_let(\"x\", value(\"Sales\"), _letref(\"x\") * _letref(\"x\"))"), "");
    EXPECT_EQ(error("_letref(\"y\")"), "Unknown binding \"y\"");
    {
        Table::TableInfoForCalcCompiler info(table, Name("b"));
        std::vector<SideTableSpecification> specs;
        AnnotationBaton baton(*env, &info, specs);
        EXPECT_EQ(message_of([&] { add_anonymous_expression(baton, parse("input(\"a\", value(\"Sales\"))")); }),
                  "Unknown input \"a\"");
    }
    // A let binding becomes the bound expression: one shared node.
    Job job(*env, &table);
    job.prepare("_let(\"x\", value(\"Sales\"), _letref(\"x\") * _letref(\"x\"))", false);
    EXPECT_EQ(count_nodes(job.baton->g, "value(\"Sales\")"), 1u);
}

RawTable parse_as_table() {
    RawColumn day = date_column("Day", {0});
    day.properties().set_format("DD.MM.YYYY");
    RawColumn flag = boolean_column("Flag", {1});
    flag.properties().set_format("Yes;No;Nothing;Broken");
    return make_table({int64_column("Amount", {1}), fixed100_column("Price", {1}), double_column("Ratio", {1.0}),
                       string_column("Name", {"x"}), day, date_column("Plain", {0}), std::move(flag)});
}

TEST(Graph, ParseAsBecomesTheParsingCallOfTheTarget) {
    const RawTable table = parse_as_table();
    const Table::TableInfoForCalcCompiler info(table);
    auto env = quiet_env();
    std::vector<SideTableSpecification> specs;
    AnnotationBaton baton(*env, &info, specs);
    auto rewrite = [&](const std::string &text) {
        return handle_parse_as(baton, *parse(text).as_function_call()).to_string();
    };
    EXPECT_EQ(rewrite("_parse_as(\"12\", \"Amount\")"), "parse_integer(\"12\")");
    EXPECT_EQ(rewrite("_parse_as(\"12\", \"price\")"), "parse_fixed100(\"12\")");
    EXPECT_EQ(rewrite("_parse_as(\"12\", \"Ratio\")"), "parse_float(\"12\")");
    EXPECT_EQ(rewrite("_parse_as(\"x\", \"Name\")"), "\"x\"");
    EXPECT_EQ(rewrite("_parse_as(\"1.2.2024\", \"Day\")"), "date(\"1.2.2024\", \"DD.MM.YYYY\")");
    EXPECT_EQ(rewrite("_parse_as(\"2024/01/02\", \"Plain\")"), "date(\"2024/01/02\")");
    EXPECT_EQ(rewrite("_parse_as(\"1-2-2024\", \"Day\", \"D-M-YYYY\")"), "date(\"1-2-2024\", \"D-M-YYYY\")");
    EXPECT_EQ(rewrite("_parse_as(\"Yes\", \"Flag\")"), "true");
    EXPECT_EQ(rewrite("_parse_as(\"no\", \"Flag\")"), "false");
    EXPECT_EQ(rewrite("_parse_as(\"Nothing\", \"Flag\")"), "_null_for(true)");
    // The format's unknown text is the unknown boolean (not a failure of the request).
    EXPECT_EQ(rewrite("_parse_as(\"Broken\", \"Flag\")"), "_error_for(true)");
    EXPECT_EQ(rewrite("_parse_as(\"maybe\", \"Flag\")"), "_error_for(true)");
    EXPECT_EQ(rewrite("_parse_as(\"x\", \"Unnamed\")"), "\"x\"");
    EXPECT_EQ(message_of([&] { rewrite("_parse_as(\"12\", \"Amount\", \"0.00\")"); }),
              "_parse_as() does not support format strings for number columns");
    EXPECT_EQ(message_of([&] { rewrite("_parse_as(12, \"Amount\")"); }),
              "_parse_as() takes a string as its first argument, but it's integer here.");
    // Added to a graph, the rewrite is typed like the call it makes.
    Job job(*env, &table);
    EXPECT_EQ(job.prepare("_parse_as(\"Yes\", \"Flag\")").preevaluated_value(), Value::boolean(true));
}

TEST(Graph, CombinedFiltersAndConjuncts) {
    FilterState state;
    state.add_filter(parse("value(\"a\")"));
    EXPECT_EQ(combined_filter(state).to_string(), "value(\"a\")");
    state.add_filter(parse("value(\"b\")"));
    EXPECT_EQ(combined_filter(state).to_string(), parse("value(\"a\") and value(\"b\")").to_string());
    state.add_filter(parse("value(\"c\")"));
    EXPECT_EQ(combined_filter(state).to_string(), "and(value(\"a\"), value(\"b\"), value(\"c\"))");
    for (const char *text : {"value(\"a\") and (value(\"b\") and value(\"c\"))", "and(value(\"a\"), and(value(\"b\"), value(\"c\")))"}) {
        std::vector<Expression> conjuncts;
        split_conjunction(parse(text), conjuncts);
        ASSERT_EQ(conjuncts.size(), 3u) << text;
        EXPECT_EQ(conjuncts[2].to_string(), "value(\"c\")");
    }
}

TEST(Graph, SharingKeysAndTheirHash) {
    FilterState a, b;
    a.add_filter(parse("value(\"f\")"));
    b.add_filter(parse("value( \"f\" )"));
    const PendingKey k1{parse("value(\"x\")"), a, 0, std::nullopt};
    const PendingKey k2{parse("value(\"x\")"), b, 0, std::nullopt};
    EXPECT_EQ(k1, k2);
    EXPECT_EQ(node_key_hash(k1), node_key_hash(k2));
    const PendingKey wrapped{parse("value(\"x\")"), a, 2, std::nullopt};
    const PendingKey input{parse("value(\"x\")"), a, 0, Name("in")};
    EXPECT_FALSE(k1 == wrapped);
    EXPECT_FALSE(k1 == input);
    EXPECT_NE(node_key_hash(k1), node_key_hash(wrapped));
    EXPECT_EQ(node_key_hash(input), node_key_hash(PendingKey{parse("value(\"x\")"), a, 0, Name("IN")}));
}

TEST(Graph, RebuildingBindsSharedNodes) {
    const RawTable table = sales_table();
    auto env = quiet_env();
    Job job(*env, &table);
    job.prepare("value(\"Sales\") * value(\"Sales\") + 1", false);
    std::uint64_t counter = 0;
    const auto [expression, bindings] = job.baton->g.rebuild_expression(job.root, LetBindings(), counter);
    EXPECT_EQ(expression.to_string(), parse("_letref(\"__b0\") * _letref(\"__b0\") + 1").to_string());
    ASSERT_EQ(bindings.size(), 1u);
    EXPECT_EQ(bindings.bindings()[0].second.to_string(), "value(\"Sales\")");
    EXPECT_EQ(counter, 1u);
}

TEST(Graph, TargetOfEdgeLabelAndWalks) {
    const RawTable table = sales_table();
    auto env = quiet_env();
    Job job(*env, &table);
    AnnotatedExpressionGraph &g = job.baton->g;
    const Vertex top = g.add_vertex(), left = g.add_vertex(), right = g.add_vertex(), shared = g.add_vertex();
    g.add_edge(top, left, 0);
    g.add_edge(top, right, 0);
    g.add_edge(left, shared, 0);
    g.add_edge(right, shared, 0);
    EXPECT_EQ(g.target_of_edge_label(top, 0), left);
    EXPECT_THROW(g.target_of_edge_label(top, 5), AssertionFailureError);
    std::vector<Vertex> seen;
    g.bfs_annotated({top}, [&](Vertex v) {
        seen.push_back(v);
        return Expressions::BfsHowToProceed::CONTINUE;
    });
    EXPECT_EQ(seen, (std::vector<Vertex>{top, left, right, shared}));
    g.compute_topological_order();
    const auto &order = g.topological_order;
    auto at = [&](Vertex v) { return std::find(order.begin(), order.end(), v) - order.begin(); };
    EXPECT_LT(at(shared), at(left));
    EXPECT_LT(at(left), at(top));
    EXPECT_LT(at(right), at(top));
}

TEST(Graph, SideTableColumnsAreNamedAfterTheColumnsSoFar) {
    auto env = quiet_env();
    std::vector<SideTableSpecification> specs(2);
    specs[0].columns.assign(3, ColumnDefinition());
    specs[1].columns.assign(2, ColumnDefinition());
    AnnotationBaton baton(*env, nullptr, specs);
    EXPECT_EQ(baton.next_side_table_column_name(), "E5");
}

} // namespace
} // namespace annotated_test

namespace annotated_test {
namespace {

TEST(GraphChecks, SummingASummaryIsWarnedOnce) {
    Testing::ScopedCallFactory sum(*builtin_function_id("sum"), &make_annotated_call<TestSumCall>);
    const RawTable table = sales_table();
    auto env = quiet_env();
    Job job(*env, &table);
    job.prepare("sum(sum(value(\"Sales\"))) + sum(value(\"Cost\"))", false);
    const auto log = sorted_log(env->logger);
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0], "t.calc:1:1: This expression is summing a summary. This gives unexpected results.");
}

TEST(GraphChecks, ConstantColumnNames) {
    const RawTable table = sales_table();
    auto env = quiet_env();
    Job job(*env, &table);
    const AnnotatedExpression &node = job.prepare("1");
    EXPECT_EQ(&job.baton->column_for_constant_name(Value::string("sales"), node), &table.column(0));
    auto message = [&](const Value &name, AnnotationBaton &baton) {
        return message_of<TypeError>([&] { baton.column_for_constant_name(name, node); });
    };
    EXPECT_NE(message(Value::integer(1), *job.baton).find("The column name must be a string"), std::string::npos);
    EXPECT_NE(message(Value::string("Profit"), *job.baton).find("Couldn't find column \"Profit\""), std::string::npos);
    std::vector<SideTableSpecification> specs;
    AnnotationBaton no_table(*env, nullptr, specs);
    EXPECT_NE(message(Value::string("Sales"), no_table)
                  .find("There is no table in this context, so the column \"Sales\" is not accessible"),
              std::string::npos);
    // A description without the column's data.
    Table::TableInfoForCalcCompiler described({Table::TableInfoForCalcCompiler::Column{
        Name("Sales"), table.column_type(0), Table::ColumnProperties(), nullptr}});
    AnnotationBaton without_data(*env, &described, specs);
    EXPECT_NE(message(Value::string("Sales"), without_data).find("The column \"Sales\" is not accessible here."),
              std::string::npos);
}

// The constraints a node states for the solver of output values: the forms of its function, its
// own interpretation once typed, the literal's interpretation.
TEST(GraphChecks, TypeConstraints) {
    Testing::ScopedCallFactory abs(*builtin_function_id("abs"), &make_annotated_call<TestPassCall>);
    const RawTable table = sales_table();
    auto env = quiet_env();
    Job job(*env, &table);
    const AnnotatedExpression &root = job.prepare("abs(value(\"Sales\") + 1)", false);
    std::vector<TypeConstraint> constraints;
    root.emit_type_constraints(constraints, [](Vertex v) { return static_cast<std::int64_t>(v); });
    ASSERT_EQ(constraints.size(), 2u);
    EXPECT_EQ(constraints[0].kind, TypeConstraint::Kind::ONE_OF);
    // abs: one form, double result, one number parameter.
    ASSERT_EQ(constraints[0].alternatives.size(), 2u);
    EXPECT_EQ(constraints[0].alternatives[0].interpretation, TypeInterpretation::DOUBLE);
    EXPECT_EQ(constraints[0].alternatives[1].alternatives.size(), 3u);
    EXPECT_EQ(constraints[0].alternatives[1].alternatives[2].interpretation, TypeInterpretation::DOUBLE);
    EXPECT_EQ(constraints[1].kind, TypeConstraint::Kind::IS);
    EXPECT_EQ(constraints[1].interpretation, TypeInterpretation::INTEGER);
    std::vector<TypeConstraint> literal;
    root.argument(0)->argument(1)->emit_type_constraints(literal, [](Vertex v) { return static_cast<std::int64_t>(v); });
    ASSERT_EQ(literal.size(), 1u);
    EXPECT_EQ(literal[0].interpretation, TypeInterpretation::INTEGER);
    const TypeConstraint number = number_type_pattern(7);
    ASSERT_EQ(number.alternatives.size(), 3u);
    EXPECT_EQ(number.alternatives[1].variable, 7);
    EXPECT_EQ(number.alternatives[1].interpretation, TypeInterpretation::FIXED100);
}

TEST(GraphChecks, ParseAsOfAPeriodColumn) {
    auto env = quiet_env();
    const auto months = env->calendar_manager->default_calendar().period_calendar(Table::Calendar::PeriodElement::YEAR_MONTH);
    const ColumnType period(ColumnType::period_column(4, TypeSignedness::SIGNED).code(), months);
    const RawTable table = make_table({cell_column<std::int32_t>("Month", period, {5})});
    const Table::TableInfoForCalcCompiler info(table);
    std::vector<SideTableSpecification> specs;
    AnnotationBaton baton(*env, &info, specs);
    EXPECT_EQ(handle_parse_as(baton, *parse("_parse_as(\"2024/05\", \"Month\")").as_function_call()).to_string(),
              parse("period(period_calendar(value(\"Month\")), \"2024/05\")").to_string());
    EXPECT_EQ(handle_parse_as(baton, *parse("_parse_as(\"05.2024\", \"Month\", \"MM.YYYY\")").as_function_call()).to_string(),
              parse("period(period_calendar(value(\"Month\")), \"05.2024\", \"MM.YYYY\")").to_string());
}

} // namespace
} // namespace annotated_test

#include "expression_semantics/utils/let_bindings.hpp"
#include "test_catalogue.hpp"

#include <gtest/gtest.h>

using namespace Vantrel;
using namespace Vantrel::Expressions;
using namespace Vantrel::ExpressionSemantics;
using namespace Vantrel::ExpressionSemantics::Testing;

namespace {

// "name=value; name=value" in list order.
std::string listed(const LetBindings &bindings) {
    std::string text;
    for (const auto &[name, value] : bindings.bindings()) {
        if (!text.empty()) text += "; ";
        text += name.text() + "=" + value.to_string();
    }
    return text;
}

// The error text of an operation, "" when it succeeds; origins are put in front.
template <typename F>
std::string error_of(F &&operation) {
    try {
        operation();
    } catch (const VantrelError &e) {
        return e.full_message();
    }
    return "";
}

} // namespace

TEST(LetBindings, BindTable) {
    struct Case {
        const char *what;
        std::vector<std::pair<const char *, const char *>> binds;
        const char *listed;
        const char *error;
    };
    const std::vector<Case> cases = {
        {"same value under another case keeps the first spelling", {{"a", "1"}, {"A", "1"}}, "a=1", ""},
        {"another value", {{"a", "1"}, {"a", "2"}}, "a=1", "t.calc:1:1: Inconsistent redeclaration of binding \"a\""},
        {"a provisional calc value is replaced in place",
         {{"w", "0"}, {"x", "calc(\"y\")"}, {"z", "9"}, {"x", "f(2)"}},
         "w=0; x=f(2); z=9",
         ""},
        {"a provisional reference is replaced in place", {{"y", "1"}, {"x", "_letref(\"y\")"}, {"x", "3"}}, "y=1; x=3", ""},
        {"comparing with a reference to an unbound name", {{"x", "_letref(\"y\")"}, {"x", "3"}}, "x=_letref(\"y\")",
         "t.calc:1:1: Unknown binding \"y\""},
        {"a reference to itself keeps the binding", {{"x", "f(1)"}, {"x", "calc(\"X\")"}, {"x", "_letref(\"x\")"}},
         "x=f(1)", ""},
        {"a value equivalent through a reference keeps the binding",
         {{"a", "1"}, {"b", "_letref(\"a\")"}, {"b", "1"}},
         "a=1; b=_letref(\"a\")",
         ""},
        {"equivalence looks into calls", {{"a", "2"}, {"b", "f(_letref(\"a\"), -x())"}, {"b", "f(2, -x())"}},
         "a=2; b=f(_letref(\"a\"), -x())", ""},
        {"operators must agree", {{"b", "g() + 1"}, {"b", "g() - 1"}}, "b=g() + 1",
         "t.calc:1:5: Inconsistent redeclaration of binding \"b\""},
        // Two references that lead to each other stand for no value; the new value replaces
        // the provisional one instead of the comparison following them without end.
        {"a cycle of references is no value", {{"x", "_letref(\"y\")"}, {"y", "_letref(\"x\")"}, {"x", "3"}},
         "x=3; y=_letref(\"x\")", ""},
        {"a reference to an unbound name", {{"b", "_letref(\"q\")"}, {"c", "1"}, {"c", "_letref(\"q\")"}},
         "b=_letref(\"q\"); c=1", "t.calc:1:1: Unknown binding \"q\""},
    };
    for (const Case &c : cases) {
        LetBindings bindings;
        std::string error;
        for (const auto &[name, value] : c.binds) {
            error = error_of([&] { bindings.bind(Name(name), parse(value)); });
            if (!error.empty()) break;
        }
        EXPECT_EQ(error, c.error) << c.what;
        EXPECT_EQ(listed(bindings), c.listed) << c.what;
    }
    ASSERT_EQ(LetBindings().size(), 0u);
}

TEST(LetBindings, BindingALetCallIsABrokenInvariant) {
    LetBindings bindings;
    try {
        bindings.bind(Name("a"), parse("_let(\"b\", 1, 2)"));
        FAIL();
    } catch (const AssertionFailureError &e) {
        EXPECT_EQ(std::string(e.what()),
                  "[internal error] Assertion failed: fc == nullptr || fc->function_name() != \"_let\"");
    }
    EXPECT_TRUE(bindings.empty());
}

TEST(LetBindings, GetFindRemoveBindAllOverride) {
    LetBindings bindings;
    bindings.bind(Name("a"), parse("1"));
    bindings.bind(Name("b"), parse("calc(\"c\")"));
    EXPECT_EQ(bindings.get(Origin(), Name("A")).to_string(), "1");
    EXPECT_EQ(bindings.find(Name("B"))->to_string(), "calc(\"c\")");
    EXPECT_EQ(bindings.find(Name("z")), nullptr);
    EXPECT_EQ(error_of([&] { bindings.get(Origin("s", 3, 4), Name("z")); }), "s:3:4: Unknown binding \"z\"");
    EXPECT_EQ(error_of([&] { bindings.remove(Origin("s", 3, 5), Name("z")); }), "s:3:5: Unknown binding \"z\"");

    LetBindings other;
    other.bind(Name("b"), parse("2"));
    other.bind(Name("c"), parse("3"));
    LetBindings merged = bindings;
    merged.bind_all(other); // b was provisional
    EXPECT_EQ(listed(merged), "a=1; b=2; c=3");

    LetBindings clash;
    clash.bind(Name("a"), parse("5"));
    clash.bind(Name("d"), parse("4"));
    LetBindings partly = merged;
    EXPECT_EQ(error_of([&] { partly.bind_all(clash); }), "t.calc:1:1: Inconsistent redeclaration of binding \"a\"");
    EXPECT_EQ(&merged.override_with(clash), &merged);
    EXPECT_EQ(listed(merged), "a=5; b=2; c=3; d=4"); // replaced in place, unchecked

    merged.remove(Origin(), Name("B"));
    EXPECT_EQ(listed(merged), "a=5; c=3; d=4");
    EXPECT_EQ(listed(bindings), "a=1; b=calc(\"c\")"); // copies are independent
}

TEST(LetBindings, MakeSanelyOrdered) {
    LetBindings bindings;
    bindings.bind(Name("a"), parse("f(_letref(\"b\")) + 1"));
    bindings.bind(Name("b"), parse("2"));
    bindings.bind(Name("c"), parse("g(_letref(\"B\"), h())"));
    bindings.make_sanely_ordered();
    EXPECT_EQ(listed(bindings), "b=2; c=g(_letref(\"B\"), h()); a=f(_letref(\"b\")) + 1");

    LetBindings chain;
    chain.bind(Name("z"), parse("_letref(\"y\")"));
    chain.bind(Name("y"), parse("_letref(\"x\")"));
    chain.bind(Name("x"), parse("1"));
    chain.make_sanely_ordered();
    EXPECT_EQ(listed(chain), "x=1; y=_letref(\"x\"); z=_letref(\"y\")");

    LetBindings empty;
    EXPECT_NO_THROW(empty.make_sanely_ordered());

    LetBindings self;
    self.bind(Name("u"), parse("1"));
    self.bind(Name("a"), parse("f(_letref(\"a\"))"));
    try {
        self.make_sanely_ordered();
        FAIL();
    } catch (const AssertionFailureError &e) {
        EXPECT_EQ(std::string(e.what()), "[internal error] Assertion failed: reordered_bindings.size() > before");
    }
    EXPECT_EQ(listed(self), "u=1; a=f(_letref(\"a\"))");

    LetBindings unknown;
    unknown.bind(Name("a"), parse("f(_letref(\"q\"))"));
    EXPECT_EQ(error_of([&] { unknown.make_sanely_ordered(); }), "Unknown binding \"q\"");
}

TEST(LetBindings, StripAndResolve) {
    struct Case {
        const char *expression;
        const char *bindings;
        const char *body;
        const char *resolved;
    };
    const std::vector<Case> cases = {
        {"f(x())", "", "f(x())", "f(x())"},
        // a literal binding is put in wherever it is referred to, also in later values
        {"_let(\"a\", 1, _let(\"b\", f(_letref(\"a\")), g(_letref(\"b\"), _letref(\"a\"))))",
         "a=1; b=f(_letref(\"a\"))", "g(_letref(\"b\"), _letref(\"a\"))",
         "_let(\"b\", f(1), g(_letref(\"b\"), 1))"},
        // the first binding ends up outermost
        {"_let(\"a\", f(), _let(\"b\", g(_letref(\"a\")), h(_letref(\"b\"))))", "a=f(); b=g(_letref(\"a\"))",
         "h(_letref(\"b\"))", "_let(\"a\", f(), _let(\"b\", g(_letref(\"a\")), h(_letref(\"b\"))))"},
        // only the outer chain is peeled
        {"_let(\"a\", _let(\"b\", 1, 2) + 0, f(_let(\"c\", 3, 4)))", "a=_let(\"b\", 1, 2) + 0", "f(_let(\"c\", 3, 4))",
         "_let(\"a\", _let(\"b\", 1, 2) + 0, f(_let(\"c\", 3, 4)))"},
        // a body that is a reference is replaced by its value, which is then bound no more
        {"_let(\"a\", f(), _let(\"b\", g(), _letref(\"a\")))", "a=f(); b=g()", "_letref(\"a\")",
         "_let(\"b\", g(), f())"},
        // a binding to a reference is put in like a literal
        {"_let(\"a\", f(), _let(\"b\", _letref(\"a\"), h(_letref(\"b\"))))", "a=f(); b=_letref(\"a\")",
         "h(_letref(\"b\"))", "_let(\"a\", f(), h(_letref(\"a\")))"},
    };
    for (const Case &c : cases) {
        const Expression expression = parse(c.expression);
        auto [bindings, body] = strip_let_bindings(expression);
        EXPECT_EQ(listed(bindings), c.bindings) << c.expression;
        EXPECT_EQ(body.to_string(), c.body) << c.expression;
        const Expression resolved = LetBindings::resolve(body, bindings);
        EXPECT_EQ(resolved.to_string(), c.resolved) << c.expression;
        EXPECT_EQ(listed(bindings), c.bindings) << "resolve leaves the set as it was";
    }
    // A new _let call carries the origin of the expression it wraps.
    auto [bindings, body] = strip_let_bindings(parse("_let(\"a\", f(), g(_letref(\"a\")))"));
    const Expression resolved = LetBindings::resolve(body, bindings);
    EXPECT_EQ(resolved.origin(), body.origin());
    EXPECT_EQ(resolved.as_function_call()->arguments()[0].origin(), body.origin());

    EXPECT_EQ(error_of([] { strip_let_bindings(parse("_let(1, 2, 3)")); }),
              "t.calc:1:6: First argument to _let() must be a string");
    EXPECT_THROW(strip_let_bindings(parse("_let(\"a\", 2)")), InternalError);

    LetBindings cyclic;
    cyclic.bind(Name("a"), parse("_letref(\"a\")"));
    EXPECT_EQ(error_of([&] { LetBindings::resolve(parse("_letref(\"a\")"), cyclic); }),
              "t.calc:1:1: Unknown binding \"a\"");
}

TEST(LetBindings, CloseOverBindingsTakesOnlyWhatIsNeeded) {
    LetBindings bindings;
    bindings.bind(Name("a"), parse("f()"));
    bindings.bind(Name("b"), parse("g(_letref(\"a\"))"));
    bindings.bind(Name("c"), parse("h()"));
    EXPECT_EQ(close_over_bindings(parse("k(1)"), bindings).to_string(), "k(1)");
    EXPECT_EQ(close_over_bindings(parse("k(_letref(\"b\"))"), bindings).to_string(),
              "_let(\"a\", f(), _let(\"b\", g(_letref(\"a\")), k(_letref(\"b\"))))");
    EXPECT_EQ(close_over_bindings(parse("k(_letref(\"c\"), _letref(\"c\"))"), bindings).to_string(),
              "_let(\"c\", h(), k(_letref(\"c\"), _letref(\"c\")))");
    EXPECT_EQ(error_of([&] { close_over_bindings(parse("k(_letref(\"z\"))"), bindings); }),
              "t.calc:1:1: Unknown binding \"z\"");
}

TEST(LetBindings, FreeLetrefNames) {
    LetBindings local;
    local.bind(Name("b"), parse("1"));
    const auto names = [&local](const char *text) {
        std::string joined;
        for (const Name &name : free_letref_names(parse(text), local)) joined += name.text() + " ";
        return joined;
    };
    EXPECT_EQ(names("f(_letref(\"c\"), _letref(\"A\"), _letref(\"b\"), _letref(\"c\"))"), "A c ");
    // A _let inside binds its name for the body; its value is reached only through references.
    EXPECT_EQ(names("_let(\"x\", _letref(\"v\"), f(_letref(\"x\"), _letref(\"y\")))"), "v y ");
    EXPECT_EQ(names("_let(\"x\", _letref(\"v\"), f(1))"), "");
    EXPECT_EQ(names("-g(_letref(\"q\") * 2) = 1"), "q ");
    // A bound value that refers to itself is visited once.
    local.bind(Name("r"), parse("f(_letref(\"r\"), _letref(\"s\"))"));
    EXPECT_EQ(names("_letref(\"r\")"), "s ");
    EXPECT_EQ(error_of([&] { free_letref_names(parse("_let(x(), 1, 2)"), local); }),
              "t.calc:1:6: This must be a literal string.");
}

TEST(LetBindings, BfsThroughBindingsVisitsASharedValueOnce) {
    LetBindings bindings;
    bindings.bind(Name("v"), parse("f(1)"));
    std::vector<std::string> seen;
    bfs_through_bindings(parse("g(_letref(\"v\"), _letref(\"V\")) + 2"), bindings, [&seen](const Expression &node) {
        seen.push_back(node.to_string());
        return BfsHowToProceed::CONTINUE;
    });
    EXPECT_EQ(seen, (std::vector<std::string>{"g(_letref(\"v\"), _letref(\"V\")) + 2", "g(_letref(\"v\"), _letref(\"V\"))",
                                              "2", "_letref(\"v\")", "_letref(\"V\")", "f(1)", "1"}));

    seen.clear();
    bfs_through_bindings(parse("g(h(1), k(2))"), bindings, [&seen](const Expression &node) {
        seen.push_back(node.to_string());
        if (node.to_string() == "h(1)") return BfsHowToProceed::SKIP_CHILDREN;
        if (node.to_string() == "k(2)") return BfsHowToProceed::STOP;
        return BfsHowToProceed::CONTINUE;
    });
    EXPECT_EQ(seen, (std::vector<std::string>{"g(h(1), k(2))", "h(1)", "k(2)"}));

    EXPECT_EQ(error_of([&] {
                  bfs_through_bindings(parse("g(_letref(\"w\"))"), bindings,
                                       [](const Expression &) { return BfsHowToProceed::CONTINUE; });
              }),
              "t.calc:1:3: Unknown binding \"w\"");
}

TEST(LetBindings, ReferencesAndTheirTargets) {
    LetBindings bindings;
    bindings.bind(Name("a"), parse("f(1)"));
    struct Case {
        const char *expression;
        const char *name;
    };
    for (const Case &c : {Case{"_letref(\"a\")", "a"}, Case{"_letref(\"a\", 1)", nullptr}, Case{"_letref(x())", nullptr},
                          Case{"_letref()", nullptr}, Case{"letref(\"a\")", nullptr}, Case{"\"a\"", nullptr}}) {
        const Expression expression = parse(c.expression);
        const char *name = letref_name(expression);
        if (c.name)
            EXPECT_STREQ(name, c.name) << c.expression;
        else
            EXPECT_EQ(name, nullptr) << c.expression;
    }
    EXPECT_EQ(letref_target(parse("_letref(\"A\")"), bindings)->to_string(), "f(1)");
    EXPECT_FALSE(letref_target(parse("g()"), bindings));
    EXPECT_EQ(error_of([&] { letref_target(parse("_letref(\"b\")"), bindings); }), "t.calc:1:1: Unknown binding \"b\"");
}

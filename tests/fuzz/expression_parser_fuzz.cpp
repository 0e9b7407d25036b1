// Fuzz target of the expression parser: any input either parses or fails with a VantrelError
// (never an internal error or a crash), with or without a position map; a parsed tree prints to
// text that reads back to the same tree, and survives a transform and a match against itself.
#include "expressions/expression_parser.hpp"
#include "expressions/expression_walks.hpp"
#include "expressions/pattern_rewriter.hpp"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

namespace {

using namespace Vantrel;
using namespace Vantrel::Expressions;

[[noreturn]] void fail(const char *what, const std::string &detail) {
    std::fprintf(stderr, "%s\n%s\n", what, detail.c_str());
    std::abort();
}

// Parses, turning an internal error (a broken invariant) into a crash the fuzzer reports.
std::optional<Expression> parse(const std::string &text, const std::int8_t *map) {
    try {
        return parse_expression(text, Origin("fuzz.expr", 1, 1), map);
    } catch (const InternalError &e) {
        fail("internal error", e.full_message() + "\n" + text);
    } catch (const VantrelError &) {
        return std::nullopt;
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    const std::string text(reinterpret_cast<const char *>(data), size);
    // A position map drawn from the text itself: line breaks, plain and escaped characters.
    std::vector<std::int8_t> map(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) map[i] = static_cast<std::int8_t>(data[i] % 3) - 1;

    std::optional<Expression> plain = parse(text, nullptr);
    std::optional<Expression> mapped = parse(text, map.data());
    // The map moves positions, never the outcome.
    if (plain.has_value() != mapped.has_value()) fail("map changes the outcome", text);
    if (!plain) return 0;
    if (*plain != *mapped) fail("map changes the tree", text);

    const std::string printed = plain->to_string();
    std::optional<Expression> again = parse(printed, nullptr);
    if (!again) fail("printed text does not parse", text + "\n---\n" + printed);
    if (*again != *plain) fail("printed text reads back to another tree", text + "\n---\n" + printed);
    if (again->to_string() != printed) fail("printing is not a fixpoint", printed);

    // Replacing every literal by itself rebuilds an equal tree.
    std::optional<Expression> rebuilt = transform(*plain, [](const Expression &e) -> std::optional<Expression> {
        if (e.as_literal()) return e;
        return std::nullopt;
    }, false);
    if (rebuilt && *rebuilt != *plain) fail("transform changed the tree", printed);

    // A tree matches itself as a pattern, and substituting the bindings gives it back.
    std::optional<Bindings> bindings = match(*plain, *plain);
    if (!bindings) fail("a tree does not match itself", printed);
    if (substitute(ExprGen(Origin()), *plain, *bindings) != *plain) fail("substitution changed the tree", printed);
    return 0;
}

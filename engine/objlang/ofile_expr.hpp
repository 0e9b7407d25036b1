// Conditions of object-language files: the `#if` lines that test a dependency name or a
// parenthesised parameter expression, the expression trees with their parser and printer, and
// the evaluation of condition chains against an object context's parameters.
#pragma once

#include <cstdint>

namespace Vantrel::Base {

struct obj_context;
struct ofile_lexer;

enum ofile_expr_kind : std::int16_t {
    OEX_OR = 0,
    OEX_AND,
    OEX_EQUAL,
    OEX_NOT_EQUAL,
    OEX_GREATER,
    OEX_LESS,
    OEX_GREATER_EQUAL,
    OEX_LESS_EQUAL,
    OEX_NOT,
    OEX_PARAMETER,      // a name used as a comparison operand or after `!`
    OEX_BOOL_PARAMETER, // a name standing alone
    OEX_INTEGER,
    OEX_STRING,
};

// An expression node, allocated from the context's arena and freed with it.
struct ofile_expr {
    std::int16_t kind;
    ofile_expr *left;
    ofile_expr *right;
    const char *text; // a parameter name or a string literal (arena copy)
    std::int32_t number;
};

// One `#if`, allocated from the context's arena: a dependency name or an expression, with its
// negation, the brace depth and line where it was read, and the enclosing condition. The line
// also marks that the condition has not reported anything yet: it becomes 0 once it has.
struct obj_condition {
    const char *dependency;
    ofile_expr *expression;
    std::int32_t negated;
    std::int32_t depth;
    std::int32_t line;
    obj_condition *next;
};

enum ofile_value_kind : int { OVAL_INTEGER = 0, OVAL_STRING = 1, OVAL_BOOLEAN = 2 };

struct ofile_value {
    int kind;
    std::int32_t number; // integers, and booleans as 0 or 1
    const char *text;    // strings
};

// Deepest nesting of an expression (parentheses, operators and `!`), so that parsing, printing
// and evaluation stay within a small, fixed stack.
constexpr int ofile_expr_max_depth = 100;

// Parses an expression after its left parenthesis, up to and including the right parenthesis.
// 0, 1001 or 1003 (reported through the lexer's message sink).
int ofile_parse_paren(ofile_lexer *lexer, obj_context *context, ofile_expr **out_tree);
// The `#if` form of an expression, always in parentheses (free with std::free), or null.
char *ofile_print_expr(const ofile_expr *tree);
// Evaluates a condition chain from its innermost condition outwards: 0 and the truth, or 1164,
// 1165, 1166. Messages go to the context's message sink, once per condition.
int ofile_eval_conditions(obj_context *context, obj_condition *innermost, int *out_truth);
// Evaluates one expression; messages only when `line` is not 0. 0, 1164, 1165 or 1166.
int ofile_eval_expr(obj_context *context, const ofile_expr *node, std::int32_t line, ofile_value *out);

} // namespace Vantrel::Base

#include "engine/objlang/ofile_expr.hpp"

#include "engine/base/arena.hpp"
#include "engine/base/fatal_error.hpp"
#include "engine/base/object.hpp"
#include "engine/base/textbuf.hpp"
#include "engine/objlang/ofile_lexer.hpp"
#include "engine/objlang/ofile_params.hpp"

#include <charconv>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace Vantrel::Base {

namespace {

constexpr int k_out_of_memory = 1001;
constexpr int k_parse_error = 1003;
constexpr int k_not_boolean = 1164;
constexpr int k_not_found = 1165;
constexpr int k_bad_type = 1166;
constexpr std::size_t k_arena_block = 1024;

arena *_arena(obj_context *c) {
    if (c->list_arena == nullptr) c->list_arena = arena_new(k_arena_block);
    return c->list_arena;
}

// ---- parsing ----

struct _Parser {
    ofile_lexer *lx;
    obj_context *ctx;
    int depth;
};

// Enters one level of recursion; false (with the message) past the limit.
bool _enter(_Parser &p) {
    if (++p.depth <= ofile_expr_max_depth) return true;
    ofile_lex_report(p.lx, "Syntax error on line %d.  Parameter expression nested too deeply.", p.lx->line);
    return false;
}

ofile_expr *_node(_Parser &p, std::int16_t kind) {
    arena *a = _arena(p.ctx);
    auto *n = a != nullptr ? static_cast<ofile_expr *>(arena_alloc(a, sizeof(ofile_expr))) : nullptr;
    if (n != nullptr) *n = ofile_expr{kind, nullptr, nullptr, nullptr, 0};
    return n;
}

// A leaf holding a text (the token's text or a pool name), copied into the arena.
int _text_leaf(_Parser &p, std::int16_t kind, const char *text, ofile_expr **out) {
    ofile_expr *n = _node(p, kind);
    if (n == nullptr || (n->text = arena_strdup(p.ctx->list_arena, text)) == nullptr) return k_out_of_memory;
    *out = n;
    return 0;
}

std::int16_t _comparison_kind(std::int16_t token_kind) {
    switch (token_kind) {
    case OTK_EQUALS: return OEX_EQUAL;
    case OTK_NOT_EQUAL: return OEX_NOT_EQUAL;
    case OTK_LESS: return OEX_LESS;
    case OTK_LESS_EQUAL: return OEX_LESS_EQUAL;
    case OTK_GREATER: return OEX_GREATER;
    case OTK_GREATER_EQUAL: return OEX_GREATER_EQUAL;
    default: return -1;
    }
}

// A syntax error at the token in hand: reported unless the lexer already did, the token freed.
int _fail(_Parser &p, ofile_token &tok, const char *message) {
    if (tok.kind != OTK_ERROR) ofile_lex_report(p.lx, message, p.lx->line);
    ofile_token_free(&tok);
    return k_parse_error;
}

int _or(_Parser &p, ofile_expr **out);

int _paren(_Parser &p, ofile_expr **out) {
    if (!_enter(p)) return k_parse_error;
    const int rc = _or(p, out);
    if (rc != 0) return rc;
    ofile_token tok;
    ofile_lex_next(p.lx, &tok);
    --p.depth;
    if (tok.kind != OTK_RPAREN)
        return _fail(p, tok, "Syntax error on line %d.  Missing right parenthesis in dependency expression");
    return 0;
}

// The right operand of a comparison whose operator token is in hand, `left` being its left.
int _comparison(_Parser &p, std::int16_t kind, ofile_expr *left, ofile_expr **out) {
    ofile_token tok;
    ofile_lex_next(p.lx, &tok);
    ofile_expr *right = nullptr;
    int rc = 0;
    if (tok.kind == OTK_STRING || tok.kind == OTK_PARAM_STRING) {
        rc = _text_leaf(p, OEX_STRING, tok.text, &right);
        ofile_token_free(&tok);
    } else if (tok.kind == OTK_INTEGER) {
        if ((right = _node(p, OEX_INTEGER)) == nullptr) return k_out_of_memory;
        right->number = tok.number;
    } else if (tok.kind == OTK_NAME) {
        rc = _text_leaf(p, OEX_PARAMETER, ofile_lex_name(p.lx, &tok), &right);
    } else {
        return _fail(p, tok, "Syntax error on line %d.  Expecting parameter name, integer or string in parameter "
                             "expression");
    }
    if (rc != 0) return rc;
    ofile_expr *n = _node(p, kind);
    if (n == nullptr) return k_out_of_memory;
    n->left = left;
    n->right = right;
    *out = n;
    return 0;
}

int _not_operand(_Parser &p, ofile_expr **out) {
    if (!_enter(p)) return k_parse_error;
    ofile_token tok;
    ofile_lex_next(p.lx, &tok);
    int rc = 0;
    if (tok.kind == OTK_NOT) {
        ofile_expr *inner = nullptr;
        if ((rc = _not_operand(p, &inner)) != 0) return rc;
        ofile_expr *n = _node(p, OEX_NOT);
        if (n == nullptr) return k_out_of_memory;
        n->left = inner;
        *out = n;
    } else if (tok.kind == OTK_NAME) {
        rc = _text_leaf(p, OEX_PARAMETER, ofile_lex_name(p.lx, &tok), out);
    } else if (tok.kind == OTK_LPAREN) {
        rc = _paren(p, out);
    } else {
        return _fail(p, tok,
                     "Syntax error on line %d.  Expecting parameter name or subexpression in parameter expression");
    }
    --p.depth;
    return rc;
}

int _primary(_Parser &p, ofile_expr **out) {
    ofile_token tok;
    ofile_lex_next(p.lx, &tok);
    int rc = 0;
    switch (tok.kind) {
    case OTK_STRING:
    case OTK_PARAM_STRING: {
        ofile_expr *left = nullptr;
        rc = _text_leaf(p, OEX_STRING, tok.text, &left);
        ofile_token_free(&tok);
        if (rc != 0) return rc;
        ofile_lex_next(p.lx, &tok);
        const std::int16_t kind = _comparison_kind(tok.kind);
        if (kind < 0)
            return _fail(p, tok,
                         "Syntax error on line %d.  Expecting comparison operator after string in parameter expression");
        return _comparison(p, kind, left, out);
    }
    case OTK_INTEGER: {
        ofile_expr *left = _node(p, OEX_INTEGER);
        if (left == nullptr) return k_out_of_memory;
        left->number = tok.number;
        ofile_lex_next(p.lx, &tok);
        const std::int16_t kind = _comparison_kind(tok.kind);
        if (kind < 0) {
            ofile_lex_push_back(p.lx, &tok);
            *out = left;
            return 0;
        }
        return _comparison(p, kind, left, out);
    }
    case OTK_NAME: {
        const std::string name = ofile_lex_name(p.lx, &tok);
        ofile_lex_next(p.lx, &tok);
        const std::int16_t kind = _comparison_kind(tok.kind);
        ofile_expr *left = nullptr;
        if (kind < 0) {
            ofile_lex_push_back(p.lx, &tok);
            return _text_leaf(p, OEX_BOOL_PARAMETER, name.c_str(), out);
        }
        if ((rc = _text_leaf(p, OEX_PARAMETER, name.c_str(), &left)) != 0) return rc;
        return _comparison(p, kind, left, out);
    }
    case OTK_NOT: {
        ofile_expr *inner = nullptr;
        if ((rc = _not_operand(p, &inner)) != 0) return rc;
        ofile_expr *n = _node(p, OEX_NOT);
        if (n == nullptr) return k_out_of_memory;
        n->left = inner;
        *out = n;
        return 0;
    }
    case OTK_LPAREN: return _paren(p, out);
    default:
        return _fail(p, tok, "Syntax error on line %d.  Expecting parameter name, integer or string in parameter "
                             "expression");
    }
}

// One level of `and` or `or`: operand, then (keyword, the same level again) nesting to the right.
int _chain(_Parser &p, std::int16_t keyword, std::int16_t kind, int (*operand)(_Parser &, ofile_expr **),
           ofile_expr **out) {
    if (!_enter(p)) return k_parse_error;
    ofile_expr *left = nullptr;
    int rc = operand(p, &left);
    if (rc != 0) return rc;
    ofile_token tok;
    ofile_lex_next(p.lx, &tok);
    if (tok.kind != keyword) {
        ofile_lex_push_back(p.lx, &tok);
        *out = left;
        --p.depth;
        return 0;
    }
    ofile_expr *right = nullptr;
    if ((rc = _chain(p, keyword, kind, operand, &right)) != 0) return rc;
    ofile_expr *n = _node(p, kind);
    if (n == nullptr) return k_out_of_memory;
    n->left = left;
    n->right = right;
    *out = n;
    --p.depth;
    return 0;
}

int _and(_Parser &p, ofile_expr **out) { return _chain(p, OTK_AND, OEX_AND, _primary, out); }
int _or(_Parser &p, ofile_expr **out) { return _chain(p, OTK_OR, OEX_OR, _and, out); }

// ---- printing ----

int _precedence(std::int16_t kind) {
    switch (kind) {
    case OEX_OR: return 0;
    case OEX_AND: return 1;
    case OEX_EQUAL:
    case OEX_NOT_EQUAL:
    case OEX_GREATER:
    case OEX_LESS:
    case OEX_GREATER_EQUAL:
    case OEX_LESS_EQUAL: return 2;
    case OEX_NOT: return 3;
    default: return 4;
    }
}

const char *_operator_text(std::int16_t kind) {
    switch (kind) {
    case OEX_OR: return " or ";
    case OEX_AND: return " and ";
    case OEX_EQUAL: return "=";
    case OEX_NOT_EQUAL: return "!=";
    case OEX_GREATER: return ">";
    case OEX_LESS: return "<";
    case OEX_GREATER_EQUAL: return ">=";
    case OEX_LESS_EQUAL: return "<=";
    default: return "";
    }
}

// The printer's output: a text buffer and whether everything fitted.
struct _Out {
    textbuf *buffer;
    bool complete;
    void put(const char *text, std::size_t n) {
        if (textbuf_append(buffer, text, n) != n) complete = false;
    }
    void put(const char *text) { put(text, std::strlen(text)); }
};

void _print_string(_Out &out, const char *text) {
    out.put("\"", 1);
    for (const unsigned char *s = reinterpret_cast<const unsigned char *>(text); *s != 0; ++s) {
        const unsigned char c = *s;
        char piece[4];
        std::size_t n = 0;
        if (c == '\\' || c == '"' || c == '`') {
            piece[n++] = '\\';
            piece[n++] = static_cast<char>(c);
        } else if (c >= 0x20 && c < 0x7F) {
            piece[n++] = static_cast<char>(c);
        } else if (c == '\b' || c == '\t' || c == '\n' || c == '\f' || c == '\r') {
            piece[n++] = '\\';
            piece[n++] = c == '\b' ? 'b' : c == '\t' ? 't' : c == '\n' ? 'n' : c == '\f' ? 'f' : 'r';
        } else {
            piece[n++] = '\\';
            piece[n++] = static_cast<char>('0' + c / 64);
            piece[n++] = static_cast<char>('0' + c / 8 % 8);
            piece[n++] = static_cast<char>('0' + c % 8);
        }
        out.put(piece, n);
    }
    out.put("\"", 1);
}

void _print(_Out &out, const ofile_expr *node, int outer) {
    const int own = _precedence(node->kind);
    const bool parens = own < outer;
    if (parens) out.put("(", 1);
    switch (node->kind) {
    case OEX_NOT:
        out.put("!", 1);
        _print(out, node->left, 3);
        break;
    case OEX_PARAMETER:
    case OEX_BOOL_PARAMETER: out.put(node->text); break;
    case OEX_INTEGER: {
        char digits[16];
        const auto r = std::to_chars(digits, digits + sizeof digits, node->number);
        out.put(digits, static_cast<std::size_t>(r.ptr - digits));
        break;
    }
    case OEX_STRING: _print_string(out, node->text); break;
    default:
        _print(out, node->left, own);
        out.put(_operator_text(node->kind));
        _print(out, node->right, own);
        break;
    }
    if (parens) out.put(")", 1);
}

// ---- evaluation ----

void _message(obj_context *ctx, std::int32_t line, const char *format, ...) __attribute__((format(printf, 3, 4)));
void _message(obj_context *ctx, std::int32_t line, const char *format, ...) {
    const auto *sink = static_cast<const ofile_message_sink *>(ctx->message_handler);
    if (line == 0 || sink == nullptr || sink->emit == nullptr) return;
    char text[256];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    ofile_emit(sink, text);
}

bool _compare(std::int16_t kind, int order) {
    switch (kind) {
    case OEX_EQUAL: return order == 0;
    case OEX_NOT_EQUAL: return order != 0;
    case OEX_GREATER: return order > 0;
    case OEX_LESS: return order < 0;
    case OEX_GREATER_EQUAL: return order >= 0;
    case OEX_LESS_EQUAL: return order <= 0;
    default: raise_fatal_error("Unknown parameter expression op");
    }
}

int _eval(obj_context *ctx, const ofile_expr *node, std::int32_t line, ofile_value *out) {
    switch (node->kind) {
    case OEX_OR:
    case OEX_AND: {
        const bool is_or = node->kind == OEX_OR;
        const char *format = is_or ? "Error: or expression on line %d given a non-boolean value"
                                   : "Error: and expression on line %d given a non-boolean value";
        ofile_value left{};
        if (const int rc = _eval(ctx, node->left, line, &left); rc != 0) return rc;
        if (left.kind != OVAL_BOOLEAN) {
            _message(ctx, line, format, line);
            return k_not_boolean;
        }
        if ((left.number != 0) == is_or) { // true or ..., false and ...
            *out = left;
            return 0;
        }
        ofile_value right{};
        if (const int rc = _eval(ctx, node->right, line, &right); rc != 0) return rc;
        if (right.kind != OVAL_BOOLEAN) {
            _message(ctx, line, format, line);
            return k_not_boolean;
        }
        *out = right;
        return 0;
    }
    case OEX_PARAMETER:
    case OEX_BOOL_PARAMETER: {
        ofile_parameter *p = ofile_find_parameter(ctx, node->text, std::strlen(node->text));
        if (p == nullptr) {
            _message(ctx, line, "Error: Unknown parameter \"%.30s\" in parameter expression on line %d", node->text,
                     line);
            return k_not_found;
        }
        if (p->type == OPARAM_ARRAY) {
            _message(ctx, line, "Error: Array parameter \"%.30s\" not allowed in parameter expression on line %d",
                     node->text, line);
            return k_bad_type;
        }
        if (p->type == OPARAM_DECIMAL) {
            _message(ctx, line, "Error: Double parameter \"%.30s\" not allowed in parameter expression on line %d",
                     node->text, line);
            return k_bad_type;
        }
        if (node->kind == OEX_BOOL_PARAMETER && p->type != OPARAM_BOOLEAN) {
            _message(ctx, line,
                     "Error: Non-boolean parameter \"%.30s\" used as a boolean in parameter expression on line %d",
                     node->text, line);
            return k_bad_type;
        }
        switch (p->type) {
        case OPARAM_INTEGER: *out = ofile_value{OVAL_INTEGER, p->value.i32, nullptr}; return 0;
        case OPARAM_BOOLEAN: *out = ofile_value{OVAL_BOOLEAN, p->value.i32 != 0 ? 1 : 0, nullptr}; return 0;
        case OPARAM_STRING:
            *out = ofile_value{OVAL_STRING, 0, p->string_value != nullptr ? p->string_value : ""};
            return 0;
        default: raise_fatal_error("Unknown dependency parameter value");
        }
    }
    case OEX_INTEGER: *out = ofile_value{OVAL_INTEGER, node->number, nullptr}; return 0;
    case OEX_STRING: *out = ofile_value{OVAL_STRING, 0, node->text}; return 0;
    case OEX_NOT: {
        ofile_value operand{};
        if (const int rc = _eval(ctx, node->left, line, &operand); rc != 0) return rc;
        if (operand.kind != OVAL_BOOLEAN) {
            _message(ctx, line, "Error: not (!) expression on line %d given a non-boolean value", line);
            return k_not_boolean;
        }
        *out = ofile_value{OVAL_BOOLEAN, operand.number != 0 ? 0 : 1, nullptr};
        return 0;
    }
    case OEX_EQUAL:
    case OEX_NOT_EQUAL:
    case OEX_GREATER:
    case OEX_LESS:
    case OEX_GREATER_EQUAL:
    case OEX_LESS_EQUAL: {
        ofile_value left{}, right{};
        if (const int rc = _eval(ctx, node->left, line, &left); rc != 0) return rc;
        if (const int rc = _eval(ctx, node->right, line, &right); rc != 0) return rc;
        if (left.kind != right.kind) {
            _message(ctx, line, "Error: Comparison of different types in parameter expression on line %d", line);
            return k_bad_type;
        }
        int order = 0;
        if (left.kind == OVAL_STRING)
            order = std::strcmp(left.text, right.text); // unsigned bytes, with case
        else if (left.kind == OVAL_INTEGER || left.kind == OVAL_BOOLEAN)
            order = left.number < right.number ? -1 : left.number > right.number ? 1 : 0;
        else
            raise_fatal_error("Bad dependency comparison type");
        *out = ofile_value{OVAL_BOOLEAN, _compare(node->kind, order) ? 1 : 0, nullptr};
        return 0;
    }
    default: raise_fatal_error("Unknown parameter expression op");
    }
}

} // namespace

int ofile_parse_paren(ofile_lexer *lexer, obj_context *context, ofile_expr **out_tree) {
    *out_tree = nullptr;
    _Parser p{lexer, context, 0};
    return _paren(p, out_tree);
}

char *ofile_print_expr(const ofile_expr *tree) {
    if (tree == nullptr) return nullptr;
    textbuf *buffer = textbuf_new();
    if (buffer == nullptr) return nullptr;
    _Out out{buffer, true};
    _print(out, tree, 10);
    // A buffer that could not grow has dropped text: no text rather than a wrong one.
    if (!out.complete) {
        textbuf_free(buffer);
        return nullptr;
    }
    return textbuf_take(buffer);
}

int ofile_eval_expr(obj_context *context, const ofile_expr *node, std::int32_t line, ofile_value *out) {
    return _eval(context, node, line, out);
}

int ofile_eval_conditions(obj_context *context, obj_condition *innermost, int *out_truth) {
    *out_truth = 1;
    for (obj_condition *c = innermost; c != nullptr; c = c->next) {
        int value = 0;
        if (c->expression != nullptr) {
            ofile_value result{};
            if (const int rc = _eval(context, c->expression, c->line, &result); rc != 0) {
                c->line = 0;
                return rc;
            }
            if (result.kind != OVAL_BOOLEAN) {
                _message(context, c->line, "Error: parameter expression on line %d evaluates to a non-boolean value",
                         c->line);
                c->line = 0;
                return k_not_boolean;
            }
            value = result.number;
        } else {
            const char *name = c->dependency != nullptr ? c->dependency : "";
            const std::size_t length = std::strlen(name);
            const ofile_parameter *p = ofile_find_parameter(context, name, length);
            if (p == nullptr) {
                if (length < 150 && c->line != 0) {
                    _message(context, c->line, "Warning: dependency %s on line %d not found in object file parameters",
                             name, c->line);
                    c->line = 0;
                }
                value = 0;
            } else if (p->type != OPARAM_BOOLEAN) {
                if (length < 150 && c->line != 0) {
                    _message(context, c->line, "Error: dependency %s on line %d refers to a non-boolean parameter", name,
                             c->line);
                    c->line = 0;
                }
                return k_not_boolean;
            } else {
                value = p->value.i32 != 0 ? 1 : 0;
            }
        }
        if (c->negated != 0) value = !value;
        if (value == 0) {
            *out_truth = 0;
            return 0;
        }
    }
    return 0;
}

} // namespace Vantrel::Base

#include "engine/objlang/ofile_reader.hpp"

#include "engine/base/arena.hpp"
#include "engine/base/fatal_error.hpp"
#include "engine/base/object.hpp"
#include "engine/objlang/ofile_expr.hpp"
#include "engine/objlang/ofile_params.hpp"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

namespace Vantrel::Base {

namespace {

constexpr int k_out_of_memory = 1001;
constexpr int k_bad_format = 1002;
constexpr int k_parse_error = 1003;
constexpr int k_end_of_input = 1004;
constexpr int k_bad_argument = 1053;
constexpr std::int32_t k_parm = 0x5041524D;         // 'PARM'
constexpr std::int32_t k_nested_list = 0x3F3F3F3F; // '????'
constexpr std::size_t k_arena_block = 1024;

using Lexer = ofile_lexer;

bool _is_attribute_name(std::int16_t kind) {
    return kind == OTK_NAME || kind == OTK_OBJECT || kind == OTK_VERSION || kind == OTK_AND || kind == OTK_OR;
}

bool _is_value_start(std::int16_t kind) {
    return kind == OTK_LBRACE || kind == OTK_STRING || kind == OTK_PARAM_STRING || kind == OTK_INTEGER ||
           kind == OTK_DECIMAL || kind == OTK_TYPE_CODE;
}

// Messages that end in "Skipping until next object", and "Unknown keyword", are cut at 200
// characters.
void _report_cut(Lexer *lx, const char *format, ...) __attribute__((format(printf, 2, 3)));
void _report_cut(Lexer *lx, const char *format, ...) {
    if (lx->messages == nullptr) return;
    char text[256];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    text[200] = '\0';
    ofile_emit(lx->messages, text);
}

// Skips to the next Object keyword and leaves it for the next item.
void _skip_to_object(Lexer *lx) {
    ofile_token tok;
    if (ofile_lex_skip_to(lx, &tok, OTK_OBJECT) == OTK_OBJECT) ofile_lex_push_back(lx, &tok);
}

void _skip_to_semicolon(Lexer *lx) {
    ofile_token tok;
    ofile_lex_skip_to(lx, &tok, OTK_SEMICOLON);
    ofile_token_free(&tok);
}

void _pop_condition(Lexer *lx) {
    lx->conditions = lx->conditions->next;
    --lx->open_conditions;
}

// Drops the conditions opened inside objects; those of the top level survive a failed object.
void _drop_inner_conditions(Lexer *lx) {
    while (lx->conditions != nullptr && lx->conditions->depth > 0) _pop_condition(lx);
}

// After a failure inside an object: reading goes on at the top level.
void _reset_to_top(Lexer *lx) {
    lx->depth = 0;
    _drop_inner_conditions(lx);
}

void _release(int type, void *value) {
    if (value == nullptr) return;
    if (type == ATTR_STRING || type == ATTR_STRING2 || type == ATTR_PARAM_STRING)
        std::free(value);
    else if (type == ATTR_ARRAY)
        obj_array_free(static_cast<obj_array *>(value));
    else if (type == ATTR_OBJECT)
        obj_free(static_cast<obj *>(value));
}

obj *_new_object(obj_context *ctx, char *name, std::int32_t number, obj_condition *condition) {
    auto *o = static_cast<obj *>(std::calloc(1, sizeof(obj)));
    if (o == nullptr) return nullptr;
    o->context = ctx;
    o->name = name;
    o->number = number;
    o->last_found = -1;
    o->condition = condition;
    return o;
}

bool _append_attribute(obj *o, const obj_attribute &a) {
    if (o->attribute_count == o->attribute_capacity) {
        const std::int32_t fresh = o->attribute_capacity == 0 ? 20 : o->attribute_capacity * 2;
        auto *grown = static_cast<obj_attribute *>(
            std::realloc(o->attributes, static_cast<std::size_t>(fresh) * sizeof(obj_attribute)));
        if (grown == nullptr) return false;
        o->attributes = grown;
        o->attribute_capacity = fresh;
    }
    o->attributes[o->attribute_count++] = a;
    return true;
}

// A parsed value: its attribute type with a pointer or an inline value.
struct _Value {
    std::int16_t type = 0;
    void *pointer = nullptr;
    obj_inline_value inline_value{};
};

int _read_attributes(Lexer *lx, obj *o, const obj_attribute *prepared);
int _read_value(Lexer *lx, ofile_token &first, _Value *out, bool *skipped);

// `#if` (keyword read): a condition on top of the open ones. 0, 1001 or 1003.
int _read_if(Lexer *lx) {
    obj_context *ctx = lx->context;
    if (ctx->list_arena == nullptr) ctx->list_arena = arena_new(k_arena_block);
    auto *c = ctx->list_arena != nullptr
                  ? static_cast<obj_condition *>(arena_alloc(ctx->list_arena, sizeof(obj_condition)))
                  : nullptr;
    if (c == nullptr) return k_out_of_memory;
    *c = obj_condition{nullptr, nullptr, 0, lx->depth, lx->line, nullptr};
    ctx->flags |= 1;
    ofile_token tok;
    ofile_lex_next(lx, &tok);
    if (tok.kind == OTK_NOT) {
        c->negated = 1;
        ofile_lex_next(lx, &tok);
    }
    if (tok.kind == OTK_LPAREN) {
        if (const int rc = ofile_parse_paren(lx, ctx, &c->expression); rc != 0) return rc;
    } else if (tok.kind == OTK_NAME) {
        if ((c->dependency = arena_strdup(ctx->list_arena, ofile_lex_name(lx, &tok))) == nullptr)
            return k_out_of_memory;
    } else {
        if (tok.kind != OTK_ERROR)
            ofile_lex_report(lx, "Syntax error on line %d.  Expected dependency name or left parenthesis", lx->line);
        ofile_token_free(&tok);
        return k_parse_error;
    }
    if (lx->open_conditions >= ofile_max_open_conditions) {
        ofile_lex_report(lx, "Syntax error on line %d.  #if lines nested too deeply.", lx->line);
        return k_parse_error;
    }
    c->next = lx->conditions;
    lx->conditions = c;
    ++lx->open_conditions;
    return 0;
}

// `#else` or `#endif` inside an object (keyword in hand): 0, or 1003 after the report.
int _else_endif(Lexer *lx, bool is_else) {
    const char *word = is_else ? "#else" : "#endif";
    if (lx->type_code == k_parm) {
        ofile_lex_report(lx, "Unexpected %s inside PARM object on line %d", word, lx->line);
        return k_parse_error;
    }
    if (lx->conditions == nullptr) {
        ofile_lex_report(lx, "%s encountered without correspond #if on line %d.  Skipping until next object", word,
                         lx->line);
        return k_parse_error;
    }
    if (lx->conditions->depth != lx->depth) {
        ofile_lex_report(lx, "%s encountered at a different object depth than corresponding #if on line %d", word,
                         lx->line);
        return k_parse_error;
    }
    if (!is_else) {
        _pop_condition(lx);
        return 0;
    }
    obj_context *ctx = lx->context;
    auto *c = static_cast<obj_condition *>(arena_alloc(ctx->list_arena, sizeof(obj_condition)));
    if (c == nullptr) return k_out_of_memory;
    *c = *lx->conditions;
    c->negated = !c->negated;
    c->line = lx->line;
    lx->conditions = c; // replaces the innermost; the enclosing one stays `next`
    return 0;
}

bool _enter_brace(Lexer *lx) {
    if (lx->depth >= ofile_max_depth) {
        ofile_lex_report(lx, "Syntax error on line %d.  Objects nested too deeply.", lx->line);
        return false;
    }
    ++lx->depth;
    return true;
}

// The elements of an array, its `{` read and the first token in hand. 0, 1001 or 1003.
int _read_array(Lexer *lx, ofile_token &tok, bool conditional, _Value *out, bool *skipped) {
    std::vector<obj_array_element> elements;
    auto release_all = [&] {
        for (obj_array_element &e : elements) _release(e.type, e.value);
    };
    bool sub_skipped = false;
    int failure = 0;
    const char *message = nullptr;
    for (;;) {
        if (tok.kind == OTK_RBRACE) break;
        if (tok.kind == OTK_IF) {
            if (lx->type_code == k_parm) {
                message = "Unexpected #if inside PARM object on line %d";
                failure = k_parse_error;
                break;
            }
            if ((failure = _read_if(lx)) != 0) break;
            conditional = true;
            ofile_lex_next(lx, &tok);
            continue;
        }
        if (tok.kind == OTK_ELSE || tok.kind == OTK_ENDIF) {
            if ((failure = _else_endif(lx, tok.kind == OTK_ELSE)) != 0) break;
            conditional = true;
            ofile_lex_next(lx, &tok);
            continue;
        }
        if (!_is_value_start(tok.kind)) {
            message = "Syntax error on line %d.  Expecting value";
            failure = k_parse_error;
            break;
        }
        _Value v;
        if ((failure = _read_value(lx, tok, &v, &sub_skipped)) != 0) break;
        obj_array_element e{};
        e.value = v.pointer;
        e.inline_value = v.inline_value;
        e.type = v.type;
        e.condition = lx->conditions;
        e.line = lx->line;
        elements.push_back(e);
        ofile_lex_next(lx, &tok);
        if (tok.kind == OTK_RBRACE) break;
        if (tok.kind == OTK_COMMA) {
            ofile_lex_next(lx, &tok);
            continue;
        }
        if (tok.kind == OTK_IF || tok.kind == OTK_ELSE || tok.kind == OTK_ENDIF) continue;
        message = "Syntax error on line %d.  Expecting comma";
        failure = k_parse_error;
        break;
    }
    if (failure == 0) {
        obj_array *array = obj_array_new(static_cast<std::int32_t>(elements.size()));
        if (array == nullptr) {
            release_all();
            return k_out_of_memory;
        }
        for (std::size_t i = 0; i < elements.size(); ++i) array->elements[i] = elements[i];
        array->context = lx->context;
        if (conditional) {
            array->array_flags |= 1;
            lx->context->flags |= 1;
        }
        if (lx->conditions != nullptr && lx->conditions->depth >= lx->depth) {
            ofile_lex_report(lx, "Unclosed #if within array of object on line %d", lx->line);
            obj_array_free(array);
            _skip_to_semicolon(lx);
            *skipped = true;
            _reset_to_top(lx);
            return k_parse_error;
        }
        --lx->depth;
        out->type = ATTR_ARRAY;
        out->pointer = array;
        return 0;
    }
    if (message != nullptr && tok.kind != OTK_ERROR) ofile_lex_report(lx, message, lx->line);
    release_all();
    if (!sub_skipped && tok.kind != OTK_SEMICOLON) _skip_to_semicolon(lx);
    ofile_token_free(&tok);
    *skipped = true;
    lx->type_code = 0;
    _reset_to_top(lx);
    return failure;
}

// A value whose first token is in hand (taken over). *skipped tells whether recovery has already
// skipped past the next semicolon.
int _read_value(Lexer *lx, ofile_token &first, _Value *out, bool *skipped) {
    *skipped = false;
    switch (first.kind) {
    case OTK_INTEGER:
    case OTK_TYPE_CODE: out->type = ATTR_INT32; out->inline_value.i32 = first.number; return 0;
    case OTK_DECIMAL: out->type = ATTR_DOUBLE; out->inline_value.d = first.decimal; return 0;
    case OTK_STRING:
        out->type = ATTR_STRING;
        out->pointer = first.text;
        first.text = nullptr;
        return 0;
    case OTK_PARAM_STRING:
        if (lx->type_code == k_parm) {
            ofile_lex_report(lx, "Parsing error on line %d.  Parameter found in PARM object", lx->line);
            ofile_token_free(&first);
            return k_parse_error;
        }
        lx->context->flags |= 1;
        out->type = ATTR_PARAM_STRING;
        out->pointer = first.text;
        first.text = nullptr;
        return 0;
    case OTK_LBRACE: break;
    default: raise_internal_error("Error on attribute value");
    }
    if (!_enter_brace(lx)) {
        _skip_to_semicolon(lx);
        *skipped = true;
        _reset_to_top(lx);
        return k_parse_error;
    }
    bool conditional = false;
    // A nested list's own chain is the one in force at its brace, so that `#if` lines right
    // after the brace belong to its attributes and are written back before them.
    obj_condition *at_brace = lx->conditions;
    ofile_token tok;
    ofile_lex_next(lx, &tok);
    while (tok.kind == OTK_IF) {
        int rc = k_parse_error;
        if (lx->type_code == k_parm)
            ofile_lex_report(lx, "Unexpected #if inside PARM object on line %d", lx->line);
        else
            rc = _read_if(lx);
        if (rc != 0) {
            _skip_to_semicolon(lx);
            *skipped = true;
            _reset_to_top(lx);
            return rc;
        }
        conditional = true;
        ofile_lex_next(lx, &tok);
    }
    if (!_is_attribute_name(tok.kind)) return _read_array(lx, tok, conditional, out, skipped);
    // A nested attribute list: an object without a name.
    ofile_lex_push_back(lx, &tok);
    obj *nested = _new_object(lx->context, nullptr, k_nested_list, at_brace);
    if (nested == nullptr) return k_out_of_memory;
    if (conditional) {
        nested->object_flags |= 1;
        lx->context->flags |= 1;
    }
    if (const int rc = _read_attributes(lx, nested, nullptr); rc != 0) {
        *skipped = true; // the list has recovered and freed the object
        return rc;
    }
    out->type = ATTR_OBJECT;
    out->pointer = nested;
    return 0;
}

// The attribute list of an object whose `{` has been read (with a prepared attribute, that one
// only, its `}` read too). On failure the object is freed and reading has skipped past the next
// semicolon. 0, 1001 or 1003.
int _read_attributes(Lexer *lx, obj *o, const obj_attribute *prepared) {
    ofile_token tok;
    int failure = 0;
    const char *message = nullptr;
    bool skipped = false;
    bool at_end = false;
    if (prepared != nullptr) {
        if (!_append_attribute(o, *prepared)) {
            _release(prepared->type, prepared->value);
            failure = k_out_of_memory;
        }
        at_end = true;
        tok.kind = OTK_RBRACE;
    } else {
        ofile_lex_next(lx, &tok);
        at_end = tok.kind == OTK_RBRACE;
    }
    while (!at_end && failure == 0) {
        if (_is_attribute_name(tok.kind)) {
            const std::int32_t name = tok.number;
            ofile_lex_next(lx, &tok);
            if (tok.kind != OTK_EQUALS) {
                message = "Syntax error on line %d.  Expecting equals";
                failure = k_parse_error;
                break;
            }
            ofile_lex_next(lx, &tok);
            if (!_is_value_start(tok.kind)) {
                message = "Syntax error on line %d.  Expecting attribute value";
                failure = k_parse_error;
                break;
            }
            _Value v;
            if ((failure = _read_value(lx, tok, &v, &skipped)) != 0) break;
            obj_attribute a{};
            a.name_offset = static_cast<std::uint32_t>(name);
            a.type = v.type;
            a.value = v.pointer;
            a.inline_value = v.inline_value;
            a.condition = lx->conditions;
            a.line = lx->line;
            if (!_append_attribute(o, a)) {
                _release(a.type, a.value);
                failure = k_out_of_memory;
                break;
            }
            ofile_lex_next(lx, &tok);
            if (tok.kind == OTK_RBRACE) break;
            if (tok.kind == OTK_COMMA) {
                ofile_lex_next(lx, &tok);
                at_end = tok.kind == OTK_RBRACE;
                continue;
            }
            if (tok.kind == OTK_ENDIF) continue;
            message = "Syntax error on line %d.  Expecting comma";
            failure = k_parse_error;
            break;
        }
        if (tok.kind == OTK_IF) {
            if (lx->type_code == k_parm) {
                message = "Unexpected #if inside PARM object on line %d";
                failure = k_parse_error;
                break;
            }
            if ((failure = _read_if(lx)) != 0) break;
            o->object_flags |= 1;
        } else if (tok.kind == OTK_ELSE || tok.kind == OTK_ENDIF) {
            if ((failure = _else_endif(lx, tok.kind == OTK_ELSE)) != 0) break;
        } else {
            message = "Syntax error on line %d.  Expecting attribute name";
            failure = k_parse_error;
            break;
        }
        ofile_lex_next(lx, &tok);
        at_end = tok.kind == OTK_RBRACE;
    }
    if (failure == 0 && lx->conditions != nullptr && lx->conditions->depth >= lx->depth) {
        message = "Unclosed #if within attribute list of object on line %d";
        failure = k_parse_error;
    }
    if (failure != 0) {
        if (message != nullptr && tok.kind != OTK_ERROR) ofile_lex_report(lx, message, lx->line);
        obj_free(o);
        if (!skipped && tok.kind != OTK_SEMICOLON) _skip_to_semicolon(lx);
        ofile_token_free(&tok);
        _reset_to_top(lx);
        return failure;
    }
    --lx->depth;
    if (o->attribute_count > 0 && o->attribute_count < o->attribute_capacity) {
        auto *trimmed = static_cast<obj_attribute *>(
            std::realloc(o->attributes, static_cast<std::size_t>(o->attribute_count) * sizeof(obj_attribute)));
        if (trimmed != nullptr) {
            o->attributes = trimmed;
            o->attribute_capacity = o->attribute_count;
        }
    }
    o->visible_attribute_count = o->attribute_count;
    return 0;
}

// A failure inside an object's body: the object goes, reading resumes after the next semicolon.
int _fail_object(Lexer *lx, obj *o, ofile_token &tok, int failure) {
    obj_free(o);
    if (tok.kind != OTK_SEMICOLON && tok.kind != OTK_END) _skip_to_semicolon(lx);
    ofile_token_free(&tok);
    _reset_to_top(lx);
    return failure;
}

// An object definition, its keyword read.
int _read_object(Lexer *lx, obj **out) {
    obj_context *ctx = lx->context;
    ofile_token tok;
    std::int16_t kind = ofile_lex_next(lx, &tok);
    if (kind != OTK_TYPE_CODE) {
        if (kind != OTK_ERROR)
            ofile_lex_report(lx, "Syntax error on line %d.  Expecting object name after \"Object\"", lx->line);
        if (kind != OTK_SEMICOLON) _skip_to_semicolon(lx);
        ofile_token_free(&tok);
        return k_parse_error;
    }
    const std::int32_t number = tok.number;
    lx->type_code = number;
    kind = ofile_lex_next(lx, &tok);
    if (kind != OTK_STRING) {
        if (kind != OTK_ERROR)
            ofile_lex_report(lx, "Syntax error on line %d.  Expecting string after object type", lx->line);
        if (kind != OTK_SEMICOLON) _skip_to_semicolon(lx);
        ofile_token_free(&tok);
        lx->type_code = 0;
        return k_parse_error;
    }
    char *name = tok.text;
    tok.text = nullptr;
    if (name != nullptr && name[0] == '\0') {
        std::free(name);
        name = nullptr;
    }
    obj *o = _new_object(ctx, name, number, lx->conditions);
    if (o == nullptr) {
        std::free(name);
        return k_out_of_memory;
    }
    kind = ofile_lex_next(lx, &tok);
    if (kind != OTK_LBRACE) {
        if (kind != OTK_ERROR)
            ofile_lex_report(lx, "Syntax error on line %d.  Expecting \"{\" after object name", lx->line);
        if (kind != OTK_SEMICOLON) _skip_to_semicolon(lx);
        ofile_token_free(&tok);
        obj_free(o);
        return k_parse_error;
    }
    if (!_enter_brace(lx)) return _fail_object(lx, o, tok, k_parse_error);
    for (;;) {
        kind = ofile_lex_next(lx, &tok);
        if (tok.kind == OTK_IF) {
            int rc = k_parse_error;
            if (lx->type_code == k_parm)
                ofile_lex_report(lx, "Unexpected #if inside PARM object on line %d", lx->line);
            else
                rc = _read_if(lx);
            if (rc != 0) {
                obj_free(o);
                _skip_to_object(lx);
                lx->type_code = 0;
                _reset_to_top(lx);
                return k_parse_error;
            }
            o->object_flags |= 1;
            continue;
        }
        break;
    }
    if (_is_attribute_name(tok.kind) || tok.kind == OTK_RBRACE) {
        ofile_lex_push_back(lx, &tok);
        if (const int rc = _read_attributes(lx, o, nullptr); rc != 0) return rc;
    } else if (_is_value_start(tok.kind)) {
        _Value v;
        bool skipped = false;
        if (const int rc = _read_value(lx, tok, &v, &skipped); rc != 0) {
            if (skipped) tok.kind = OTK_SEMICOLON;
            return _fail_object(lx, o, tok, rc);
        }
        obj_attribute a{};
        const std::int64_t contents = ofile_lex_intern(lx, "Contents", 8);
        a.name_offset = contents >= 0 ? static_cast<std::uint32_t>(contents) : 0;
        a.type = v.type;
        a.value = v.pointer;
        a.inline_value = v.inline_value;
        a.condition = lx->conditions;
        a.line = lx->line;
        if (contents < 0) {
            _release(a.type, a.value);
            return _fail_object(lx, o, tok, k_out_of_memory);
        }
        kind = ofile_lex_next(lx, &tok);
        if (kind != OTK_RBRACE) {
            if (kind != OTK_ERROR) ofile_lex_report(lx, "Syntax error on line %d.  Missing \"}\".", lx->line);
            _release(a.type, a.value);
            return _fail_object(lx, o, tok, k_parse_error);
        }
        if (const int rc = _read_attributes(lx, o, &a); rc != 0) return rc;
    } else if (tok.kind == OTK_SEMICOLON || tok.kind == OTK_END) {
        ofile_lex_report(lx, "Syntax error on line %d.  Unexpected end of object", lx->line);
        return _fail_object(lx, o, tok, k_parse_error);
    } else {
        if (tok.kind != OTK_ERROR) ofile_lex_report(lx, "Syntax error on line %d.", lx->line);
        return _fail_object(lx, o, tok, k_parse_error);
    }
    if (ofile_lex_next(lx, &tok) != OTK_SEMICOLON) {
        ofile_lex_push_back(lx, &tok);
        ofile_lex_report(lx, "Warning.  Missing semi-colon on line %d.", lx->line);
    }
    *out = o;
    return 0;
}

// One top-level item: an object (0 and the object), 1003 after a reported error, 1004 at the end
// of the input, or 1001.
int _read_item(Lexer *lx, obj **out) {
    *out = nullptr;
    lx->type_code = 0; // no object is being read
    ofile_token tok;
    std::int16_t kind = ofile_lex_next(lx, &tok);
    for (;;) {
        switch (kind) {
        case OTK_OBJECT: return _read_object(lx, out);
        case OTK_VERSION:
            if ((kind = ofile_lex_next(lx, &tok)) == OTK_STRING) {
                ofile_token_free(&tok);
                kind = ofile_lex_next(lx, &tok);
            }
            if (kind == OTK_SEMICOLON) kind = ofile_lex_next(lx, &tok);
            continue;
        case OTK_CHARSET:
            if ((kind = ofile_lex_next(lx, &tok)) == OTK_INTEGER) kind = ofile_lex_next(lx, &tok);
            if (kind == OTK_SEMICOLON) kind = ofile_lex_next(lx, &tok);
            continue;
        case OTK_IF:
            if (const int rc = _read_if(lx); rc != 0) {
                _skip_to_object(lx);
                lx->depth = 0;
                return rc;
            }
            kind = ofile_lex_next(lx, &tok);
            continue;
        case OTK_ELSE:
        case OTK_ENDIF: {
            const char *word = kind == OTK_ELSE ? "#else" : "#endif";
            if (lx->conditions == nullptr) {
                _report_cut(lx, "%s encountered without correspond #if on line %d.  Skipping until next object", word,
                            lx->line);
            } else if (lx->conditions->depth != lx->depth) {
                _report_cut(lx, "%s encountered at a different object depth than corresponding #if on line %d", word,
                            lx->line);
                _drop_inner_conditions(lx);
            } else {
                if (const int rc = _else_endif(lx, kind == OTK_ELSE); rc != 0) return rc;
                kind = ofile_lex_next(lx, &tok);
                continue;
            }
            _skip_to_object(lx);
            lx->depth = 0;
            return k_parse_error;
        }
        case OTK_END: return k_end_of_input;
        case OTK_NAME:
            _report_cut(lx, "Unknown keyword \"%s\" on line %d.  Skipping until next object", ofile_lex_name(lx, &tok),
                        lx->line);
            break;
        case OTK_ERROR: break;
        default:
            ofile_token_free(&tok);
            _report_cut(lx, "Syntax error on line %d.  Expected object keyword.  Skipping until next object",
                        lx->line);
            break;
        }
        _skip_to_object(lx);
        lx->depth = 0;
        return k_parse_error;
    }
}

// Appends the objects read to the context's object table, in reading order.
int _append_objects(obj_context *ctx, std::vector<obj *> &objects) {
    if (objects.empty()) return 0;
    const std::int64_t needed = std::int64_t{ctx->object_count} + static_cast<std::int64_t>(objects.size());
    if (needed > 0x7FFFFFFF) return k_out_of_memory;
    if (needed > ctx->object_table_capacity) {
        std::int64_t fresh = std::max<std::int64_t>(needed, std::int64_t{ctx->object_table_capacity} * 2);
        fresh = std::min<std::int64_t>(fresh, 0x7FFFFFFF);
        auto *grown = static_cast<obj_table_row *>(
            std::realloc(ctx->object_table, static_cast<std::size_t>(fresh) * sizeof(obj_table_row)));
        if (grown == nullptr) return k_out_of_memory;
        ctx->object_table = grown;
        ctx->object_table_capacity = static_cast<std::int32_t>(fresh);
    }
    // A context resolved before keeps a visible list that must cover the new objects too; they
    // are visible until the next resolution decides.
    if (ctx->visible_objects != nullptr) {
        if (ctx->list_arena == nullptr) ctx->list_arena = arena_new(k_arena_block);
        const std::size_t count = static_cast<std::size_t>(ctx->visible_count) + objects.size();
        auto *list = ctx->list_arena != nullptr
                         ? static_cast<std::int32_t *>(arena_alloc(ctx->list_arena, count * sizeof(std::int32_t)))
                         : nullptr;
        if (list == nullptr) return k_out_of_memory;
        std::memcpy(list, ctx->visible_objects, static_cast<std::size_t>(ctx->visible_count) * sizeof(std::int32_t));
        for (std::size_t i = 0; i < objects.size(); ++i)
            list[static_cast<std::size_t>(ctx->visible_count) + i] = ctx->object_count + static_cast<std::int32_t>(i);
        ctx->visible_objects = list;
        ctx->visible_count = static_cast<std::int32_t>(count);
        if ((ctx->flags & 1) != 0) ctx->flags &= ~2u;
    } else {
        ctx->visible_count = static_cast<std::int32_t>(needed);
    }
    for (obj *o : objects) ctx->object_table[ctx->object_count++] = obj_table_row{o->name, o->number, o};
    objects.clear();
    return 0;
}

struct _HandlerSource {
    ofile_line_source base;
    int (*read)(void *user, char *buffer, int capacity);
    void *user;
};

int _handler_read(char *buffer, int capacity, ofile_line_source *self) {
    auto *s = reinterpret_cast<_HandlerSource *>(self);
    return s->read(s->user, buffer, capacity);
}

} // namespace

int ofile_read(ofile_line_source *source, const ofile_message_sink *messages, obj_context *context,
               int header_required, int max_items) {
    if (source == nullptr || context == nullptr) return k_bad_argument;
    ofile_install_hooks();
    auto lexer = std::make_unique<ofile_lexer>();
    Lexer *lx = lexer.get();
    ofile_lex_init(context, source, messages, lx);
    ofile_token tok;
    if (header_required != 0) {
        bool found = ofile_lex_next(lx, &tok) == OTK_VERSION;
        if (found) {
            found = ofile_lex_next(lx, &tok) == OTK_STRING;
            ofile_token_free(&tok);
        }
        if (found) found = ofile_lex_next(lx, &tok) == OTK_SEMICOLON;
        if (!found) {
            ofile_token_free(&tok);
            ofile_emit(messages, "Object language file header not found");
            return k_bad_format;
        }
    }
    if (ofile_lex_next(lx, &tok) == OTK_CHARSET) {
        bool complete = ofile_lex_next(lx, &tok) == OTK_INTEGER;
        if (complete) {
            lx->charset = tok.number;
            complete = ofile_lex_next(lx, &tok) == OTK_SEMICOLON;
        }
        if (!complete) {
            ofile_token_free(&tok);
            _skip_to_semicolon(lx);
        }
    } else {
        ofile_lex_push_back(lx, &tok);
    }
    std::vector<obj *> objects;
    bool failed = false;
    for (int calls = 0; max_items <= 0 || calls < max_items; ++calls) {
        obj *o = nullptr;
        const int rc = _read_item(lx, &o);
        if (rc == k_end_of_input) break;
        if (rc == 0 && o != nullptr) {
            objects.push_back(o);
        } else if (rc == k_parse_error) {
            failed = true;
        }
    }
    if (const int rc = _append_objects(context, objects); rc != 0) {
        for (obj *o : objects) obj_free(o);
        return rc;
    }
    context->charset = lx->charset;
    context->changed = 0;
    return failed ? k_parse_error : 0;
}

int obj_read_text_new(const char *text, const ofile_message_sink *messages, obj_context **out_context) {
    if (out_context == nullptr) return k_bad_argument;
    *out_context = nullptr;
    obj_context *ctx = obj_context_new();
    if (ctx == nullptr) return k_out_of_memory;
    ofile_text_source source;
    ofile_text_source_init(&source, text, text != nullptr ? std::strlen(text) : 0);
    const int rc = ofile_read(&source.base, messages, ctx, 1, 0);
    if (rc != 0) {
        obj_context_free(ctx);
        return rc;
    }
    *out_context = ctx;
    return 0;
}

int obj_read_text(obj_context *context, const ofile_message_sink *messages, const char *text) {
    if (context == nullptr) return k_bad_argument;
    ofile_text_source source;
    ofile_text_source_init(&source, text, text != nullptr ? std::strlen(text) : 0);
    return ofile_read(&source.base, messages, context, 0, 0);
}

int obj_read_stream(obj_context *context, const ofile_message_sink *messages,
                    int (*read_handler)(void *user, char *buffer, int capacity), void *user, int max_objects) {
    if (context == nullptr || read_handler == nullptr) return k_bad_argument;
    _HandlerSource source{{_handler_read}, read_handler, user};
    return ofile_read(&source.base, messages, context, 0, max_objects);
}

} // namespace Vantrel::Base

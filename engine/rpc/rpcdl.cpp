#include "engine/rpc/rpcdl.hpp"

#include "engine/base/err_obj.hpp"
#include "engine/rpc/rpc_internal.hpp"
#include "engine/rpc/rpccommon_types.hpp"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>
#include <vector>

namespace Vantrel::Rpc {

using namespace Base;
using detail::get_u16;
using detail::get_u32;
using detail::get_u8;
using detail::put_u16;
using detail::put_u32;
using detail::put_u8;

namespace {

constexpr const char *routine = "rpcdl";
constexpr std::size_t max_details = 5120;

int oom(err_obj *err, int line) { return detail::set_error(err, routine, line, ERR_SEVERITY_CRITICAL, ERR_OUT_OF_MEMORY); }

bool names_equal(const char *a, const char *b) {
    return a != nullptr && b != nullptr && strcasecmp(a, b) == 0;
}

// The flags the message layer uses to decide whether an argument carries a present byte and is
// held by pointer. A type that is held by pointer but whose first registered encoding is not
// version 1 would be coded as a scalar into the 8-byte inline word; such arguments are refused.
int argument_flags(const rpc_protocol *protocol, std::uint32_t type_id, std::uint32_t *flags) {
    const rpc_type_entry *entry = rpcdl_find_type(protocol, type_id);
    if (entry == nullptr) return 100069;
    *flags = rpcdl_type_flags(protocol, type_id);
    if (*flags == 0 && entry->flags != 0) return ERR_BAD_TYPE;
    return 0;
}

// ---- encoding -----------------------------------------------------------------------------

int encode_args(const rpc_protocol *protocol, const rpc_peer_encodings *peer, message_stream *s, const rpc_args *list,
                bool named, err_obj *err) {
    const std::uint32_t count = list != nullptr ? list->count : 0;
    if (count > 255) {
        detail::set_error(err, routine, __LINE__, ERR_SEVERITY_CRITICAL, ERR_HANDLER_FAILURE);
        errobj_set_details(err, "more than 255 arguments in one list");
        return -1;
    }
    if (put_u8(s, static_cast<std::uint8_t>(count), err) != 0) return -1;
    for (std::uint32_t i = 0; i < count; ++i) {
        const rpc_arg *a = list->args[i];
        if (a == nullptr) {
            detail::set_error(err, routine, __LINE__, ERR_SEVERITY_ERROR, ERR_BAD_ARGUMENT);
            return -1;
        }
        if (named) {
            const std::size_t n = a->name != nullptr ? std::strlen(a->name) : 0;
            if (n > 255) {
                detail::set_error(err, routine, __LINE__, ERR_SEVERITY_ERROR, ERR_BAD_ARGUMENT);
                errobj_set_details(err, "argument name longer than 255 bytes");
                return -1;
            }
            if (put_u8(s, static_cast<std::uint8_t>(n), err) != 0 || (n > 0 && stream_write(s, a->name, n, err) != 0))
                return -1;
        }
        std::uint32_t flags = 0;
        if (int rc = argument_flags(protocol, a->type_id, &flags); rc != 0) {
            detail::set_error(err, routine, __LINE__, ERR_SEVERITY_ERROR, rc == ERR_BAD_TYPE ? ERR_BAD_TYPE : 100069);
            return -1;
        }
        if (put_u16(s, a->type_id, err) != 0) return -1;
        if (flags != 0) {
            const bool present = a->value != nullptr;
            if (put_u8(s, present ? 1 : 0, err) != 0) return -1;
            if (!present) continue;
            if (rpcdl_call_type_codec(protocol, peer, a->type_id, s, 0, a->inline_word.i32, a->value, err) != 0) return -1;
        } else {
            if (rpcdl_call_type_codec(protocol, peer, a->type_id, s, 0, 0, &a->inline_word, err) != 0) return -1;
        }
    }
    return 0;
}

// ---- decoding -----------------------------------------------------------------------------

int decode_args(const rpc_decode_context *ctx, const rpc_peer_encodings *peer, message_stream *s, rpc_args **out,
                bool named, err_obj *err) {
    std::uint8_t count = 0;
    if (get_u8(s, &count, err) != 0) return -1;
    rpc_args *list = rpc_args_new_empty();
    if (list == nullptr) return oom(err, __LINE__);
    *out = list;
    for (std::uint32_t i = 0; i < count; ++i) {
        char name[256] = "";
        if (named) {
            std::uint8_t length = 0;
            if (get_u8(s, &length, err) != 0 || (length > 0 && stream_read(s, name, length, err) != 0)) return -1;
            name[length] = '\0';
        }
        std::uint16_t type_id = 0;
        if (get_u16(s, &type_id, err) != 0) return -1;
        rpc_arg *a = rpc_arg_new(named ? name : nullptr, type_id);
        if (a == nullptr) return oom(err, __LINE__);
        if (rpc_args_append(list, a, false, err) != 0) {
            rpc_arg_free_record(a);
            return ERR_OUT_OF_MEMORY;
        }
        std::uint32_t flags = 0;
        if (int rc = argument_flags(ctx->protocol, type_id, &flags); rc != 0) {
            detail::set_error(err, routine, __LINE__, ERR_SEVERITY_ERROR, rc == ERR_BAD_TYPE ? ERR_DECODE : 100069);
            char text[80];
            std::snprintf(text, sizeof text, "argument of type id 0x%x", type_id);
            errobj_set_details(err, text);
            return -1;
        }
        if (flags != 0) {
            std::uint8_t present = 0;
            if (get_u8(s, &present, err) != 0) {
                detail::wrap_error(err, routine, __LINE__, ERR_SEVERITY_ERROR, ERR_DECODE);
                return -1;
            }
            if (present == 0) continue;
        }
        const rpc_type_version *v = nullptr;
        if (rpcdl_find_codec(ctx->protocol, type_id, peer, &v, nullptr, err) != 0) return -1;
        a->decoded_with = v;
        const int rc = flags != 0 ? rpcdl_decode_value(ctx->protocol, peer, type_id, 0, &a->inline_word.i32, &a->value, s, err)
                                  : rpcdl_decode_value(ctx->protocol, peer, type_id, RPC_CALLER_STORAGE, nullptr,
                                                       &a->inline_word, s, err);
        if (rc != 0) return rc;
    }
    return 0;
}

// ---- packaging ----------------------------------------------------------------------------

const rpc_arg_decl_list *intermediate_list(const rpc_message_entry *e, std::int32_t kind) {
    for (std::int32_t i = 0; i < e->intermediate_count; ++i)
        if (e->intermediates[i].selector == kind) return &e->intermediates[i];
    return nullptr;
}

const rpc_message_entry *entry_for(const rpc_protocol *protocol, const rpc_message *m, std::uint32_t number,
                                   std::uint32_t version) {
    if (rpc_message_is_error(m)) return rpcdl_find_message(protocol, RPC_MSG_ERROR_XFER, 1);
    if (rpc_message_flag(m, RPC_BIT_REPLY) && rpc_message_flag(m, RPC_BIT_PROGRESS))
        return rpcdl_find_message(protocol, RPC_MSG_PROGRESS_XFER, 1);
    return rpcdl_find_message(protocol, number, version);
}

// The declared list a message is checked against; null with the error set when the reply kind
// has no list.
const rpc_arg_decl_list *declared_list(const rpc_protocol *protocol, const rpc_message_entry *e, const rpc_message *m,
                                       err_obj *err) {
    if (!rpc_message_flag(m, RPC_BIT_REPLY) && !rpc_message_is_error(m)) return &e->in_list;
    if (rpc_message_flag(m, RPC_BIT_FINAL) || rpc_message_is_error(m) || rpc_message_flag(m, RPC_BIT_PROGRESS))
        return &e->out_list;
    const rpc_arg_decl_list *list = intermediate_list(e, static_cast<std::int8_t>(m->reply_kind));
    if (list == nullptr) {
        rpcdl_message_error(err, false, routine, __LINE__, ERR_SEVERITY_ERROR, 100146, protocol, m, nullptr, nullptr);
        detail::wrap_error(err, routine, __LINE__, ERR_SEVERITY_CRITICAL, ERR_HANDLER_FAILURE);
    }
    return list;
}

bool matches(const rpc_arg *a, const rpc_arg_decl &d) { return a != nullptr && a->type_id == d.type_id && names_equal(a->name, d.name); }

void append_text(std::string &out, const char *format, ...) __attribute__((format(printf, 2, 3)));
void append_text(std::string &out, const char *format, ...) {
    char buffer[512];
    va_list args;
    va_start(args, format);
    std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    out += buffer;
}

std::string describe_list(const rpc_protocol *protocol, const rpc_args *list) {
    constexpr std::size_t cap = 799; // each list's text fits an 800-byte buffer
    std::string out;
    if (list == nullptr) return out;
    for (std::uint32_t i = 0; i < list->count && out.size() < cap; ++i) {
        const rpc_arg *a = list->args[i];
        if (a == nullptr) continue;
        const rpc_type_entry *e = rpcdl_find_type(protocol, a->type_id);
        if (e != nullptr && e->printer != nullptr) {
            char *text = e->printer(protocol, a);
            if (text != nullptr) out += text;
            std::free(text);
        } else {
            append_text(out, "[0x%x]", a->type_id);
        }
        out += ", ";
    }
    if (out.size() > cap) out.resize(cap);
    return out;
}

} // namespace

// ---- messages -----------------------------------------------------------------------------

bool rpc_message_flag(const rpc_message *m, std::int32_t bit) { return m != nullptr && bitset_test(m->flags, bit); }

bool rpc_message_is_raw_reply(const rpc_message *m) {
    return rpc_message_flag(m, RPC_BIT_REPLY) && !rpc_message_flag(m, RPC_BIT_FINAL) && rpc_message_flag(m, RPC_BIT_RAW);
}

bool rpc_message_is_error(const rpc_message *m) {
    return m != nullptr && (m->flags == nullptr || rpc_message_flag(m, RPC_BIT_ERROR));
}

rpc_message *rpc_message_new(err_obj *err) {
    auto *m = static_cast<rpc_message *>(std::calloc(1, sizeof(rpc_message)));
    if (m == nullptr) oom(err, __LINE__);
    return m;
}

void rpc_message_free(const rpc_protocol *protocol, rpc_message *m) {
    if (m == nullptr) return;
    bitset_free(m->flags);
    rpc_args_free(protocol, m->positional);
    rpc_args_free(protocol, m->named);
    std::free(m);
}

int rpcdl_message_error(err_obj *err, bool wrap, const char *where, int line, int severity, int number,
                        const rpc_protocol *protocol, const rpc_message *message, const rpc_arg_decl *declared,
                        const rpc_arg *received) {
    if (err == nullptr) return number;
    if (wrap)
        errobj_wrap(err, where, line, severity, number, err);
    else
        errobj_set(err, where, line, severity, number);
    std::string text = message != nullptr ? rpcdl_describe(protocol, message, true) : std::string();
    text += "\n";
    if (declared != nullptr)
        append_text(text, "Parameter: {%s,%d,%s}\n", declared->name, static_cast<int>(declared->type_id),
                    declared->required ? "required" : "optional");
    if (received != nullptr)
        append_text(text, "Argument: {%s,%d}\n", received->name != nullptr ? received->name : "",
                    static_cast<int>(received->type_id));
    if (text.size() > max_details - 1) text.resize(max_details - 1);
    errobj_set_details(err, text.c_str());
    return number;
}

int rpcdl_encode_msg(const rpc_protocol *protocol, message_stream *stream, rpc_message *m, err_obj *err) {
    auto failed = [&](int line) {
        if (err != nullptr && err->number != ERR_HANDLER_FAILURE) errobj_wrap(err, routine, line, ERR_SEVERITY_ERROR, ERR_ENCODE, err);
        return -1;
    };
    if (m == nullptr || m->flags == nullptr) {
        detail::set_error(err, routine, __LINE__, ERR_SEVERITY_ERROR, ERR_ENCODE);
        return -1;
    }
    if (put_u32(stream, m->request_number, err) != 0) return failed(__LINE__);
    if (bitset_write(m->flags, stream, err) != 0) return failed(__LINE__);
    if (rpc_message_flag(m, RPC_BIT_REPLY)) {
        if (put_u8(stream, m->reply_kind, err) != 0) return failed(__LINE__);
    } else {
        if (put_u16(stream, m->message_number, err) != 0 || put_u8(stream, m->version, err) != 0) return failed(__LINE__);
    }
    if (rpc_message_is_raw_reply(m)) return 0;
    const rpc_peer_encodings peer = rpcdl_peer_encodings(protocol, m->channel);
    if (encode_args(protocol, &peer, stream, m->positional, false, err) != 0) return failed(__LINE__);
    if (encode_args(protocol, &peer, stream, m->named, true, err) != 0) return failed(__LINE__);
    return 0;
}

int rpcdl_decode_header(const rpc_decode_context *ctx, message_stream *s, rpc_message **out, err_obj *err) {
    *out = nullptr;
    rpc_message *m = rpc_message_new(err);
    if (m == nullptr) return ERR_OUT_OF_MEMORY;
    auto fail = [&](int line) {
        rpc_message_free(ctx->protocol, m);
        detail::wrap_error(err, routine, line, ERR_SEVERITY_ERROR, ERR_DECODE);
        return ERR_DECODE;
    };
    if (get_u32(s, &m->request_number, err) != 0) return fail(__LINE__);
    if (bitset_read(&m->flags, s, err) != 0) return fail(__LINE__);
    if (m->flags->nbits < rpc_flag_bits && bitset_grow(&m->flags, rpc_flag_bits) != 0) {
        rpc_message_free(ctx->protocol, m);
        return oom(err, __LINE__);
    }
    if (rpc_message_flag(m, RPC_BIT_REPLY)) {
        if (get_u8(s, &m->reply_kind, err) != 0) return fail(__LINE__);
        *out = m;
        return 0;
    }
    if (get_u16(s, &m->message_number, err) != 0 || get_u8(s, &m->version, err) != 0) return fail(__LINE__);
    // A received request is never taken for an error message.
    bitset_clear(m->flags, RPC_BIT_ERROR);
    *out = m;
    const rpc_message_entry *e = rpcdl_find_message(ctx->protocol, m->message_number, m->version);
    if (e == nullptr)
        return rpcdl_message_error(err, false, routine, __LINE__, ERR_SEVERITY_ERROR, 100045, ctx->protocol, m, nullptr,
                                   nullptr);
    // The abort message is served by the runtime itself, not by a handler.
    const bool runtime_served = m->message_number == RPC_MSG_ABORT && m->version == 1;
    if (e->handler == nullptr && !runtime_served)
        return rpcdl_message_error(err, false, routine, __LINE__, ERR_SEVERITY_ERROR, 100047, ctx->protocol, m, nullptr,
                                   nullptr);
    if (ctx->protocol->admission_hook != nullptr && !runtime_served) {
        if (int rc = ctx->protocol->admission_hook(ctx->owner, e->admission_class, err); rc != 0) {
            if (err != nullptr && err->number == 0) errobj_set(err, routine, __LINE__, ERR_SEVERITY_ERROR, rc);
            return rc;
        }
    }
    return 0;
}

int rpcdl_decode_body(const rpc_decode_context *ctx, message_stream *s, rpc_message *m, err_obj *err) {
    if (rpc_message_is_raw_reply(m)) return 0;
    const rpc_peer_encodings peer = rpcdl_peer_encodings(ctx->protocol, ctx->channel);
    if (decode_args(ctx, &peer, s, &m->positional, false, err) != 0 ||
        decode_args(ctx, &peer, s, &m->named, true, err) != 0) {
        return rpcdl_message_error(err, true, routine, __LINE__, ERR_SEVERITY_ERROR, ERR_DECODE, ctx->protocol, m,
                                   nullptr, nullptr);
    }
    return 0;
}

int rpcdl_decode_msg(const rpc_decode_context *ctx, message_stream *s, rpc_message **out, bool *header_read,
                     err_obj *err) {
    *out = nullptr;
    if (header_read != nullptr) *header_read = false;
    rpc_message *m = nullptr;
    const int rc = rpcdl_decode_header(ctx, s, &m, err);
    if (m == nullptr) return rc;
    if (header_read != nullptr) *header_read = true;
    if (rc == 0 && rpcdl_decode_body(ctx, s, m, err) == 0) {
        *out = m;
        return 0;
    }
    if (header_read != nullptr) {
        *out = m;
    } else {
        rpc_message_free(ctx->protocol, m);
    }
    return rc != 0 ? rc : ERR_DECODE;
}

// ---- packaging ----------------------------------------------------------------------------

rpc_message *validate_and_package_message(const rpc_protocol *protocol, std::uint32_t number, std::uint32_t version,
                                          rpc_args *arguments, bool reply, bool final, bool error, bool progress,
                                          std::int32_t reply_kind, err_obj *err) {
    rpc_message *m = rpc_message_new(err);
    if (m == nullptr) return nullptr;
    m->flags = bitset_new(rpc_flag_bits);
    if (m->flags == nullptr) {
        std::free(m);
        oom(err, __LINE__);
        return nullptr;
    }
    m->message_number = static_cast<std::uint16_t>(number);
    m->version = static_cast<std::uint8_t>(version);
    m->reply_kind = static_cast<std::uint8_t>(reply_kind);
    if (reply) bitset_set(m->flags, RPC_BIT_REPLY);
    if (final) bitset_set(m->flags, RPC_BIT_FINAL);
    if (progress && reply) bitset_set(m->flags, RPC_BIT_PROGRESS);
    if (error) bitset_set(m->flags, RPC_BIT_ERROR);
    auto fail = [&]() {
        rpc_message_free(protocol, m);
        return static_cast<rpc_message *>(nullptr);
    };

    const rpc_message_entry *e = entry_for(protocol, m, number, version);
    if (e == nullptr) {
        rpcdl_message_error(err, false, "validate_and_package_message", __LINE__, ERR_SEVERITY_ERROR, 100045, protocol,
                            m, nullptr, nullptr);
        return fail();
    }
    const rpc_arg_decl_list *decl = declared_list(protocol, e, m, err);
    if (decl == nullptr) return fail();
    const std::uint32_t given = arguments != nullptr ? arguments->count : 0;
    if (decl->raw != 0) {
        if (given > 0) {
            detail::set_error(err, "validate_and_package_message", __LINE__, ERR_SEVERITY_CRITICAL, ERR_HANDLER_FAILURE);
            errobj_set_details(err, "arguments given for a raw-data reply");
            return fail();
        }
        bitset_set(m->flags, RPC_BIT_RAW);
        if (reply && !final && decl->unlogged) m->unlogged = 1;
        return m;
    }

    // Leading required arguments go, in declared order, into the positional list; every other
    // given argument goes, in given order, into the named list.
    std::vector<std::int32_t> positional;
    std::vector<bool> used(given, false);
    for (std::uint32_t d = 0; d < decl->count; ++d) {
        std::int32_t found = -1;
        for (std::uint32_t g = 0; g < given && found < 0; ++g)
            if (!used[g] && matches(arguments->args[g], decl->args[d])) found = static_cast<std::int32_t>(g);
        if (found < 0) {
            if (decl->args[d].required) {
                rpcdl_message_error(err, false, "validate_and_package_message", __LINE__, ERR_SEVERITY_ERROR, 100049,
                                    protocol, m, &decl->args[d], nullptr);
                return fail();
            }
            continue;
        }
        if (d < decl->required_count && decl->args[d].required) {
            used[found] = true;
            positional.push_back(found);
        }
    }
    for (std::uint32_t g = 0; g < given; ++g) {
        if (used[g]) continue;
        bool known = false;
        for (std::uint32_t d = 0; d < decl->count && !known; ++d) known = matches(arguments->args[g], decl->args[d]);
        if (!known) {
            rpcdl_message_error(err, false, "validate_and_package_message", __LINE__, ERR_SEVERITY_ERROR, 100046,
                                protocol, m, nullptr, arguments->args[g]);
            return fail();
        }
    }

    m->positional = rpc_args_new_empty();
    m->named = rpc_args_new_empty();
    if (m->positional == nullptr || m->named == nullptr) {
        oom(err, __LINE__);
        return fail();
    }
    const bool owning = reply || error;
    rpc_args_set_borrowed(m->positional, true); // borrowed until filled
    rpc_args_set_borrowed(m->named, true);
    for (std::int32_t g : positional)
        if (rpc_args_append(m->positional, arguments->args[g], rpc_args_is_taken(arguments, g), err) != 0) return fail();
    for (std::uint32_t g = 0; g < given; ++g)
        if (!used[g] && rpc_args_append(m->named, arguments->args[g], rpc_args_is_taken(arguments, g), err) != 0)
            return fail();
    if (owning) {
        rpc_args_set_borrowed(m->positional, false);
        rpc_args_set_borrowed(m->named, false);
        if (arguments != nullptr) rpc_args_set_borrowed(arguments, true);
    }
    if (reply && !final && decl->unlogged) m->unlogged = 1;
    return m;
}

int validate_and_unpackage_message(const rpc_protocol *protocol, rpc_message *m, rpc_args **ordered,
                                   rpc_handler_fn *handler, err_obj *err) {
    *ordered = nullptr;
    if (handler != nullptr) *handler = nullptr;
    const rpc_message_entry *e = entry_for(protocol, m, m->message_number, m->version);
    if (e == nullptr)
        return rpcdl_message_error(err, false, "validate_and_unpackage_message", __LINE__, ERR_SEVERITY_ERROR, 100045,
                                   protocol, m, nullptr, nullptr);
    const rpc_arg_decl_list *decl = declared_list(protocol, e, m, err);
    if (decl == nullptr) return err != nullptr ? err->number : 100146;

    rpc_args *pos = m->positional;
    rpc_args *named = m->named;
    const std::uint32_t npos = pos != nullptr ? pos->count : 0;
    for (std::uint32_t i = 0; i < npos && i < decl->count; ++i) {
        rpc_arg *a = pos->args[i];
        if (a == nullptr) continue;
        if (a->type_id != decl->args[i].type_id)
            return rpcdl_message_error(err, false, "validate_and_unpackage_message", __LINE__, ERR_SEVERITY_ERROR,
                                       100048, protocol, m, &decl->args[i], a);
        if (a->name == nullptr || !names_equal(a->name, decl->args[i].name)) {
            char *name = strdup(decl->args[i].name);
            if (name == nullptr) return oom(err, __LINE__);
            std::free(a->name);
            a->name = name;
        }
    }

    // Find each declared argument; remember where it was found.
    struct Found {
        rpc_args *list;
        std::uint32_t index;
    };
    std::vector<Found> found;
    for (std::uint32_t d = 0; d < decl->count; ++d) {
        Found f{nullptr, 0};
        for (rpc_args *list : {pos, named}) {
            if (list == nullptr || f.list != nullptr) continue;
            for (std::uint32_t i = 0; i < list->count; ++i)
                if (matches(list->args[i], decl->args[d])) {
                    f = Found{list, i};
                    break;
                }
        }
        if (f.list == nullptr) {
            if (decl->args[d].required)
                return rpcdl_message_error(err, false, "validate_and_unpackage_message", __LINE__, ERR_SEVERITY_ERROR,
                                           100049, protocol, m, &decl->args[d], nullptr);
            continue;
        }
        found.push_back(f);
    }

    rpc_args *list = nullptr;
    if (!found.empty()) {
        list = rpc_args_new_empty();
        if (list == nullptr) return oom(err, __LINE__);
        rpc_args_set_borrowed(list, true);
        for (const Found &f : found) {
            if (rpc_args_append(list, f.list->args[f.index], rpc_args_is_taken(f.list, f.index), err) != 0) {
                rpc_args_free(protocol, list);
                return ERR_OUT_OF_MEMORY;
            }
        }
        // When the message owns its arguments, the ordered list takes over those it found; what
        // it leaves behind (named arguments nobody declared) is released with the message.
        const bool message_owns = (pos == nullptr || !pos->borrowed) && (named == nullptr || !named->borrowed);
        if (message_owns) {
            rpc_args_set_borrowed(list, false);
            for (const Found &f : found) f.list->args[f.index] = nullptr;
        }
    }
    *ordered = list;
    if (handler != nullptr && !rpc_message_flag(m, RPC_BIT_REPLY)) *handler = e->handler;
    return 0;
}

int rpcdl_validate_received_reply(const rpc_protocol *protocol, rpc_message *reply, rpc_result **out, err_obj *err) {
    *out = nullptr;
    rpc_args *ordered = nullptr;
    if (int rc = validate_and_unpackage_message(protocol, reply, &ordered, nullptr, err); rc != 0) {
        (void)rc;
        return rpcdl_message_error(err, true, "rpcdl_validate_received_reply", __LINE__, ERR_SEVERITY_ERROR, 100050,
                                   protocol, reply, nullptr, nullptr);
    }
    rpc_result *result = rpc_result_new();
    if (result == nullptr) {
        rpc_args_free(protocol, ordered);
        return oom(err, __LINE__);
    }
    const bool final = rpc_message_flag(reply, RPC_BIT_REPLY) && rpc_message_flag(reply, RPC_BIT_FINAL);
    if (rpc_message_is_error(reply)) {
        rpc_arg *a = rpc_args_take(ordered, "error", RPC_TYPE_ERROR);
        auto *block = a != nullptr ? static_cast<rpc_error_block *>(a->value) : nullptr;
        if (block == nullptr) {
            block = rpc_error_block_new(nullptr);
            if (block == nullptr) {
                rpc_args_free(protocol, ordered);
                std::free(result);
                return oom(err, __LINE__);
            }
            errobj_set(&block->error, "rpcdl_validate_received_reply", __LINE__, ERR_SEVERITY_ERROR, 100050);
        }
        rpc_args_free(protocol, ordered);
        rpc_result_init_error_block(result, final, block);
    } else {
        if (ordered != nullptr && ordered->count == 0) {
            rpc_args_free(protocol, ordered);
            ordered = nullptr;
        }
        rpc_result_init_values(result, final, reply->reply_kind, ordered);
    }
    *out = result;
    return 0;
}

namespace {

// Packages a request whose arguments the message then owns (records and values).
int package_owned(const rpc_protocol *protocol, std::uint32_t number, std::uint32_t version, rpc_args *list,
                  bool reply, bool final, bool error, std::int32_t kind, rpc_message **out, err_obj *err) {
    rpc_message *m = validate_and_package_message(protocol, number, version, list, reply, final, error, false, kind, err);
    if (m == nullptr) return err != nullptr && err->number != 0 ? err->number : ERR_ENCODE;
    rpc_args_set_borrowed(m->positional, false);
    rpc_args_set_borrowed(m->named, false);
    rpc_args_set_borrowed(list, true);
    *out = m;
    return 0;
}

} // namespace

int make_abort_message(const rpc_protocol *protocol, std::uint32_t request_to_cancel, rpc_message **out, err_obj *err) {
    *out = nullptr;
    rpc_arg *number = arg_new_int32("request number", static_cast<std::int32_t>(request_to_cancel));
    rpc_arg *flags = arg_new_int32("flags", 0);
    rpc_args *list = nullptr;
    if (number != nullptr && flags != nullptr) {
        rpc_arg *const all[] = {number, flags, nullptr};
        list = rpc_args_from_array(false, all, err);
    }
    if (list == nullptr) {
        rpc_arg_free_record(number);
        rpc_arg_free_record(flags);
        return oom(err, __LINE__);
    }
    const int rc = package_owned(protocol, RPC_MSG_ABORT, 1, list, false, true, false, -1, out, err);
    if (rc != 0) rpc_args_set_borrowed(list, false);
    rpc_args_free(protocol, list);
    return rc;
}

int make_error_message(const rpc_protocol *protocol, const rpc_message *answered, const err_obj *error,
                       rpc_message **out, err_obj *err) {
    *out = nullptr;
    rpc_error_block *block = rpc_error_block_new(error);
    if (block == nullptr) return oom(err, __LINE__);
    rpc_arg *a = arg_new_error("error", block);
    if (a == nullptr) {
        rpc_release_error_value(protocol, block);
        return oom(err, __LINE__);
    }
    rpc_arg *const all[] = {a, nullptr};
    rpc_args *list = rpc_args_from_array(false, all, err);
    if (list == nullptr) {
        rpc_release_error_value(protocol, block);
        rpc_arg_free_record(a);
        return ERR_OUT_OF_MEMORY;
    }
    const bool reply = rpc_message_flag(answered, RPC_BIT_REPLY);
    const bool final = reply && rpc_message_flag(answered, RPC_BIT_FINAL);
    rpc_message *m = validate_and_package_message(protocol, answered->message_number, answered->version, list, reply,
                                                  final, true, false, -1, err);
    if (m == nullptr) {
        rpc_args_free(protocol, list);
        return err != nullptr && err->number != 0 ? err->number : ERR_ENCODE;
    }
    rpc_args_free(protocol, list); // borrowed now: frees only its array
    m->request_number = answered->request_number;
    m->channel = answered->channel;
    *out = m;
    return 0;
}

// ---- trace text -----------------------------------------------------------------------------

std::string rpcdl_describe(const rpc_protocol *protocol, const rpc_message *m, bool full) {
    std::string out;
    if (m == nullptr) return out;
    const bool reply = rpc_message_flag(m, RPC_BIT_REPLY);
    if (reply && !full)
        append_text(out, "0x%x\t\t\t", m->request_number);
    else
        append_text(out, "0x%x\t[0x%x]\t%d\t", m->request_number, m->message_number, m->version);
    if (m->flags != nullptr) {
        for (std::int32_t i = 0; i < m->flags->nbits; ++i) {
            if (!bitset_test(m->flags, i)) continue;
            switch (i) {
            case RPC_BIT_REPLY: out += 'R'; break;
            case RPC_BIT_FINAL: out += reply ? 'F' : 'U'; break;
            case RPC_BIT_ERROR: out += 'E'; break;
            case RPC_BIT_PROGRESS: out += 'P'; break;
            case RPC_BIT_RAW: out += 'S'; break;
            default: out += '?'; break;
            }
        }
    }
    out += '\t';
    if (rpc_message_is_error(m)) {
        const rpc_arg *a = rpc_args_find(m->positional, nullptr, RPC_TYPE_ERROR);
        if (a == nullptr) a = rpc_args_find(m->named, nullptr, RPC_TYPE_ERROR);
        if (a != nullptr && a->value != nullptr)
            out += errobj_text(&static_cast<const rpc_error_block *>(a->value)->error, ERRFMT_NO_NUMBER);
    } else {
        out += describe_list(protocol, m->positional);
        out += describe_list(protocol, m->named);
    }
    if (out.size() > 1023) out.resize(1023);
    return out;
}

char *rpcdl_describe_message(const rpc_protocol *protocol, const rpc_message *m, bool full) {
    const std::string text = rpcdl_describe(protocol, m, full);
    auto *buffer = static_cast<char *>(std::malloc(1024));
    if (buffer == nullptr) return nullptr;
    std::memcpy(buffer, text.c_str(), text.size() + 1);
    return buffer;
}

} // namespace Vantrel::Rpc

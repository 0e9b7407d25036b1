// The content of the five protocol definitions: the rows of protocol_listings.inc expanded into
// type and message tables, the declared arguments of the messages the engine serves and of the
// common messages, and the encoding references used by version negotiation.
#include "engine/rpc/rpc_args.hpp"
#include "engine/rpc/rpc_internal.hpp"
#include "engine/rpc/rpc_protocol.hpp"

#include <algorithm>
#include <deque>
#include <string>
#include <vector>

namespace Vantrel::Rpc::detail {

namespace {

struct TypeRow {
    std::uint32_t id;
    const char *name;
    std::uint32_t first_version;
    std::uint32_t last_version;
};

struct MessageRow {
    std::uint32_t number;
    const char *name;
    std::uint32_t first_version;
    std::uint32_t last_version;
    std::uint32_t admission_class;
    std::uint32_t own_thread;
    std::uint32_t served_version;
};

#include "engine/rpc/protocol_listings.inc"

// ---- declared arguments --------------------------------------------------------------------

constexpr std::uint32_t T_STRING = RPC_TYPE_STRING;
constexpr std::uint32_t T_UTF8 = RPC_TYPE_UTF8STRING;
constexpr std::uint32_t T_INT32 = RPC_TYPE_INT32;
constexpr std::uint32_t T_BOOL = RPC_TYPE_BOOLEAN;

template <std::size_t N> constexpr std::uint32_t required_of(const rpc_arg_decl (&a)[N]) {
    std::uint32_t n = 0;
    for (const rpc_arg_decl &d : a) n += d.required != 0 ? 1 : 0;
    return n;
}
template <std::size_t N> constexpr rpc_arg_decl_list list_of(const rpc_arg_decl (&a)[N], std::int32_t selector = -1) {
    return rpc_arg_decl_list{selector, static_cast<std::uint32_t>(N), required_of(a), a, 0, 0};
}
constexpr rpc_arg_decl_list empty_list{-1, 0, 0, nullptr, 0, 0};
constexpr rpc_arg_decl_list raw_list(std::int32_t selector) { return rpc_arg_decl_list{selector, 0, 0, nullptr, 1, 0}; }

// Common messages.
const rpc_arg_decl error_args[] = {{RPC_TYPE_ERROR, "error", 1}};
const rpc_arg_decl abort_args[] = {{T_INT32, "request number", 1}, {T_INT32, "flags", 1}};
const rpc_arg_decl progress_out[] = {
    {T_INT32, "type", 1}, {T_INT32, "current", 1}, {T_INT32, "total", 1}, {T_STRING, "text", 1}};
const rpc_arg_decl handshake_in[] = {{T_INT32, "reference", 1}, {RPC_TYPE_ENCODING_DATA_ARRAY, "type encodings", 1}};
const rpc_arg_decl handshake1_out[] = {{RPC_TYPE_ENCODING_DATA_ARRAY, "type encodings", 1}};
const rpc_arg_decl handshake2_out[] = {{RPC_TYPE_ENCODING_DATA_ARRAY, "type encodings", 1},
                                       {T_STRING, "string charset", 1}};

// The engine's messages.
const rpc_arg_decl client_term_notify_in[] = {
    {T_INT32, "type", 1}, {T_INT32, "source", 1}, {T_INT32, "reason", 1}, {T_STRING, "details", 1}};

const rpc_arg_decl plov1_in[] = {
    {T_STRING, "request", 1}, {T_STRING, "base path", 1}, {T_STRING, "freshness token", 1}, {T_STRING, "project", 0}};
const rpc_arg_decl plov2_in[] = {
    {T_STRING, "request", 1}, {T_STRING, "base path", 1}, {T_STRING, "freshness token", 1}, {T_BOOL, "ignore cache", 0}};
const rpc_arg_decl plov3_in[] = {{T_STRING, "request", 1},
                                 {T_STRING, "base path", 1},
                                 {T_STRING, "freshness token", 1},
                                 {T_BOOL, "ignore cache", 0},
                                 {T_INT32, "wwt version", 0}};
const rpc_arg_decl plov4_in[] = {{T_UTF8, "request", 1},
                                 {T_UTF8, "base path", 1},
                                 {T_UTF8, "freshness token", 1},
                                 {T_BOOL, "ignore cache", 0},
                                 {T_INT32, "wwt version", 0},
                                 {RPC_TYPE_INT32_ARRAY, "view ids", 0}};
const rpc_arg_decl plov6_in[] = {
    {T_UTF8, "request", 1}, {T_UTF8, "freshness token", 1}, {T_INT32, "wwt version", 1}, {T_BOOL, "ignore cache", 0}};
const rpc_arg_decl plov_old_kind1[] = {{T_STRING, "freshness token", 1}};
const rpc_arg_decl plov4_kind1[] = {{T_UTF8, "freshness token", 1}};
const rpc_arg_decl token_timing_kind1[] = {{T_UTF8, "freshness token", 1}, {T_UTF8, "timing info", 1}};
const rpc_arg_decl timing_kind1[] = {{T_UTF8, "timing info", 1}};

const rpc_arg_decl_list plov_old_replies[] = {list_of(plov_old_kind1, 1), raw_list(0)};
const rpc_arg_decl_list plov4_replies[] = {list_of(plov4_kind1, 1), raw_list(0)};
const rpc_arg_decl_list token_timing_replies[] = {list_of(token_timing_kind1, 1), raw_list(0)};
const rpc_arg_decl_list timing_replies[] = {list_of(timing_kind1, 1), raw_list(0)};
const rpc_arg_decl_list raw_only_replies[] = {raw_list(0)};

const rpc_arg_decl batch3_in[] = {{RPC_TYPE_UTF8STRING_ARRAY, "requests", 1},
                                  {RPC_TYPE_UTF8STRING_ARRAY, "freshness tokens", 1},
                                  {T_STRING, "project", 0},
                                  {T_INT32, "wwt version", 0},
                                  {T_BOOL, "ignore cache", 0}};
const rpc_arg_decl batch3_out[] = {{T_STRING, "timing", 1}};
const rpc_arg_decl batch3_kind1[] = {{T_INT32, "index", 1}};
const rpc_arg_decl batch3_kind2[] = {{RPC_TYPE_INT32_ARRAY, "indices", 1}, {RPC_TYPE_ERROBJ, "error", 1}};
const rpc_arg_decl_list batch3_replies[] = {raw_list(0), list_of(batch3_kind1, 1), list_of(batch3_kind2, 2)};

const rpc_arg_decl qvset1_in[] = {{T_UTF8, "request", 1}, {T_UTF8, "freshness token", 1}};
const rpc_arg_decl qvset_in[] = {{T_UTF8, "request", 1}, {T_INT32, "qvsr version", 1}};

struct Declaration {
    std::uint32_t number;
    std::uint32_t version;
    rpc_arg_decl_list in_list;
    rpc_arg_decl_list out_list;
    std::int32_t intermediate_count;
    const rpc_arg_decl_list *intermediates;
};

template <std::size_t N> constexpr std::int32_t n_of(const rpc_arg_decl_list (&)[N]) { return static_cast<std::int32_t>(N); }

const Declaration declarations[] = {
    {RPC_MSG_ERROR_XFER, 1, list_of(error_args), list_of(error_args), 0, nullptr},
    {RPC_MSG_ERROR_XFER, 2, list_of(error_args), list_of(error_args), 0, nullptr},
    {RPC_MSG_ABORT, 1, list_of(abort_args), empty_list, 0, nullptr},
    {RPC_MSG_PROGRESS_XFER, 1, empty_list, list_of(progress_out), 0, nullptr},
    {RPC_MSG_HANDSHAKE, 1, list_of(handshake_in), list_of(handshake1_out), 0, nullptr},
    {RPC_MSG_HANDSHAKE, 2, list_of(handshake_in), list_of(handshake2_out), 0, nullptr},
    {RPC_MSG_CLIENT_TERM_NOTIFY, 1, list_of(client_term_notify_in), empty_list, 0, nullptr},
    {RPC_MSG_QUIT, 1, empty_list, empty_list, 0, nullptr},
    {RPC_MSG_PLOV_REQUEST, 1, list_of(plov1_in), empty_list, n_of(plov_old_replies), plov_old_replies},
    {RPC_MSG_PLOV_REQUEST, 2, list_of(plov2_in), empty_list, n_of(plov_old_replies), plov_old_replies},
    {RPC_MSG_PLOV_REQUEST, 3, list_of(plov3_in), empty_list, n_of(plov_old_replies), plov_old_replies},
    {RPC_MSG_PLOV_REQUEST, 4, list_of(plov4_in), empty_list, n_of(plov4_replies), plov4_replies},
    {RPC_MSG_PLOV_REQUEST, 5, list_of(plov6_in), empty_list, n_of(token_timing_replies), token_timing_replies},
    {RPC_MSG_PLOV_REQUEST, 6, list_of(plov6_in), empty_list, n_of(token_timing_replies), token_timing_replies},
    {RPC_MSG_PLOV_REQUEST_BATCH, 3, list_of(batch3_in), list_of(batch3_out), n_of(batch3_replies), batch3_replies},
    {RPC_MSG_QUICKVIEW_SET_REQUEST, 1, list_of(qvset1_in), empty_list, n_of(raw_only_replies), raw_only_replies},
    {RPC_MSG_QUICKVIEW_SET_REQUEST, 2, list_of(qvset_in), empty_list, n_of(timing_replies), timing_replies},
    {RPC_MSG_QUICKVIEW_SET_REQUEST, 3, list_of(qvset_in), empty_list, n_of(token_timing_replies),
     token_timing_replies},
    {RPC_MSG_QUICKVIEW_SET_REQUEST, 4, list_of(qvset_in), empty_list, n_of(token_timing_replies),
     token_timing_replies},
};

// ---- encoding references -------------------------------------------------------------------

std::uint8_t v2[] = {2};
std::uint8_t v3[] = {3};
std::uint8_t v5[] = {5};
std::uint8_t v32[] = {3, 2};
std::uint8_t v43[] = {4, 3};
std::uint8_t v432[] = {4, 3, 2};
std::uint8_t v6543[] = {6, 5, 4, 3};
std::uint8_t v65432[] = {6, 5, 4, 3, 2};
std::uint8_t v10to5[] = {10, 9, 8, 7, 6, 5};

#define OFFER(id, versions) rpc_type_offer{id, static_cast<std::int32_t>(sizeof(versions)), versions}

const rpc_version_pair kxvp_baseline1[] = {{0x2005, 2}, {0x2006, 2}, {0x2008, 2}, {0x200a, 2}, {0x200e, 2}};
const rpc_type_offer kxvp_selectable1[] = {
    OFFER(0x2000, v2),   OFFER(0x2001, v2),     OFFER(0x2003, v32),    OFFER(0x2005, v10to5), OFFER(0x2009, v432),
    OFFER(0x2006, v43),  OFFER(0x2008, v43),    OFFER(0x200a, v6543),  OFFER(0x200f, v2),     OFFER(0x2012, v32),
    OFFER(0x2015, v2),   OFFER(0x201b, v65432), OFFER(0x201d, v32),    OFFER(0x201f, v5),     OFFER(0x2023, v2),
    OFFER(0x2033, v2),   OFFER(0x2036, v432),   OFFER(0x2037, v2),     OFFER(0x2038, v2),     OFFER(0x203a, v2),
    OFFER(0x203b, v2),
};
const rpc_type_offer kxvp_selectable0[] = {
    OFFER(0x2000, v2),   OFFER(0x2001, v2),     OFFER(0x2003, v32),   OFFER(0x2005, v10to5), OFFER(0x2009, v432),
    OFFER(0x2006, v432), OFFER(0x2008, v432),   OFFER(0x200a, v65432), OFFER(0x200e, v2),    OFFER(0x200f, v2),
    OFFER(0x2012, v32),  OFFER(0x2015, v2),     OFFER(0x201b, v65432), OFFER(0x201d, v32),   OFFER(0x201f, v5),
    OFFER(0x2023, v2),   OFFER(0x2033, v2),     OFFER(0x2036, v432),  OFFER(0x2037, v2),     OFFER(0x2038, v2),
    OFFER(0x203a, v2),   OFFER(0x203b, v2),
};
const rpc_type_offer atelion_selectable[] = {OFFER(0x7000, v2), OFFER(0x7001, v432), OFFER(0x7005, v32)};
const rpc_type_offer scheduler_selectable[] = {OFFER(0x400c, v2)};
const rpc_version_pair rpccommon_baseline1[] = {{0x1006, 2}, {0x1007, 2}};
const rpc_type_offer rpccommon_selectable1[] = {OFFER(0x1006, v3), OFFER(0x1007, v3)};
const rpc_type_offer rpccommon_selectable0[] = {OFFER(0x1006, v32), OFFER(0x1007, v32)};

#undef OFFER

template <std::size_t N> constexpr std::uint32_t count_of(const auto (&)[N]) { return static_cast<std::uint32_t>(N); }

const rpc_encoding_reference kxvp_references[] = {
    {1, count_of(kxvp_baseline1), kxvp_baseline1, count_of(kxvp_selectable1), kxvp_selectable1},
    {0, 0, nullptr, count_of(kxvp_selectable0), kxvp_selectable0},
};
const rpc_encoding_reference atelion_references[] = {
    {1, 0, nullptr, count_of(atelion_selectable), atelion_selectable},
    {0, 0, nullptr, count_of(atelion_selectable), atelion_selectable},
};
const rpc_encoding_reference production_references[] = {{1, 0, nullptr, 0, nullptr}, {0, 0, nullptr, 0, nullptr}};
const rpc_encoding_reference scheduler_references[] = {
    {1, 0, nullptr, count_of(scheduler_selectable), scheduler_selectable},
    {0, 0, nullptr, count_of(scheduler_selectable), scheduler_selectable},
};
const rpc_encoding_reference rpccommon_references[] = {
    {1, count_of(rpccommon_baseline1), rpccommon_baseline1, count_of(rpccommon_selectable1), rpccommon_selectable1},
    {0, 0, nullptr, count_of(rpccommon_selectable0), rpccommon_selectable0},
};

// ---- building ------------------------------------------------------------------------------

bool is_scalar(std::uint32_t id) {
    return (id >= RPC_TYPE_BYTE && id <= RPC_TYPE_DOUBLE) || id == RPC_TYPE_BOOLEAN;
}

struct Family {
    rpc_protocol protocol{};
    std::vector<rpc_type_entry> types;
    std::deque<std::vector<rpc_type_version>> versions; // stable storage per type
    std::deque<std::string> names;                      // "Array of: " names
    std::vector<rpc_message_entry> messages;
};

template <std::size_t NT, std::size_t NM>
void build(Family &f, const char *name, std::uint32_t family, const char *date, const TypeRow (*type_rows)[NT],
           const MessageRow (&message_rows)[NM], const rpc_encoding_reference *references, std::uint32_t reference_count) {
    auto add_type = [&f](std::uint32_t id, const char *type_name, std::uint32_t first, std::uint32_t last) {
        std::vector<rpc_type_version> &versions = f.versions.emplace_back();
        for (std::uint32_t v = first; v <= last; ++v) versions.push_back(rpc_type_version{v, nullptr, nullptr, nullptr});
        f.types.push_back(rpc_type_entry{id, type_name, is_scalar(id) ? 0u : 1u,
                                         static_cast<std::uint32_t>(versions.size()), versions.data(), nullptr});
    };
    if (type_rows != nullptr) {
        for (const TypeRow &row : *type_rows) {
            add_type(row.id, row.name, row.first_version, row.last_version);
            if (row.id == RPC_TYPE_INT_ARR_ZERO) continue; // has no array type
            const std::string &array_name = f.names.emplace_back(std::string("Array of: ") + row.name);
            add_type(row.id | RPC_ARRAY_BIT, array_name.c_str(), 1, 1);
        }
    }
    std::sort(f.types.begin(), f.types.end(), [](const rpc_type_entry &a, const rpc_type_entry &b) { return a.id < b.id; });

    for (const MessageRow &row : message_rows) {
        for (std::uint32_t v = row.first_version; v <= row.last_version; ++v) {
            rpc_message_entry e{};
            e.number = row.number;
            e.version = v;
            e.name = row.name;
            e.in_list = empty_list;
            e.out_list = empty_list;
            e.admission_class = row.admission_class;
            e.own_thread = row.own_thread;
            e.served = row.served_version == v ? 1 : 0;
            for (const Declaration &d : declarations) {
                if (d.number != row.number || d.version != v) continue;
                e.in_list = d.in_list;
                e.out_list = d.out_list;
                e.intermediate_count = d.intermediate_count;
                e.intermediates = d.intermediates;
            }
            f.messages.push_back(e);
        }
    }
    std::sort(f.messages.begin(), f.messages.end(), [](const rpc_message_entry &a, const rpc_message_entry &b) {
        return a.number != b.number ? a.number < b.number : a.version < b.version;
    });

    rpc_protocol &p = f.protocol;
    p.format[0] = p.format[1] = 1;
    p.date = date;
    p.name = name;
    p.family = family;
    p.type_count = static_cast<std::uint32_t>(f.types.size());
    p.types = f.types.data();
    p.message_count = static_cast<std::uint32_t>(f.messages.size());
    p.messages = f.messages.data();
    p.reference_count = reference_count;
    p.references = references;
}

void install(Family &f, const builtin_codec *codecs, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) {
        const builtin_codec &c = codecs[i];
        for (rpc_type_entry &e : f.types) {
            if (e.id != c.type_id) continue;
            if (c.printer != nullptr) e.printer = c.printer;
            for (std::uint32_t k = 0; k < e.version_count; ++k) {
                if (e.versions[k].version != c.version) continue;
                e.versions[k].encode = c.encode;
                e.versions[k].decode = c.decode;
                e.versions[k].release = c.release;
            }
        }
    }
}

struct Built {
    Family kxvp, atelion, production, scheduler, rpccommon;
    StaticDefinitions definitions{};

    Built() {
        build(kxvp, "kxvp", 2, "22 February 2004", &kxvp_type_rows, kxvp_message_rows, kxvp_references, 2);
        build(atelion, "atelion", 7, "09 September 2013", &atelion_type_rows, atelion_message_rows, atelion_references,
              2);
        build<1>(production, "production", 5, "22 February 2004", nullptr, production_message_rows,
                 production_references, 2);
        build(scheduler, "scheduler", 4, "29 November 2004", &scheduler_type_rows, scheduler_message_rows,
              scheduler_references, 2);
        build(rpccommon, "rpccommon", 1, "22 February 2004", &rpccommon_type_rows, rpccommon_message_rows,
              rpccommon_references, 2);
        kxvp.protocol.parent = &atelion.protocol;
        atelion.protocol.parent = &production.protocol;
        production.protocol.parent = &scheduler.protocol;
        scheduler.protocol.parent = &rpccommon.protocol;
        std::size_t n = 0;
        const builtin_codec *codecs = rpccommon_builtin_codecs(&n);
        install(rpccommon, codecs, n);
        codecs = rpccommon_auto_codecs(&n);
        install(rpccommon, codecs, n);
        for (rpc_message_entry &e : rpccommon.messages)
            if (e.number == RPC_MSG_HANDSHAKE && e.version == 2) e.handler = handshake_handler;
        definitions = StaticDefinitions{&kxvp.protocol, &atelion.protocol, &production.protocol, &scheduler.protocol,
                                        &rpccommon.protocol};
    }
};

} // namespace

const StaticDefinitions &static_definitions() {
    static Built built;
    return built.definitions;
}

} // namespace Vantrel::Rpc::detail

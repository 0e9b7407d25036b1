#include "engine/rpc/rpcdl_versioning.hpp"

#include "engine/base/err_obj.hpp"
#include "engine/rpc/rpc_internal.hpp"
#include "engine/rpc/rpccommon_types.hpp"
#include "engine/rpc/session_internal.hpp"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace Vantrel::Rpc {

using namespace Base;

namespace {

const rpc_encoding_reference *reference_of(const rpc_protocol *p, std::int32_t reference) {
    for (std::uint32_t i = 0; i < p->reference_count; ++i)
        if (static_cast<std::int32_t>(p->references[i].reference) == reference) return &p->references[i];
    return nullptr;
}

const rpc_type_offer *selectable_of(const rpc_encoding_reference *r, std::uint16_t type_id) {
    for (std::uint32_t i = 0; i < r->selectable_count; ++i)
        if (static_cast<std::uint16_t>(r->selectable[i].type_id) == type_id) return &r->selectable[i];
    return nullptr;
}

bool holds(const rpc_type_offer *o, std::uint8_t version) {
    for (std::int32_t i = 0; i < o->count; ++i)
        if (o->versions[i] == version) return true;
    return false;
}

rpc_type_offer *new_offer(std::uint16_t type_id, const std::vector<std::uint8_t> &versions) {
    auto *o = static_cast<rpc_type_offer *>(std::calloc(1, sizeof(rpc_type_offer)));
    if (o == nullptr) return nullptr;
    o->type_id = static_cast<std::int16_t>(type_id);
    o->count = static_cast<std::int32_t>(versions.size());
    if (!versions.empty()) {
        o->versions = static_cast<std::uint8_t *>(std::malloc(versions.size()));
        if (o->versions == nullptr) {
            std::free(o);
            return nullptr;
        }
        std::memcpy(o->versions, versions.data(), versions.size());
    }
    return o;
}

void free_offers(rpc_type_offer **array, std::int32_t count) {
    if (array == nullptr) return;
    for (std::int32_t i = 0; i < count; ++i) {
        if (array[i] == nullptr) continue;
        std::free(array[i]->versions);
        std::free(array[i]);
    }
    std::free(array);
}

} // namespace

int negotiate_type_encodings(const rpc_protocol *protocol, std::int32_t reference, std::int32_t count,
                             rpc_type_offer *const *offers, rpc_negotiated_list *out, err_obj *err) {
    *out = nullptr;
    auto list = std::make_shared<std::vector<rpc_negotiated_type>>();
    for (std::int32_t i = 0; i < count; ++i) {
        const rpc_type_offer *offer = offers[i];
        if (offer == nullptr) continue;
        const auto type_id = static_cast<std::uint16_t>(offer->type_id);
        const rpc_protocol *family = rpcdl_protocol_of_family(protocol, (type_id >> 12) & 0xf);
        if (family == nullptr || (type_id >> 12) == 0) continue;
        const rpc_encoding_reference *ref = reference_of(family, reference);
        if (ref == nullptr) {
            errobj_set(err, "negotiate_type_encodings", __LINE__, ERR_SEVERITY_ERROR, 100148);
            return 100148;
        }
        const rpc_type_offer *selectable = selectable_of(ref, type_id);
        if (selectable == nullptr) continue;
        // Down from the highest offered version until one is selectable here.
        int bound = 256;
        int agreed = 0;
        for (;;) {
            int candidate = -1;
            for (std::int32_t k = 0; k < offer->count && offer->versions != nullptr; ++k)
                if (offer->versions[k] < bound && offer->versions[k] > candidate) candidate = offer->versions[k];
            if (candidate < 0) break;
            if (holds(selectable, static_cast<std::uint8_t>(candidate))) {
                agreed = candidate;
                break;
            }
            bound = candidate;
        }
        if (agreed <= 1) continue; // version 1 is the default
        const rpc_type_version *entry = rpcdl_find_type_version(protocol, type_id, static_cast<std::uint64_t>(agreed));
        if (entry == nullptr) continue;
        try {
            list->insert(list->begin(), rpc_negotiated_type{type_id, entry});
        } catch (const std::bad_alloc &) {
            return detail::set_error(err, "negotiate_type_encodings", __LINE__, ERR_SEVERITY_CRITICAL, ERR_OUT_OF_MEMORY);
        }
    }
    *out = std::move(list);
    return 0;
}

namespace detail {

int handshake_handler(void *, std::uint32_t, std::uint32_t version, rpc_args *ordered, rpc_request *request,
                      err_obj *err) {
    rpc_session *session = rpc_request_session(request);
    rpc_protocol *protocol = rpc_session_protocol(session);
    std::int32_t reference = 0;
    arg_get_int32(ordered, "reference", &reference);
    std::int32_t count = 0;
    rpc_type_offer **offers = nullptr;
    arg_take_type_encodings(ordered, "type encodings", &count, &offers);

    int rc = 0;
    rpc_type_offer **reply = nullptr;
    std::int32_t reply_count = 0;
    if (offers != nullptr) {
        rpc_negotiated_list list;
        rc = negotiate_type_encodings(protocol, reference, count, offers, &list, err);
        if (rc == 0) rc = rpcdl_store_peer_encodings(protocol, rpc_request_channel(request), list, reference, err);
        if (rc == 0 && !list->empty()) {
            reply = static_cast<rpc_type_offer **>(std::calloc(list->size(), sizeof(rpc_type_offer *)));
            if (reply == nullptr) rc = set_error(err, "rpc_handshake_handler", __LINE__, ERR_SEVERITY_CRITICAL, ERR_OUT_OF_MEMORY);
            for (std::size_t i = 0; rc == 0 && i < list->size(); ++i) {
                const rpc_negotiated_type &n = (*list)[i];
                reply[i] = new_offer(n.type_id, {static_cast<std::uint8_t>(n.entry->version)});
                if (reply[i] == nullptr)
                    rc = set_error(err, "rpc_handshake_handler", __LINE__, ERR_SEVERITY_CRITICAL, ERR_OUT_OF_MEMORY);
                reply_count = static_cast<std::int32_t>(i + 1);
            }
        }
    }
    rpc_release_type_encodings(protocol, count, offers);
    // Nothing agreed (or nothing offered) is answered with an empty array, not with a null one.
    if (rc == 0 && reply == nullptr) {
        reply = static_cast<rpc_type_offer **>(std::calloc(1, sizeof(rpc_type_offer *)));
        if (reply == nullptr) rc = set_error(err, "rpc_handshake_handler", __LINE__, ERR_SEVERITY_CRITICAL, ERR_OUT_OF_MEMORY);
    }
    if (rc != 0) {
        free_offers(reply, reply_count);
        return rc;
    }
    rpc_arg *encodings = arg_new_type_encodings("type encodings", reply_count, reply);
    rpc_arg *charset = version >= 2 ? arg_new_string("string charset", const_cast<char *>(protocol->string_charset)) : nullptr;
    if (encodings == nullptr || (version >= 2 && charset == nullptr)) {
        free_offers(reply, reply_count);
        rpc_arg_free_record(encodings);
        rpc_arg_free_record(charset);
        return set_error(err, "rpc_handshake_handler", __LINE__, ERR_SEVERITY_CRITICAL, ERR_OUT_OF_MEMORY);
    }
    // The encodings belong to the reply; the charset is the protocol's own text, never released.
    rc = version >= 2 ? rpc_returns_owned(request, err, encodings, charset) : rpc_returns_owned(request, err, encodings);
    if (rc != 0) {
        free_offers(reply, reply_count);
        rpc_arg_free_record(encodings);
        rpc_arg_free_record(charset);
        return rc;
    }
    if (charset != nullptr) {
        const std::int32_t at = rpc_args_index(request->reply_values, "string charset", RPC_TYPE_STRING);
        if (at >= 0) rpc_args_set_taken(request->reply_values, static_cast<std::uint32_t>(at), true);
    }
    return 0;
}

} // namespace detail

std::vector<rpc_version_offer> rpc_default_offers(const rpc_protocol *protocol, std::int32_t reference) {
    std::vector<rpc_version_offer> out;
    for (const rpc_protocol *p = protocol; p != nullptr; p = p->parent) {
        const rpc_encoding_reference *r = reference_of(p, reference);
        if (r == nullptr) continue;
        for (std::uint32_t i = 0; i < r->selectable_count; ++i) {
            const rpc_type_offer &s = r->selectable[i];
            std::vector<std::uint8_t> versions(s.versions, s.versions + s.count);
            if (std::find(versions.begin(), versions.end(), 1) == versions.end()) versions.push_back(1);
            out.push_back(rpc_version_offer{static_cast<std::uint16_t>(s.type_id), std::move(versions)});
        }
    }
    return out;
}

int rpc_handshake(rpc_session *session, std::uintptr_t channel, std::int32_t reference,
                  const std::vector<rpc_version_offer> &offers, std::string *charset, err_obj *err) {
    rpc_protocol *protocol = rpc_session_protocol(session);
    const auto count = static_cast<std::int32_t>(offers.size());
    rpc_type_offer **array = count > 0 ? static_cast<rpc_type_offer **>(std::calloc(offers.size(), sizeof(rpc_type_offer *))) : nullptr;
    if (count > 0 && array == nullptr)
        return detail::set_error(err, "rpc_handshake", __LINE__, ERR_SEVERITY_CRITICAL, ERR_OUT_OF_MEMORY);
    for (std::int32_t i = 0; i < count; ++i) {
        array[i] = new_offer(offers[i].type_id, offers[i].versions);
        if (array[i] == nullptr) {
            free_offers(array, count);
            return detail::set_error(err, "rpc_handshake", __LINE__, ERR_SEVERITY_CRITICAL, ERR_OUT_OF_MEMORY);
        }
    }
    rpc_arg *ref = arg_new_int32("reference", reference);
    rpc_arg *encodings = arg_new_type_encodings("type encodings", count, array);
    rpc_args args{};
    int rc = 0;
    if (ref == nullptr || encodings == nullptr || rpc_args_make(&args, err, ref, encodings) != 0) {
        rpc_args_set_borrowed(&args, true);
        rpc_args_clear(protocol, &args);
        rpc_arg_free_record(ref);
        rpc_arg_free_record(encodings);
        free_offers(array, count);
        return detail::set_error(err, "rpc_handshake", __LINE__, ERR_SEVERITY_CRITICAL, ERR_OUT_OF_MEMORY);
    }
    rpc_result *result = nullptr;
    rc = rpc_remote_call_timed(session, channel, RPC_MSG_HANDSHAKE, 2, &args, nullptr, nullptr, std::nullopt, &result,
                               err);
    rpc_args_clear(protocol, &args); // frees the records; the values are ours
    free_offers(array, count);
    if (rc != 0) return rc;

    if (const err_obj *e = rpc_result_error(result)) {
        errobj_copy(err, e);
        rc = e->number != 0 ? e->number : 100132;
        rpc_result_free(protocol, result);
        return rc;
    }
    rpc_args *values = rpc_result_values(result);
    std::int32_t agreed_count = 0;
    rpc_type_offer **agreed = nullptr;
    if (rpc_arg *a = rpc_args_find(values, "type encodings", RPC_TYPE_ENCODING_DATA_ARRAY)) {
        agreed_count = a->inline_word.i32;
        agreed = static_cast<rpc_type_offer **>(a->value);
    }
    auto list = std::make_shared<std::vector<rpc_negotiated_type>>();
    for (std::int32_t i = 0; i < agreed_count && agreed != nullptr; ++i) {
        const rpc_type_offer *o = agreed[i];
        if (o == nullptr || o->count < 1 || o->versions == nullptr) continue;
        const rpc_type_version *entry =
            rpcdl_find_type_version(protocol, static_cast<std::uint16_t>(o->type_id), o->versions[0]);
        if (entry != nullptr && o->versions[0] > 1)
            list->push_back(rpc_negotiated_type{static_cast<std::uint16_t>(o->type_id), entry});
    }
    if (charset != nullptr) {
        rpc_arg *c = rpc_args_find(values, "string charset", RPC_TYPE_STRING);
        *charset = c != nullptr && c->value != nullptr ? static_cast<const char *>(c->value) : "";
    }
    rpc_result_free(protocol, result);
    return rpcdl_store_peer_encodings(protocol, channel, std::move(list), reference, err);
}

} // namespace Vantrel::Rpc

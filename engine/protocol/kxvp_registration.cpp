// Registration of the generated KXVP codecs, and the trace printers of the generated types that
// have one.
#include "engine/protocol/generated_codec.hpp"
#include "engine/protocol/kxvp_records.hpp"
#include "engine/rpc/rpc_args.hpp"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace Vantrel::Protocol {

namespace {

char *copy_text(const char *text) {
    const std::size_t length = std::strlen(text) + 1;
    auto *copy = static_cast<char *>(std::malloc(length));
    if (copy != nullptr) {
        std::memcpy(copy, text, length);
    }
    return copy;
}

char *format_text(const char *format, std::int32_t value) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, format, static_cast<int>(value));
    return copy_text(buffer);
}

// The state of a log-in by name. The secret and the other texts of the record never appear.
char *print_auth_state(const rpc_protocol *, const Rpc::rpc_arg *argument) {
    const auto *state = argument != nullptr ? static_cast<const auth_state *>(argument->value) : nullptr;
    if (state == nullptr) {
        return copy_text("(null)");
    }
    switch (state->state) {
    case 0:
        return copy_text("ready");
    case 1:
        return copy_text("done");
    case -1:
        return copy_text("fail");
    case -2:
        return copy_text("change-pass");
    case -3:
        return copy_text("login");
    case -4:
        return copy_text("challenge");
    case -5:
        return copy_text("preauth");
    case -6:
        return copy_text("oidc");
    case -7:
        return copy_text("otp-setup");
    default:
        return format_text("auth state %10d", state->state);
    }
}

char *print_dbset(const rpc_protocol *, const Rpc::rpc_arg *argument) {
    const auto *set = argument != nullptr ? static_cast<const dbset *>(argument->value) : nullptr;
    return set == nullptr ? copy_text("(null)") : format_text("set %d", set->set_uid);
}

char *print_colset_freshness(const rpc_protocol *, const Rpc::rpc_arg *) { return copy_text("[0x85]"); }

// A view is a view sub record in memory; it is shown by its number.
char *print_view(const rpc_protocol *, const Rpc::rpc_arg *argument) {
    const auto *view = argument != nullptr ? static_cast<const view_sub *>(argument->value) : nullptr;
    return view == nullptr ? copy_text("(null)") : format_text("view %d", view->view_id);
}

} // namespace

Rpc::rpc_printer_fn kxvp_printer(std::uint32_t type_id) {
    switch (type_id) {
    case KXVP_AUTH_STATE:
        return &print_auth_state;
    case KXVP_DBSET:
        return &print_dbset;
    case KXVP_COLSET_FRESHNESS:
        return &print_colset_freshness;
    case KXVP_VIEW:
        return &print_view;
    default:
        return nullptr;
    }
}

int register_kxvp_auto_types(bool with_client_versions) {
    for (const CodecEntry &entry : kxvp_codec_entries()) {
        if (entry.client_only && !with_client_versions) {
            continue;
        }
        if (const int rc = Rpc::rpcdl_register_type_codec(entry.type_id, entry.version, entry.encode, entry.decode,
                                                          entry.release);
            rc != 0) {
            return rc;
        }
    }
    for (const std::uint32_t type_id : {KXVP_AUTH_STATE, KXVP_DBSET, KXVP_COLSET_FRESHNESS, KXVP_VIEW}) {
        if (const int rc = Rpc::rpcdl_register_type_printer(type_id, kxvp_printer(type_id)); rc != 0) {
            return rc;
        }
    }
    return 0;
}

} // namespace Vantrel::Protocol

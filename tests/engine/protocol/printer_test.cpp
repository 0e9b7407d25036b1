// The trace printers of the generated types that have one.
#include "codec_harness.hpp"

#include "engine/rpc/rpc_args.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace Vantrel::Protocol::Testing {
namespace {

std::string print(std::uint16_t type, void *value) {
    Rpc::rpc_arg argument{};
    argument.type_id = type;
    argument.value = value;
    Rpc::rpc_printer_fn printer = kxvp_printer(type);
    EXPECT_NE(printer, nullptr);
    char *text = printer(kxvp(), &argument);
    std::string out = text != nullptr ? text : "<null>";
    std::free(text);
    return out;
}

TEST(Printers, AuthStateShowsTheStateOnly) {
    auth_state state{};
    char secret[] = "do-not-show";
    state.otp_proposed_secret = secret;
    const std::pair<std::int32_t, const char *> names[] = {
        {0, "ready"},      {1, "done"},   {-1, "fail"}, {-2, "change-pass"}, {-3, "login"},
        {-4, "challenge"}, {-5, "preauth"}, {-6, "oidc"}, {-7, "otp-setup"},
    };
    for (const auto &[value, name] : names) {
        state.state = value;
        EXPECT_EQ(print(KXVP_AUTH_STATE, &state), name);
    }
    state.state = 12;
    EXPECT_EQ(print(KXVP_AUTH_STATE, &state), "auth state         12");
    state.state = -8;
    EXPECT_EQ(print(KXVP_AUTH_STATE, &state), "auth state         -8");
    EXPECT_EQ(print(KXVP_AUTH_STATE, nullptr), "(null)");
}

TEST(Printers, SetsViewsAndFreshness) {
    dbset set{};
    set.set_uid = -42;
    EXPECT_EQ(print(KXVP_DBSET, &set), "set -42");
    EXPECT_EQ(print(KXVP_DBSET, nullptr), "(null)");
    view_sub view{};
    view.view_id = 7;
    EXPECT_EQ(print(KXVP_VIEW, &view), "view 7");
    EXPECT_EQ(print(KXVP_VIEW, nullptr), "(null)");
    EXPECT_EQ(print(KXVP_COLSET_FRESHNESS, nullptr), "[0x85]");
    EXPECT_EQ(kxvp_printer(KXVP_COLSET), nullptr);
}

TEST(Printers, RegisteredWithTheirTypes) {
    kxvp();
    for (const std::uint16_t type : {KXVP_AUTH_STATE, KXVP_DBSET, KXVP_COLSET_FRESHNESS, KXVP_VIEW}) {
        const Rpc::rpc_type_entry *entry = Rpc::rpcdl_find_type(kxvp(), type);
        ASSERT_NE(entry, nullptr);
        EXPECT_EQ(entry->printer, kxvp_printer(type));
    }
}

} // namespace
} // namespace Vantrel::Protocol::Testing

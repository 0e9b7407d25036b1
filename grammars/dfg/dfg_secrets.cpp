#include "grammars/dfg/dfg_secrets.hpp"

namespace Vantrel::Grammars::DFG {

const std::vector<SecretItem> &secret_items() {
    static const std::vector<SecretItem> items{
        {"excel-input", "password", {}},
        {"password", "", {"odbc-input", "odbc-output"}},
        {"connect-string", "", {}},
    };
    return items;
}

SDL::SDLTag mask_secrets(const SDL::SDLTag &tag, const SecretReplacement &replacement) {
    static const SecretTest is_secret = secret_test(secret_items());
    return Grammars::mask_secrets(tag, is_secret, replacement);
}

} // namespace Vantrel::Grammars::DFG

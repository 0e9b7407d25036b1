#include "grammars/plov/request_secrets.hpp"

#include "grammars/plov/excel_input.hpp"
#include "grammars/plov/sql_input.hpp"

namespace Vantrel::Grammars::Plov {

const std::vector<SecretItem> &secret_items() {
    static const std::vector<SecretItem> items = {
        {OdbcPassword::keyword, "", {OdbcInput::keyword}},
        {OdbcConnectString::keyword, "", {OdbcInput::keyword, PgsqlInput::keyword}},
        {ExcelInput::keyword, "password", {}},
    };
    return items;
}

std::string masked_secret(const std::string &secret) { return masked_for_log(secret); }

SDL::SDLTag with_secrets_replaced(const SDL::SDLTag &tag, const SecretReplacement &replace) {
    static const SecretTest is_secret = secret_test(secret_items(), SecretParents::any);
    return mask_secrets(tag, is_secret, replace, SecretComments::dropped);
}

} // namespace Vantrel::Grammars::Plov

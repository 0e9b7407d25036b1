#include "grammars/plov/request_secrets.hpp"

#include "grammars/plov/excel_input.hpp"
#include "grammars/plov/sql_input.hpp"

namespace Vantrel::Grammars::Plov {

using SDL::SDLAttribute;
using SDL::SDLTag;
using SDL::SDLValue;
using SDL::SDLValueType;

const std::vector<SecretItem> &secret_items() {
    static const std::vector<SecretItem> items = {
        {OdbcPassword::keyword, "", {OdbcInput::keyword}},
        {OdbcConnectString::keyword, "", {OdbcInput::keyword, PgsqlInput::keyword}},
        {ExcelInput::keyword, "password", {}},
    };
    return items;
}

std::string masked_secret(const std::string &) { return "***"; }

namespace {

SDLValue replaced(const SDLValue &value, const SecretReplacement &replace) {
    const std::string secret = value.type() == SDLValueType::SDL_STRING ? value.string_value() : value.to_string();
    return SDLValue(value.origin(), replace(secret));
}

bool secret_values(const std::string &keyword) {
    for (const SecretItem &item : secret_items())
        if (item.attribute.empty() && item.keyword == keyword) return true;
    return false;
}

bool secret_attribute(const std::string &keyword, const std::string &attribute) {
    for (const SecretItem &item : secret_items())
        if (!item.attribute.empty() && item.keyword == keyword && item.attribute == attribute) return true;
    return false;
}

} // namespace

SDLTag with_secrets_replaced(const SDLTag &tag, const SecretReplacement &replace) {
    SDLTag copy(tag.origin(), tag.name());
    const bool values = secret_values(tag.name());
    for (const SDLValue &value : tag.values()) copy.add_value(values ? replaced(value, replace) : value);
    // Attributes one by one in their order (set_attribute would merge equal names).
    for (const SDLAttribute &attribute : tag.attributes()) {
        copy.data()->attributes.emplace_back(attribute.origin(), attribute.name(),
                                             secret_attribute(tag.name(), attribute.name())
                                                 ? replaced(attribute.value(), replace)
                                                 : attribute.value());
    }
    for (const SDLTag &child : tag.children()) copy.add_child(with_secrets_replaced(child, replace));
    return copy;
}

} // namespace Vantrel::Grammars::Plov

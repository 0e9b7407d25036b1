#include "grammars/secret_items.hpp"

#include <algorithm>

namespace Vantrel::Grammars {

using SDL::SDLAttribute;
using SDL::SDLTag;
using SDL::SDLValue;
using SDL::SDLValueType;

namespace {

bool item_matches(const SecretItem &item, const SecretPlace &place, SecretParents parents) {
    if (place.tag.name() != item.tag) return false;
    if (!item.attribute.empty()) return place.attribute && place.attribute->name() == item.attribute;
    if (place.attribute) return false;
    if (parents == SecretParents::any || item.parents.empty()) return true;
    return place.parent &&
           std::find(item.parents.begin(), item.parents.end(), place.parent->name()) != item.parents.end();
}

SDLValue replaced(const SDLValue &value, const SecretReplacement &replacement) {
    return SDLValue(value.origin(), replacement(secret_text(value)));
}

// Masks the secrets of `tag` (a copy the walk owns) and of its subtree.
void mask_in_place(SDLTag &tag, const SDLTag *parent, const SecretTest &is_secret,
                   const SecretReplacement &replacement, SecretComments comments) {
    SDLTag::SDLTagData &data = *tag.data();
    if (comments == SecretComments::dropped) {
        data.comments.clear();
        data.trailing_comments.clear();
    }
    if (!data.values.empty() && is_secret(SecretPlace{parent, tag, nullptr})) {
        for (SDLValue &value : data.values) value = replaced(value, replacement);
    }
    for (SDLAttribute &attribute : data.attributes) {
        if (is_secret(SecretPlace{parent, tag, &attribute}))
            attribute = SDLAttribute(attribute.origin(), attribute.name(), replaced(attribute.value(), replacement));
    }
    for (SDLTag &child : data.children) mask_in_place(child, &tag, is_secret, replacement, comments);
}

} // namespace

SecretTest secret_test(std::vector<SecretItem> items, SecretParents parents) {
    return [items = std::move(items), parents](const SecretPlace &place) {
        return std::any_of(items.begin(), items.end(),
                           [&](const SecretItem &item) { return item_matches(item, place, parents); });
    };
}

std::string masked_for_log(const std::string &) { return "***"; }

std::string secret_text(const SDLValue &value) {
    if (value.type() == SDLValueType::SDL_STRING) return value.string_value();
    return value.to_string();
}

SDLTag mask_secrets(const SDLTag &tag, const SecretTest &is_secret, const SecretReplacement &replacement,
                    SecretComments comments) {
    SDLTag copy(tag); // deep
    mask_in_place(copy, nullptr, is_secret, replacement, comments);
    return copy;
}

} // namespace Vantrel::Grammars

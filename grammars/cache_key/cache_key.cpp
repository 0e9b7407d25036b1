#include "grammars/cache_key/cache_key.hpp"

#include "common/blake3.hpp"
#include "grammars/dfg/tag_edits.hpp"
#include "grammars/dfg/dfg_secrets.hpp"
#include "grammars/plov/request_secrets.hpp"
#include "grammars/secret_items.hpp"
#include "grammars/tag_values.hpp"

#include <openssl/evp.h>
#include <openssl/hmac.h>

#include <array>
#include <limits>

namespace Vantrel::Grammars::CacheKey {

using SDL::SDLTag;
using SDL::SDLValue;

std::string keyed_secret_hash(std::string_view hash_key, const std::string &secret) {
    if (hash_key.empty()) throw VANTREL_INTERNAL_ERROR("empty key for the hashes of secrets");
    if (hash_key.size() > static_cast<std::size_t>(std::numeric_limits<int>::max()))
        throw VANTREL_INTERNAL_ERROR("key for the hashes of secrets too long");
    std::array<std::uint8_t, EVP_MAX_MD_SIZE> digest{};
    unsigned int size = 0;
    if (HMAC(EVP_sha256(), hash_key.data(), static_cast<int>(hash_key.size()),
             reinterpret_cast<const unsigned char *>(secret.data()), secret.size(), digest.data(), &size) == nullptr)
        throw VANTREL_INTERNAL_ERROR("HMAC-SHA-256 failed");
    return "hmac-sha256:" + to_hex(digest.data(), size);
}

// ---- value lists

const TagGrammar &Expressions::grammar() {
    static const TagGrammar grammar = TagGrammar().value_list("expressions", ValueType::expression);
    return grammar;
}

void Expressions::set_expressions(std::vector<Vantrel::Expressions::Expression> expressions) {
    std::vector<SDLValue> values;
    values.reserve(expressions.size());
    for (Vantrel::Expressions::Expression &expression : expressions) values.emplace_back(std::move(expression));
    _set_values(std::move(values));
}

std::unique_ptr<Expressions> Expressions::create(const Origin &origin) { return _built(_new_tag(origin)); }

namespace {

std::vector<SDLValue> text_values(const std::vector<std::string> &texts) {
    std::vector<SDLValue> values;
    values.reserve(texts.size());
    for (const std::string &text : texts) values.push_back(text_value(text));
    return values;
}

} // namespace

const TagGrammar &ExpressionNames::grammar() {
    static const TagGrammar grammar = TagGrammar().value_list("names", ValueType::string);
    return grammar;
}

void ExpressionNames::set_names(const std::vector<std::string> &names) { _set_values(text_values(names)); }

std::unique_ptr<ExpressionNames> ExpressionNames::create(const Origin &origin) { return _built(_new_tag(origin)); }

const TagGrammar &ColumnNames::grammar() {
    static const TagGrammar grammar = TagGrammar().value_list("names", ValueType::string);
    return grammar;
}

void ColumnNames::set_names(const std::vector<std::string> &names) { _set_values(text_values(names)); }

std::unique_ptr<ColumnNames> ColumnNames::create(const Origin &origin) { return _built(_new_tag(origin)); }

const TagGrammar &ColumnTypes::grammar() {
    static const TagGrammar grammar = TagGrammar().value_list("types", ValueType::string);
    return grammar;
}

void ColumnTypes::set_types(const std::vector<std::string> &types) { _set_values(text_values(types)); }

std::unique_ptr<ColumnTypes> ColumnTypes::create(const Origin &origin) { return _built(_new_tag(origin)); }

std::unique_ptr<DontScan> DontScan::create() { return _built(_new_tag()); }

const TagGrammar &Extra::grammar() {
    static const TagGrammar grammar = TagGrammar().value("k", ValueType::string).value("v", ValueType::string);
    return grammar;
}

std::unique_ptr<Extra> Extra::create(const std::string &k, const std::string &v) {
    SDLTag tag = _new_tag();
    tag.add_value(text_value(k));
    tag.add_value(text_value(v));
    return _built(std::move(tag));
}

// ---- ccache

const TagGrammar &Ccache::grammar() {
    static const TagGrammar grammar = TagGrammar()
                                          .required_attribute("version", ValueType::string)
                                          .child(CacheToken::Token::child_rule(Occurs::exactly_once))
                                          .child(Expressions::child_rule(Occurs::exactly_once))
                                          .child(ExpressionNames::child_rule(Occurs::exactly_once))
                                          .child(ColumnNames::child_rule(Occurs::exactly_once))
                                          .child(ColumnTypes::child_rule(Occurs::exactly_once))
                                          .value_child("working-set", ValueType::boolean, Occurs::exactly_once)
                                          .child(DontScan::child_rule(Occurs::at_most_once));
    return grammar;
}

// The lists are required children: their setters take an object.
void Ccache::set_expressions(std::unique_ptr<Expressions> expressions) {
    VANTREL_ASSERT(expressions != nullptr);
    _set_single_child<Expressions>(expressions);
}

void Ccache::set_expression_names(std::unique_ptr<ExpressionNames> names) {
    VANTREL_ASSERT(names != nullptr);
    _set_single_child<ExpressionNames>(names);
}

void Ccache::set_column_names(std::unique_ptr<ColumnNames> names) {
    VANTREL_ASSERT(names != nullptr);
    _set_single_child<ColumnNames>(names);
}

void Ccache::set_column_types(std::unique_ptr<ColumnTypes> types) {
    VANTREL_ASSERT(types != nullptr);
    _set_single_child<ColumnTypes>(types);
}

std::unique_ptr<Ccache> Ccache::create(const std::string &version, std::unique_ptr<CacheToken::Token> &&token,
                                       const bool &working_set) {
    SDLTag tag = _new_tag();
    tag.set_attribute(SDL::SDLAttribute(Origin(), "version", text_value(version)));
    tag.add_child(token->release());
    tag.add_child(Expressions::create(tag.origin())->release());
    tag.add_child(ExpressionNames::create(tag.origin())->release());
    tag.add_child(ColumnNames::create(tag.origin())->release());
    tag.add_child(ColumnTypes::create(tag.origin())->release());
    SDLTag working(tag.origin(), "working-set");
    working.add_value(SDLValue(Origin(), working_set));
    tag.add_child(std::move(working));
    return _built(std::move(tag));
}

// ---- key

const TagGrammar &Key::grammar() {
    // "ledra-input" and its older keyword "input" are one kind; each is validated as the class its
    // keyword names.
    static const TagGrammar grammar =
        TagGrammar()
            .child(Plov::PlovRequest::child_rule(Occurs::at_most_once))
            .child(DFG::Dfg::child_rule(Occurs::at_most_once))
            .child(Build::BuildRequest::child_rule(Occurs::at_most_once))
            .child(Quickviewer::QuickviewSetRequest::child_rule(Occurs::at_most_once))
            .child(Ccache::child_rule(Occurs::at_most_once))
            .leading_value_child("referenced-properties", ValueType::string)
            .child(Plov::LedraInput::child_rule(Occurs::at_most_once))
            .value_child("acl-part", ValueType::string, Occurs::at_most_once)
            .child(Extra::child_rule());
    return grammar;
}

namespace {

// The secret items of the grammars whose documents a key holds (plov requests and the plov
// inputs of build requests and quickview sets, DFG documents), each wherever its tag stands: a
// misplaced secret is still one, and hashing a value that was none costs nothing.
const SecretTest &key_secrets() {
    static const SecretTest test = [] {
        std::vector<SecretItem> items;
        for (const SecretItem &item : Plov::secret_items()) items.push_back({item.tag, item.attribute, {}});
        for (const SecretItem &item : DFG::secret_items()) items.push_back({item.tag, item.attribute, {}});
        return secret_test(std::move(items));
    }();
    return test;
}

} // namespace

std::string Key::key_text(std::string_view hash_key) const {
    const SDLTag copy = mask_secrets(sdl(), key_secrets(), [hash_key](const std::string &secret) {
        return keyed_secret_hash(hash_key, secret);
    });
    // Comments say nothing about the result: they stay out of the key.
    return copy.to_string(0, true);
}

void Key::set_acl_part(const std::optional<std::string> &acl_part) {
    _set_value_child("acl-part", optional_value(acl_part));
}

void Key::add_referenced_properties(const std::string &text) {
    static const std::string keyword = "referenced-properties";
    SDLTag child(sdl().origin(), keyword);
    child.add_value(text_value(text));
    const std::size_t position = DFG::detail::after_last(sdl(), keyword);
    _mutable_tag().insert_child(position, std::move(child));
}

std::unique_ptr<Key> Key::create() { return _built(_new_tag()); }

} // namespace Vantrel::Grammars::CacheKey

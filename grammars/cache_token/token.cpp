#include "grammars/cache_token/token.hpp"

#include "grammars/dfg/tag_edits.hpp"
#include "grammars/tag_values.hpp"
#include "types/date_value.hpp"

#include <stdexcept>

namespace Vantrel::Grammars::CacheToken {

using SDL::SDLTag;
using SDL::SDLValue;
using SDL::SDLValueType;

namespace {

// 51544 is the Modified Julian Day of 2000-01-01, day 0 of the civil day count.
constexpr std::int64_t mjd_2000 = 51544;

} // namespace

std::int64_t modified_julian_day(int year, int month, int day) {
    return mjd_2000 + days_from_civil_2000(year, month, day);
}

std::int64_t local_modified_julian_day(std::time_t time) {
    std::tm local{};
    if (::localtime_r(&time, &local) == nullptr) throw std::runtime_error("could not convert time to local time");
    return modified_julian_day(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday);
}

// ---- files, local-files, glob

const TagGrammar &Files::grammar() {
    static const TagGrammar grammar = TagGrammar().value_list("file", ValueType::string);
    return grammar;
}

void Files::add_file(const std::string &stamp) { _mutable_tag().add_value(text_value(stamp)); }

std::unique_ptr<Files> Files::create(const Origin &origin) { return _built(_new_tag(origin)); }

const TagGrammar &LocalFiles::grammar() {
    static const TagGrammar grammar = TagGrammar().value_list("local-file", ValueType::string);
    return grammar;
}

void LocalFiles::add_file(const std::string &stamp) { _mutable_tag().add_value(text_value(stamp)); }

std::unique_ptr<LocalFiles> LocalFiles::create(const Origin &origin) { return _built(_new_tag(origin)); }

const TagGrammar &Glob::grammar() {
    static const TagGrammar grammar = TagGrammar()
                                          .value("ref-path", ValueType::string)
                                          .value("glob-text", ValueType::string)
                                          .value_list("results", ValueType::string);
    return grammar;
}

void Glob::add_result(const std::string &path) { _mutable_tag().add_value(text_value(path)); }

std::unique_ptr<Glob> Glob::create(const std::string &ref_path, const std::string &glob_text) {
    SDLTag tag = _new_tag();
    tag.add_value(text_value(ref_path));
    tag.add_value(text_value(glob_text));
    return _built(std::move(tag));
}

// ---- token

const TagGrammar &Token::grammar() {
    static const TagGrammar grammar = TagGrammar()
                                          .value_child("today", ValueType::integer, Occurs::exactly_once)
                                          .child(Files::child_rule(Occurs::exactly_once))
                                          .child(LocalFiles::child_rule(Occurs::exactly_once))
                                          .value_child("stale-after", ValueType::integer, Occurs::at_most_once)
                                          .child(Glob::child_rule());
    return grammar;
}

std::int64_t Token::today() const {
    const SDLValue *value = DFG::detail::child_value(sdl(), "today", SDLValueType::SDL_INTEGER);
    if (!value) throw VANTREL_INTERNAL_ERROR("Invalid tag state");
    return value->integer_value();
}

std::optional<std::int64_t> Token::stale_after() const {
    const SDLValue *value = DFG::detail::child_value(sdl(), "stale-after", SDLValueType::SDL_INTEGER);
    if (!value) return std::nullopt;
    return value->integer_value();
}

void Token::set_stale_after(std::optional<std::int64_t> stale_after) {
    _set_value_child("stale-after", optional_value(stale_after));
}

std::unique_ptr<Token> Token::create(const std::int64_t &today) {
    SDLTag tag = _new_tag();
    SDLTag day(tag.origin(), "today");
    day.add_value(SDLValue(Origin(), today));
    tag.add_child(std::move(day));
    tag.add_child(Files::create(tag.origin())->release());
    tag.add_child(LocalFiles::create(tag.origin())->release());
    return _built(std::move(tag));
}

} // namespace Vantrel::Grammars::CacheToken

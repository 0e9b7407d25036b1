#include "reader/text_inference.hpp"

#include "chunk_table/date_chunk_vector.hpp"
#include "chunk_table/datetime_chunk_vector.hpp"
#include "chunk_table/dynamic_chunk_vector.hpp"
#include "chunk_table/integer_chunk_vector.hpp"

#include "types/date_format.hpp"
#include "types/datetime_format.hpp"

#include "common/parallelism.hpp"

#include "reader/similar_values.hpp"

#include <boost/regex.hpp>

#include <unicode/dcfmtsym.h>
#include <unicode/locid.h>

#include <atomic>
#include <cstring>
#include <optional>

namespace Vantrel::Reader {

using namespace Vantrel::ChunkTable;
using Table::Calendar::PeriodElement;

namespace {

template <class T>
void visit_rows(const IntegerChunkVector &indices, const std::function<void(std::int64_t)> &f) {
    indices.for_all_chunks([&](const void *cells, unsigned n) {
        const T *p = static_cast<const T *>(cells);
        for (unsigned i = 0; i < n; ++i) f(PackedIntegerValue<T>::to_int64(p[i]));
        return true;
    });
}

struct PeriodCandidate {
    const char *parse;
    const char *display;
    const char *calendar;
    PeriodElement element;
};

const PeriodCandidate PERIOD_CANDIDATES[] = {
    {"YYYY-M", "YYYY-MM", "Standard", PeriodElement::YEAR_MONTH},
    {"YYYY/M", "YYYY/MM", "Standard", PeriodElement::YEAR_MONTH},
    {"YYYY MMM", nullptr, "Standard", PeriodElement::YEAR_MONTH},
    {"YYYY-MMM", nullptr, "Standard", PeriodElement::YEAR_MONTH},
    {"MMM YYYY", nullptr, "Standard", PeriodElement::YEAR_MONTH},
    {"YYYY \\MM", "YYYY \\MMM", "Standard", PeriodElement::YEAR_MONTH},
    {"YYYY-\\MM", "YYYY-\\MMM", "Standard", PeriodElement::YEAR_MONTH},
    {"YYYY \\QQ", nullptr, "Standard", PeriodElement::YEAR_QUARTER},
    {"YYYY-\\QQ", nullptr, "Standard", PeriodElement::YEAR_QUARTER},
    {"YYYY \\WW", "YYYY \\WWW", "ISO 8601", PeriodElement::YEAR_WEEK},
    {"YYYY-\\WW", "YYYY-\\WWW", "ISO 8601", PeriodElement::YEAR_WEEK},
};

struct FormatPair {
    const char *parse;
    const char *display;
};

const FormatPair DATE_CANDIDATES[] = {
    {"YYYY-M-D", "YYYY-MM-DD"}, {"YYYY/M/D", "YYYY/MM/DD"}, {"M/D/YYYY", nullptr}, {"MMM D, YYYY", nullptr}};

const FormatPair DATETIME_CANDIDATES[] = {
    {"YYYY-M-D h:mm:ss", "YYYY-MM-DD hh:mm:ss"},   {"YYYY/M/D h:mm:ss", "YYYY/MM/DD hh:mm:ss"},
    {"M/D/YYYY h:mm:ss", "M/DD/YYYY hh:mm:ss"},    {"MMM D, YYYY h:mm:ss", "MMM D, YYYY hh:mm:ss"},
    {"YYYY-M-D h:mm", "YYYY-MM-DD hh:mm"},         {"YYYY/M/D h:mm", "YYYY/MM/DD hh:mm"},
    {"M/D/YYYY h:mm", "M/DD/YYYY hh:mm"},          {"MMM D, YYYY h:mm", "MMM D, YYYY hh:mm"},
};

enum class TargetKind { period, date, datetime };

// One parser for whichever kind a conversion targets.
struct TextParser {
    TargetKind kind;
    Table::PeriodCalendarPtr calendar;
    std::string format;
    std::optional<DateParser> date;
    std::optional<DateTimeParser> datetime;

    TextParser(TargetKind kind_, Table::PeriodCalendarPtr calendar_, std::string format_)
        : kind(kind_), calendar(std::move(calendar_)), format(std::move(format_)) {
        if (kind == TargetKind::date) date.emplace(format, 1900);
        if (kind == TargetKind::datetime) datetime.emplace(format, nullptr, 1900);
    }
    // The raw value of the text; throws the parsers' errors.
    std::int64_t parse(std::string_view text) const {
        switch (kind) {
        case TargetKind::period: return calendar->parse(text, format.c_str(), 1900).raw();
        case TargetKind::date: return date->parse_date(text).raw();
        case TargetKind::datetime: return datetime->parse_datetime(text).raw();
        }
        return 0;
    }
    bool matches(std::string_view a, std::string_view b) const {
        try {
            (void)parse(a);
            (void)parse(b);
            return true;
        } catch (const VantrelError &) {
            return false;
        }
    }
};

std::string hint_prefix(const Name &name) { return "Column " + quoted(name); }

// Converts every part with the parser, in two parallel phases; the bits change only when every
// part succeeds.
bool convert_parts(const std::vector<StringChunkVector *> &parts, const TextParser &parser, bool unique,
                   std::vector<std::unique_ptr<TypedChunkVector>> &bits, Env &env) {
    const std::size_t n = parts.size();
    // A column declared unique proves it here, as its release would.
    if (unique)
        for (StringChunkVector *part : parts) part->prepare_release({});
    std::vector<std::vector<std::int64_t>> values(n);
    std::atomic<bool> success{true};
    TaskList phase1;
    for (std::size_t p = 0; p < n; ++p) {
        phase1.emplace_back([&, p] {
            const std::vector<std::string_view> texts = parts[p]->strings_by_index();
            values[p].reserve(texts.size());
            for (std::string_view text : texts) {
                if (!success.load(std::memory_order_relaxed)) return;
                try {
                    values[p].push_back(parser.parse(text));
                } catch (const VantrelError &) {
                    success.store(false);
                    return;
                }
            }
        });
    }
    run_in_parallel(phase1, env);
    if (!success.load()) return false;

    std::vector<std::unique_ptr<TypedChunkVector>> built(n);
    TaskList phase2;
    for (std::size_t p = 0; p < n; ++p) {
        phase2.emplace_back([&, p] {
            try {
                std::unique_ptr<TypedChunkVector> out;
                std::function<void(std::int64_t)> add;
                if (parser.kind == TargetKind::period) {
                    auto v = std::make_unique<PeriodChunkVector>(parser.calendar);
                    add = [&values, p, raw = v.get()](std::int64_t i) {
                        if (i == NULL_INT64)
                            raw->add_null();
                        else if (i == ERROR_INT64)
                            raw->add_unknown();
                        else
                            raw->add(PeriodIndexValue::from_raw(static_cast<std::int32_t>(values[p][i])));
                    };
                    out = std::move(v);
                } else if (parser.kind == TargetKind::date) {
                    auto v = std::make_unique<DateChunkVector>();
                    add = [&values, p, raw = v.get()](std::int64_t i) {
                        if (i == NULL_INT64)
                            raw->add_null();
                        else if (i == ERROR_INT64)
                            raw->add_unknown();
                        else
                            raw->add(DateValue::from_raw(static_cast<std::int32_t>(values[p][i])));
                    };
                    out = std::move(v);
                } else {
                    auto v = std::make_unique<DateTimeChunkVector>();
                    add = [&values, p, raw = v.get()](std::int64_t i) {
                        if (i == NULL_INT64)
                            raw->add_null();
                        else if (i == ERROR_INT64)
                            raw->add_unknown();
                        else
                            raw->add(DateTimeValue::from_raw(values[p][i]));
                    };
                    out = std::move(v);
                }
                for_each_row_index(*parts[p], add);
                built[p] = std::move(out);
            } catch (...) {
                built[p].reset();
            }
        });
    }
    run_in_parallel(phase2, env);
    for (const auto &bit : built)
        if (!bit) return false;
    bits = std::move(built);
    return true;
}

std::string regex_escape(const std::string &text) {
    std::string out;
    for (const char c : text) {
        if (std::strchr("\\^$.|?*+()[]{}", c) && c != '\0') out += '\\';
        out += c;
    }
    return out;
}

std::string utf8(const icu::UnicodeString &text) {
    std::string out;
    text.toUTF8String(out);
    return out;
}

std::string remove_first(std::string text, const std::string &what, bool &removed) {
    if (what.empty()) return text;
    const std::size_t at = text.find(what);
    if (at != std::string::npos) {
        text.erase(at, what.size());
        removed = true;
    }
    return text;
}

// Financially formatted numbers: amounts with a currency symbol, digit groups and negative
// amounts in parentheses become numbers of one common type over all parts.
void infer_financial(const Name &name, const std::vector<StringChunkVector *> &parts, const std::string &shortest,
                     const std::string &longest, std::vector<std::unique_ptr<TypedChunkVector>> &bits,
                     Table::ColumnProperties &properties, Env &env) {
    UErrorCode status = U_ZERO_ERROR;
    const std::string locale = env.locale();
    icu::DecimalFormatSymbols symbols(icu::Locale(locale.c_str()), status);
    VANTREL_ASSERT(U_SUCCESS(status));
    const FinancialPatterns p =
        financial_patterns(utf8(symbols.getSymbol(icu::DecimalFormatSymbols::kCurrencySymbol)),
                           utf8(symbols.getSymbol(icu::DecimalFormatSymbols::kMonetaryGroupingSeparatorSymbol)),
                           utf8(symbols.getSymbol(icu::DecimalFormatSymbols::kDecimalSeparatorSymbol)));
    const boost::regex positive(p.positive, boost::regex::perl);
    const boost::regex negative(p.negative, boost::regex::perl);
    auto qualifies = [&](const std::string &text) {
        return boost::regex_match(text, positive) || boost::regex_match(text, negative);
    };
    if (!qualifies(shortest) || !qualifies(longest)) return;

    const std::size_t n = parts.size();
    std::vector<std::unique_ptr<DynamicChunkVector>> numbers(n);
    std::atomic<bool> currency_seen{false};
    std::atomic<bool> grouping_seen{false};
    std::atomic<bool> failed{false};
    TaskList tasks;
    for (std::size_t k = 0; k < n; ++k) {
        tasks.emplace_back([&, k] {
            // Each distinct text is normalised once; the rows then take their text's result.
            const std::vector<std::string_view> texts = parts[k]->strings_by_index();
            std::vector<std::string> normalized(texts.size());
            for (std::size_t i = 0; i < texts.size(); ++i) {
                if (failed.load(std::memory_order_relaxed)) return;
                const std::string text(texts[i]);
                const bool is_positive = boost::regex_match(text, positive);
                if (!is_positive && !boost::regex_match(text, negative)) {
                    failed.store(true);
                    return;
                }
                bool currency = false;
                bool grouping = false;
                std::string out = remove_first(text, p.currency, currency);
                for (bool again = true; again && !p.grouping.empty();) {
                    again = false;
                    out = remove_first(out, p.grouping, again);
                    grouping |= again;
                }
                if (p.decimal != ".") {
                    const std::size_t at = out.find(p.decimal);
                    if (at != std::string::npos) out.replace(at, p.decimal.size(), ".");
                }
                if (!is_positive) {
                    out[0] = '-';
                    out.pop_back();
                }
                if (currency) currency_seen.exchange(true);
                if (grouping) grouping_seen.exchange(true);
                normalized[i] = std::move(out);
            }
            auto vector = std::make_unique<DynamicChunkVector>(locale, StringOrdering::natural, false, false);
            const ChunkWarningSink no_warnings;
            for_each_row_index(*parts[k], [&](std::int64_t i) {
                if (i == NULL_INT64)
                    vector->add_null();
                else if (i == ERROR_INT64)
                    vector->add_unknown();
                else
                    vector->add(normalized[static_cast<std::size_t>(i)], no_warnings);
            });
            if (vector->type() == DynamicChunkVectorType::TYPE_STRING) {
                failed.store(true);
                return;
            }
            numbers[k] = std::move(vector);
        });
    }
    run_in_parallel(tasks, env);
    if (failed.load()) return;
    for (const auto &v : numbers)
        if (!v) return;
    // All parts take one number type, as the parts of any column do.
    std::vector<std::unique_ptr<TypedChunkVector>> converted = DynamicChunkVector::release_all(std::move(numbers));
    env.logger.info(hint_prefix(name) + " contains financially formatted numbers");
    std::string format = (currency_seen.load() ? p.currency : std::string()) + "#" +
                         (grouping_seen.load() ? p.grouping + "##" : std::string()) +
                         (converted[0]->type() != ChunkVectorType::integer ? p.decimal + "00" : std::string());
    properties.set_format(format + ";(" + format + ")");
    bits = std::move(converted);
}

} // namespace

void for_each_row_index(const StringChunkVector &strings, const std::function<void(std::int64_t)> &f) {
    const IntegerChunkVector &indices = strings.indices();
    switch (indices.cell_kind()) {
    case IntegerCellKind::u8: visit_rows<std::uint8_t>(indices, f); return;
    case IntegerCellKind::i8: visit_rows<std::int8_t>(indices, f); return;
    case IntegerCellKind::u16: visit_rows<std::uint16_t>(indices, f); return;
    case IntegerCellKind::i16: visit_rows<std::int16_t>(indices, f); return;
    case IntegerCellKind::u32: visit_rows<std::uint32_t>(indices, f); return;
    case IntegerCellKind::i32: visit_rows<std::int32_t>(indices, f); return;
    case IntegerCellKind::i64: visit_rows<std::int64_t>(indices, f); return;
    }
    throw VANTREL_INTERNAL_ERROR("Bad value!");
}

FinancialPatterns financial_patterns(const std::string &currency, const std::string &grouping, const std::string &decimal) {
    FinancialPatterns p{currency, grouping, decimal, {}, {}};
    const std::string currency_piece = currency == "$" ? "\\$?" : "(" + regex_escape(currency) + ")?";
    const std::string grouping_piece = regex_escape(grouping);
    const std::string decimal_piece = regex_escape(decimal);
    // Digit groups of exactly three after a first group of one to three digits, or no groups.
    const std::string digits = "(?:[0-9]{1,3}(?:" + grouping_piece + "[0-9]{3})+|[0-9]+)(?:" + decimal_piece + "[0-9]+)?";
    p.positive = currency_piece + "-?" + digits + "\\s*";
    p.negative = "\\(" + currency_piece + digits + "\\)\\s*";
    return p;
}

TextInference infer_text_column(const Name &name, const ReaderBaseColumn &settings, bool convert_datetimes,
                                 std::vector<std::unique_ptr<TypedChunkVector>> &bits,
                                 Table::ColumnProperties &properties, Env &env, CalendarManager &calendar_manager) {
    TextInference result;
    std::vector<StringChunkVector *> parts;
    for (auto &bit : bits) parts.push_back(static_cast<StringChunkVector *>(bit.get()));

    // The samples: the shortest and the longest non-empty text over all parts.
    std::optional<std::string> shortest;
    std::optional<std::string> longest;
    bool gate = true;
    for (StringChunkVector *part : parts) {
        if (part->string_count() >= INFERENCE_SIZE_GATE) gate = false;
        if (part->string_count() == 0) continue;
        const std::string s = part->nonempty_shortest();
        const std::string l = part->nonempty_longest();
        if (!shortest || (!s.empty() && s.size() < shortest->size())) shortest = s;
        if (!longest || l.size() > longest->size()) longest = l;
    }
    if (!shortest) return result;
    const bool declared = settings.type.has_value();

    auto try_convert = [&](const TextParser &parser, const char *display) {
        if (!convert_parts(parts, parser, settings.unique, bits, env)) return false;
        result.converted = true;
        result.parse_format = parser.format;
        result.display_format = display ? display : parser.format;
        return true;
    };

    if (gate) {
        bool matched = false;
        for (const PeriodCandidate &candidate : PERIOD_CANDIDATES) {
            const TextParser parser(TargetKind::period,
                                    calendar_manager.lookup(Name(candidate.calendar)).period_calendar(candidate.element),
                                    candidate.parse);
            if (!parser.matches(*shortest, *longest)) continue;
            matched = true;
            if (declared)
                env.logger.info(hint_prefix(name) + " might contain periods, possibly with format " + quote(candidate.parse));
            else if (try_convert(parser, candidate.display))
                return result;
            break;
        }
        for (const FormatPair &candidate : DATE_CANDIDATES) {
            if (matched) break;
            const TextParser parser(TargetKind::date, nullptr, candidate.parse);
            if (!parser.matches(*shortest, *longest)) continue;
            matched = true;
            if (declared)
                env.logger.info(hint_prefix(name) + " might contain dates, possibly with format " + quote(candidate.parse));
            else if (try_convert(parser, candidate.display))
                return result;
        }
    }

    for (const FormatPair &candidate : DATETIME_CANDIDATES) {
        const TextParser parser(TargetKind::datetime, nullptr, candidate.parse);
        if (!parser.matches(*shortest, *longest)) continue;
        if (declared || !convert_datetimes)
            env.logger.info(hint_prefix(name) + " might contain datetimes, possibly with format " + quote(candidate.parse));
        else if (try_convert(parser, candidate.display))
            return result;
        break;
    }

    if (!declared) infer_financial(name, parts, *shortest, *longest, bits, properties, env);
    return result;
}

} // namespace Vantrel::Reader

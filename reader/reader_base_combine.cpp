// Combining the pieces of one column: one type over all pieces, checks of the contents, inference
// of text columns, the similar-values check and the column's properties.
#include "reader/reader_base_data.hpp"
#include "reader/similar_values.hpp"
#include "reader/text_inference.hpp"

#include "chunk_table/date_chunk_vector.hpp"
#include "chunk_table/double_chunk_vector.hpp"
#include "chunk_table/fixed100_chunk_vector.hpp"
#include "chunk_table/integer_chunk_vector.hpp"
#include "chunk_table/string_chunk_vector.hpp"

#include <algorithm>
#include <optional>

namespace Vantrel::Reader {

using namespace Vantrel::ChunkTable;

namespace {

bool all_of_type(const std::vector<std::unique_ptr<TypedChunkVector>> &bits, ChunkVectorType type) {
    return std::all_of(bits.begin(), bits.end(), [type](const auto &bit) { return bit->type() == type; });
}

template <class V>
std::vector<const V *> typed_bits(const std::vector<std::unique_ptr<TypedChunkVector>> &bits) {
    std::vector<const V *> out;
    for (const auto &bit : bits) out.push_back(static_cast<const V *>(bit.get()));
    return out;
}

struct Totals {
    std::uint64_t size = 0;
    std::uint64_t nulls = 0;
    std::uint64_t errors = 0;
};

std::string column_prefix(const Name &name) { return "Column " + quoted(name); }

// The zeros and one-value messages of a numeric column.
template <class T>
void zeros_and_one_value(const Name &name, const Totals &totals, std::uint64_t zeros, std::optional<T> minimum,
                         std::optional<T> maximum, Env &env) {
    if (totals.size == 0) return;
    if (zeros == totals.size)
        env.logger.info(column_prefix(name) + " contains only zeros");
    else if (totals.nulls == 0 && totals.errors == 0 && minimum && maximum && *minimum == *maximum)
        env.logger.info(column_prefix(name) + " contains only one value");
}

void date_range_warnings(const Name &name, std::optional<int> min_year, std::optional<int> max_year,
                         const ReaderBaseColumn &settings, Env &env) {
    if (settings.disable_date_range_warnings == true) return;
    if (min_year && *min_year < 1900)
        env.logger.warning(column_prefix(name) + " has date values occurring before the year 1900");
    if (max_year && *max_year > 2199)
        env.logger.warning(column_prefix(name) + " has date values occurring after the year 2199");
}

void check_integers(const Name &name, const std::vector<std::unique_ptr<TypedChunkVector>> &bits, const Totals &totals,
                    const ReaderBaseColumn &settings, Env &env) {
    std::optional<std::int64_t> low;
    std::optional<std::int64_t> high;
    std::optional<std::int64_t> minimum;
    std::optional<std::int64_t> maximum;
    std::uint64_t zeros = 0;
    for (const IntegerChunkVector *v : typed_bits<IntegerChunkVector>(bits)) {
        zeros += v->zero_count();
        // A piece without nonzero values has no nonzero extremes to offer.
        if (v->nonzero_minimum() != 0 || v->nonzero_maximum() != 0) {
            if (!low || v->nonzero_minimum() < *low) low = v->nonzero_minimum();
            if (!high || v->nonzero_maximum() > *high) high = v->nonzero_maximum();
        }
        if (v->minimum() != NULL_INT64) {
            if (!minimum || v->minimum() < *minimum) minimum = v->minimum();
            if (!maximum || v->maximum() > *maximum) maximum = v->maximum();
        }
    }
    if (low && high) {
        const bool declared = settings.type.has_value();
        auto hint = [&](const std::string &text) {
            if (declared)
                env.logger.info(text);
            else
                env.logger.warning(text);
        };
        if (*low >= 190001 && *high <= 219912 && *low % 100 <= 12 && *high % 100 <= 12)
            hint(column_prefix(name) + " might contain periods with format " + quote("YYYYMM"));
        if (*low >= 19000101 && *high <= 21991231 && (*low / 100) % 100 <= 12 && (*high / 100) % 100 <= 12 &&
            *low % 100 <= 31 && *high % 100 <= 31)
            hint(column_prefix(name) + " might contain dates with format " + quote("YYYYMMDD"));
    }
    zeros_and_one_value(name, totals, zeros, minimum, maximum, env);
}

void check_fixed100(const Name &name, const std::vector<std::unique_ptr<TypedChunkVector>> &bits, const Totals &totals,
                    Env &env) {
    std::optional<std::int64_t> minimum;
    std::optional<std::int64_t> maximum;
    std::uint64_t zeros = 0;
    for (const Fixed100ChunkVector *v : typed_bits<Fixed100ChunkVector>(bits)) {
        zeros += v->zero_count();
        if (v->minimum().is_null()) continue;
        if (!minimum || v->minimum().raw() < *minimum) minimum = v->minimum().raw();
        if (!maximum || v->maximum().raw() > *maximum) maximum = v->maximum().raw();
    }
    zeros_and_one_value(name, totals, zeros, minimum, maximum, env);
}

void check_doubles(const Name &name, const std::vector<std::unique_ptr<TypedChunkVector>> &bits, const Totals &totals,
                   Env &env) {
    std::optional<double> minimum;
    std::optional<double> maximum;
    std::uint64_t zeros = 0;
    for (const DoubleChunkVector *v : typed_bits<DoubleChunkVector>(bits)) {
        zeros += v->zero_count();
        std::optional<double> low;
        std::optional<double> high;
        if (v->nonzero_minimum() != 0.0 || v->nonzero_maximum() != 0.0) {
            low = v->nonzero_minimum();
            high = v->nonzero_maximum();
        }
        if (v->zero_count() > 0) {
            low = low ? std::min(*low, 0.0) : 0.0;
            high = high ? std::max(*high, 0.0) : 0.0;
        }
        if (!low) continue;
        if (!minimum || *low < *minimum) minimum = low;
        if (!maximum || *high > *maximum) maximum = high;
    }
    zeros_and_one_value(name, totals, zeros, minimum, maximum, env);
}

void check_dates(const Name &name, const std::vector<std::unique_ptr<TypedChunkVector>> &bits, const Totals &totals,
                 const ReaderBaseColumn &settings, Env &env) {
    std::optional<std::int32_t> minimum;
    std::optional<std::int32_t> maximum;
    for (const DateChunkVector *v : typed_bits<DateChunkVector>(bits)) {
        if (v->minimum().is_null()) continue;
        if (!minimum || v->minimum().raw() < *minimum) minimum = v->minimum().raw();
        if (!maximum || v->maximum().raw() > *maximum) maximum = v->maximum().raw();
    }
    if (totals.size == 0) return;
    if (totals.nulls == 0 && totals.errors == 0 && minimum && *minimum == *maximum)
        env.logger.info(column_prefix(name) + " contains only one value");
    std::optional<int> min_year;
    std::optional<int> max_year;
    if (minimum) min_year = DateValue::from_raw(*minimum).year_month_day().year;
    if (maximum) max_year = DateValue::from_raw(*maximum).year_month_day().year;
    date_range_warnings(name, min_year, max_year, settings, env);
}

void check_periods(const Name &name, const std::vector<std::unique_ptr<TypedChunkVector>> &bits, const Totals &totals,
                   const ReaderBaseColumn &settings, Env &env) {
    const auto periods = typed_bits<PeriodChunkVector>(bits);
    const Table::PeriodCalendarPtr cal = periods[0]->calendar();
    for (const PeriodChunkVector *v : periods) VANTREL_ASSERT(cal == v->calendar());
    std::optional<std::int32_t> minimum;
    std::optional<std::int32_t> maximum;
    for (const PeriodChunkVector *v : periods) {
        if (v->minimum().is_null()) continue;
        if (!minimum || v->minimum().raw() < *minimum) minimum = v->minimum().raw();
        if (!maximum || v->maximum().raw() > *maximum) maximum = v->maximum().raw();
    }
    if (totals.size == 0) return;
    if (totals.nulls == 0 && totals.errors == 0 && minimum && *minimum == *maximum)
        env.logger.info(column_prefix(name) + " contains only one value");
    std::optional<int> min_year;
    std::optional<int> max_year;
    if (minimum && cal) min_year = cal->first(PeriodIndexValue::from_raw(*minimum)).year_month_day().year;
    if (maximum && cal) max_year = cal->first(PeriodIndexValue::from_raw(*maximum)).year_month_day().year;
    date_range_warnings(name, min_year, max_year, settings, env);
}

void check_texts(const Name &name, const std::vector<std::unique_ptr<TypedChunkVector>> &bits, Env &env) {
    const auto parts = typed_bits<StringChunkVector>(bits);
    std::uint64_t rows = 0;
    std::uint64_t empties = 0;
    std::uint64_t errors = 0;
    std::uint64_t distinct = 0;
    bool one_each = true;
    for (const StringChunkVector *part : parts) {
        rows += part->size();
        empties += part->null_count();
        errors += part->error_count();
        distinct += part->string_count();
        one_each &= part->string_count() == 1;
    }
    if (rows < 2) return;
    if (empties == rows) {
        env.logger.info(column_prefix(name) + " contains only empty strings");
        return;
    }
    if (empties == 0 && errors == 0 && one_each) {
        const std::string first(parts[0]->nonempty_shortest());
        const bool equal = std::all_of(parts.begin(), parts.end(), [&](const StringChunkVector *part) {
            return first == part->nonempty_shortest();
        });
        if (equal) {
            env.logger.info(column_prefix(name) + " contains only one value");
            return;
        }
    }
    if (distinct == rows)
        env.logger.info(column_prefix(name) + " " + (parts.size() == 1 ? "is" : "may be") + " unique for every row");
}

} // namespace

ReaderBase::FinalColumnBits ReaderBase::combine(const std::vector<const ReaderBase *> &readers, const Name &name,
                                                std::vector<ReleasedColumn> parts, Env &env,
                                                CalendarManager &calendar_manager) {
    VANTREL_ASSERT(!parts.empty());
    FinalColumnBits result;
    result.name = name;
    result.column_properties = parts[0].column_properties;

    // The settings: those of the first reader that knows the column, or its other-columns settings.
    ReaderBaseColumn settings;
    for (const ReaderBase *reader : readers) {
        const ReaderBaseData &d = *reader->_data;
        if (const auto found = d.name_to_column.find(name); found != d.name_to_column.end()) {
            settings = d.columns_data[found->second].settings;
            break;
        }
        if (d.other_columns) {
            settings = d.other_columns->second;
            break;
        }
    }
    const ReaderBaseOptions &first_options = readers.at(0)->_data->options;

    // One type over all parts.
    std::vector<std::unique_ptr<TypedChunkVector>> &bits = result.bits;
    if (parts[0].data.index() == 0) {
        for (ReleasedColumn &part : parts) {
            if (part.data.index() != 0) VANTREL_ASSERT(false);
            bits.push_back(std::move(std::get<0>(part.data)));
        }
    } else {
        std::vector<std::unique_ptr<DynamicChunkVector>> dynamic;
        for (ReleasedColumn &part : parts) {
            if (part.data.index() != 1) VANTREL_ASSERT(false);
            dynamic.push_back(std::move(std::get<1>(part.data)));
        }
        if (settings.type) {
            for (auto &vector : dynamic) {
                switch (*settings.type) {
                case ChunkVectorType::integer: vector->ensure_type_integer(); break;
                case ChunkVectorType::fixed100: vector->ensure_type_fixed100(); break;
                case ChunkVectorType::double_: vector->ensure_type_double(); break;
                case ChunkVectorType::string: vector->ensure_type_string(); break;
                default: VANTREL_ASSERT(false);
                }
                bits.push_back(vector->release());
            }
        } else {
            bits = DynamicChunkVector::release_all(std::move(dynamic));
        }
    }
    for (const auto &bit : bits) VANTREL_ASSERT(bit);

    Totals totals;
    for (const auto &bit : bits) {
        totals.size += bit->size();
        totals.nulls += bit->null_count();
        totals.errors += bit->error_count();
    }

    if (all_of_type(bits, ChunkVectorType::integer)) check_integers(name, bits, totals, settings, env);
    if (all_of_type(bits, ChunkVectorType::fixed100)) check_fixed100(name, bits, totals, env);
    if (all_of_type(bits, ChunkVectorType::double_)) check_doubles(name, bits, totals, env);
    if (all_of_type(bits, ChunkVectorType::date)) check_dates(name, bits, totals, settings, env);
    if (all_of_type(bits, ChunkVectorType::period)) check_periods(name, bits, totals, settings, env);
    if (!bits.empty() && !all_of_type(bits, ChunkVectorType::string) && totals.size > 1 && totals.nulls == totals.size)
        env.logger.info(column_prefix(name) + " contains only null values");

    TextInference inference;
    if (!bits.empty() && all_of_type(bits, ChunkVectorType::string)) {
        inference = infer_text_column(name, settings, first_options.convert_datetimes, bits, result.column_properties,
                                      env, calendar_manager);
        if (all_of_type(bits, ChunkVectorType::string)) {
            check_texts(name, bits, env);
            run_similar_values_check(name, typed_bits<StringChunkVector>(bits), settings.disable_similar_values_warnings,
                                     first_options.similar_values_limit, env);
        }
    }

    if (inference.converted) {
        result.column_properties.set_format(inference.display_format.empty() ? inference.parse_format
                                                                             : inference.display_format);
    } else if (!bits.empty() && (all_of_type(bits, ChunkVectorType::date) || all_of_type(bits, ChunkVectorType::period)) &&
               settings.input_format) {
        result.column_properties.set_format(*settings.input_format);
    }
    for (const auto &[key, value] : settings.properties.system()) result.column_properties.system().set(key, value);
    for (const auto &[key, value] : settings.properties.custom()) result.column_properties.custom().set(key, value);
    return result;
}

} // namespace Vantrel::Reader

#include "table/column_properties.hpp"

#include "table/column_vocabulary.hpp"

#include "common/binary_string.hpp"
#include "common/input_stream.hpp"
#include "common/output_stream.hpp"
#include "common/quoted_list.hpp"
#include "common/vantrel_error.hpp"

#include <boost/numeric/conversion/cast.hpp>

#include <algorithm>
#include <stdexcept>

namespace Vantrel::Table {

const Name ColumnProperties::NAME_PROPERTY{"Name"};
const Name ColumnProperties::ORIGIN_PROPERTY{"Origin"};
const Name ColumnProperties::LABEL_PROPERTY{"Label"};
const Name ColumnProperties::FORMAT_PROPERTY{"Format"};
const Name ColumnProperties::DURATION_PROPERTY{"Duration"};
const Name ColumnProperties::TIMEZONE_PROPERTY{"TimeZone"};
const Name ColumnProperties::DESCRIPTION_PROPERTY{"Description"};
const Name ColumnProperties::DEFINITION_PROPERTY{"Definition"};
const Name ColumnProperties::MEASURE_DEFINITION_PROPERTY{"Measure Definition"};
const Name ColumnProperties::GOOD_DIRECTION_PROPERTY{"Good Direction"};
const Name ColumnProperties::REFERENCE_PROPERTY{"Reference"};
const Name ColumnProperties::SUMMARY_TYPE_PROPERTY{"Summary Type"};
const Name ColumnProperties::LOCALE_PROPERTY{"Locale"};
const Name ColumnProperties::AUTOMATICALLY_GENERATED_PROPERTY{"Automatically Generated"};
const Name ColumnProperties::CROSS_SUMMARY_NAME_PROPERTY{"Cross Summary Name"};
const Name ColumnProperties::CROSS_SUMMARY_LABEL_PROPERTY{"Cross Summary Label"};
const Name ColumnProperties::CROSS_TUPLE_ID_PROPERTY{"_Cross Tuple ID"};
const Name ColumnProperties::FILTER_EXPRESSION_PROPERTY{"Filter Expression"};
const Name ColumnProperties::SORT_BY_PROPERTY{"Sort By"};
const Name ColumnProperties::IS_ALTERNATE_SORT_COLUMN_PROPERTY{"_Is Alternate Sort Column"};
const Name ColumnProperties::ALTERNATE_SORT_COLUMN_NAME_PROPERTY{"_Alternate Sort Column Name"};
const Name ColumnProperties::SUGGESTED_DIMENSION_PROPERTY{"Suggested Dimension"};
const Name ColumnProperties::NATURAL_SORT_PROPERTY{"Natural Sort"};
const Name ColumnProperties::DEFAULT_USAGE_PROPERTY{"Default Usage"};
const Name ColumnProperties::SUGGESTED_COLUMN_PROPERTY{"Suggested Column"};
const Name ColumnProperties::REQUIRED_DIMENSIONS_PROPERTY{"_Required Dimensions"};
const Name ColumnProperties::TIME_SERIES_NAME_PROPERTY{"Time Series Name"};
const Name ColumnProperties::TIME_SERIES_RANGE_PROPERTY{"Time Series Range"};
const Name ColumnProperties::TIME_SERIES_VARIATION_PROPERTY{"Time Series Variation"};
const Name ColumnProperties::TIME_SERIES_SUBVARIATION_PROPERTY{"Time Series Subvariation"};
const Name ColumnProperties::TIME_SERIES_SUMMARY_PROPERTY{"Time Series Summary"};
const Name ColumnProperties::TIME_SERIES_RANGE_INDEX_PROPERTY{"Time Series Range Index"};
const Name ColumnProperties::TIME_SERIES_VARIATION_INDEX_PROPERTY{"Time Series Variation Index"};
const Name ColumnProperties::RELATIONSHIPS_PROPERTY{"_Relationships"};
const Name ColumnProperties::STRING_TABLE_MAY_BE_SPARSE_PROPERTY{"_string_table_may_be_sparse"};
const Name ColumnProperties::MASKED_PROPERTY{"_masked"};
const Name ColumnProperties::MIN_VALUE_PROPERTY{"_min_value"};
const Name ColumnProperties::MAX_VALUE_PROPERTY{"_max_value"};

ColumnProperties ColumnProperties::inheritable_copy(const ColumnProperties &source) {
    ColumnProperties copy;
    for (const auto &[name, value] : source._system)
        if (name.text().empty() || name.text().front() != '_') copy._system.emplace(name, value);
    copy._custom = source._custom;
    return copy;
}

void ColumnProperties::set_duration(bool duration) {
    if (duration)
        _system.set(DURATION_PROPERTY, TRUE_WORD);
    else
        _system.remove(DURATION_PROPERTY);
}

void ColumnProperties::set_automatically_generated() { _system.set(AUTOMATICALLY_GENERATED_PROPERTY, TRUE_WORD); }
void ColumnProperties::set_string_table_may_be_sparse() { _system.set(STRING_TABLE_MAY_BE_SPARSE_PROPERTY, TRUE_WORD); }
void ColumnProperties::set_masked() { _system.set(MASKED_PROPERTY, TRUE_WORD); }

void ColumnProperties::set_suggested_dimension(bool value) {
    _system.set(SUGGESTED_DIMENSION_PROPERTY, value ? TRUE_WORD : FALSE_WORD);
}

void ColumnProperties::set_natural_sort(bool value) {
    _system.set(NATURAL_SORT_PROPERTY, value ? TRUE_WORD : FALSE_WORD);
}

std::optional<bool> ColumnProperties::_optional_boolean(const Name &name) const {
    const std::string *value = _system.find(name);
    if (!value) return std::nullopt;
    return *value == TRUE_WORD;
}

namespace {
bool is_numeric(TypeInterpretation interpretation) {
    return interpretation == TypeInterpretation::INTEGER || interpretation == TypeInterpretation::FIXED100 ||
           interpretation == TypeInterpretation::DOUBLE;
}
} // namespace

std::string ColumnProperties::summary_type(const ColumnType &type) const {
    if (const std::string *value = _system.find(SUMMARY_TYPE_PROPERTY)) return *value;
    return is_numeric(type.interpretation()) ? "sum" : "info";
}

bool ColumnProperties::suggested_dimension_or_default(TypeInterpretation interpretation,
                                                      const ColumnProperties &properties) {
    if (const auto value = properties.suggested_dimension()) return *value;
    return !is_numeric(interpretation);
}

bool ColumnProperties::property_is_user_settable(const Name &name) {
    static const Name *const settable[] = {
        &LABEL_PROPERTY,          &FORMAT_PROPERTY,     &DURATION_PROPERTY,     &DESCRIPTION_PROPERTY,
        &DEFINITION_PROPERTY,     &MEASURE_DEFINITION_PROPERTY, &GOOD_DIRECTION_PROPERTY, &REFERENCE_PROPERTY,
        &SUMMARY_TYPE_PROPERTY,   &SORT_BY_PROPERTY,    &SUGGESTED_DIMENSION_PROPERTY, &DEFAULT_USAGE_PROPERTY,
    };
    return std::any_of(std::begin(settable), std::end(settable), [&](const Name *p) { return *p == name; });
}

namespace {

// The decoders proper: failures are std::runtime_error carrying the parser's message.
std::set<std::string> _decode_list(const std::string &text) {
    if (text.empty()) throw std::runtime_error("empty string");
    std::set<std::string> items;
    parse_string_list(text, [&](std::string item) { items.insert(std::move(item)); });
    return items;
}

std::map<std::string, std::string> _decode_map(const std::string &text) {
    if (text.empty()) throw std::runtime_error("empty string");
    return parse_string_map(text);
}

template <class Decode>
auto _decode_property(const NameStringMap &system, const Name &name, Decode decode) -> decltype(decode(std::string())) {
    const std::string *text = system.find(name);
    if (!text) return {};
    try {
        return decode(*text);
    } catch (const std::runtime_error &e) {
        throw VANTREL_INTERNAL_ERROR(std::string("invalid internal property value: ") + e.what());
    }
}

} // namespace

std::set<std::string> ColumnProperties::required_dimensions() const {
    return _decode_property(_system, REQUIRED_DIMENSIONS_PROPERTY, _decode_list);
}

void ColumnProperties::set_required_dimensions(const std::set<std::string> &dimensions) {
    if (dimensions.empty())
        _system.remove(REQUIRED_DIMENSIONS_PROPERTY);
    else
        _system.set(REQUIRED_DIMENSIONS_PROPERTY, encode_required_dimensions_property(dimensions));
}

std::map<std::string, std::string> ColumnProperties::relationships() const {
    return _decode_property(_system, RELATIONSHIPS_PROPERTY, _decode_map);
}

void ColumnProperties::set_relationships(const std::map<std::string, std::string> &relationships) {
    if (relationships.empty())
        _system.remove(RELATIONSHIPS_PROPERTY);
    else
        _system.set(RELATIONSHIPS_PROPERTY, encode_relationships_property(relationships));
}

void ColumnProperties::binwrite(IO::OutputStream &stream, const TextObserver &observer) const {
    _system.binwrite(stream, observer);
    _custom.binwrite(stream, observer);
    IO::binwrite(stream, boost::numeric_cast<std::uint32_t>(_ordered_properties.size()));
    for (const auto &[name, value] : _ordered_properties) {
        IO::binwrite_string(stream, name.text());
        IO::binwrite_string(stream, value);
        if (observer) {
            observer(name.text());
            observer(value);
        }
    }
}

ColumnProperties ColumnProperties::binread(IO::InputStream &stream) {
    ColumnProperties properties;
    properties._system = NameStringMap::binread(stream);
    properties._custom = NameStringMap::binread(stream);
    const auto count = IO::binread<std::uint32_t>(stream);
    stream.check_remaining(count, 10, "ordered property list");
    properties._ordered_properties.reserve(count);
    for (std::uint32_t i = 0; i < count; ++i) {
        Name name(IO::binread_string(stream));
        properties._ordered_properties.emplace_back(std::move(name), IO::binread_string(stream));
    }
    return properties;
}

std::set<std::string> decode_required_dimensions_property(const std::string &text) {
    try {
        return _decode_list(text);
    } catch (const std::runtime_error &e) {
        throw VANTREL_INTERNAL_ERROR(e.what());
    }
}

std::string encode_required_dimensions_property(const std::set<std::string> &dimensions) {
    if (dimensions.empty()) throw VANTREL_INTERNAL_ERROR("empty set");
    return format_string_list(dimensions);
}

std::map<std::string, std::string> decode_relationships_property(const std::string &text) {
    try {
        return _decode_map(text);
    } catch (const std::runtime_error &e) {
        throw VANTREL_INTERNAL_ERROR(e.what());
    }
}

std::string encode_relationships_property(const std::map<std::string, std::string> &relationships) {
    return format_string_map(relationships);
}

int compare_ordered_properties(const ColumnProperties::OrderedProperties &a,
                               const ColumnProperties::OrderedProperties &b) {
    const std::size_t n = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < n; ++i) {
        const int names = Name::compare(a[i].first, b[i].first);
        if (names != 0) return names;
        const int values = a[i].second.compare(b[i].second);
        if (values != 0) return values < 0 ? -1 : 1;
    }
    if (a.size() == b.size()) return 0;
    return a.size() < b.size() ? -1 : 1;
}

bool operator==(const ColumnProperties &a, const ColumnProperties &b) {
    return NameStringMap::compare(a._system, b._system) == 0 && NameStringMap::compare(a._custom, b._custom) == 0 &&
           compare_ordered_properties(a._ordered_properties, b._ordered_properties) == 0;
}

} // namespace Vantrel::Table

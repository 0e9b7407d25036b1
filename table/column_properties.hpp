// The named text properties of a column: system and custom maps plus an ordered list of named
// texts, the fixed vocabulary of system property names, and the codecs of the two bracketed
// internal properties.
#pragma once

#include "table/column_type.hpp"
#include "table/table_properties.hpp"

#include <map>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace Vantrel::Table {

class ColumnProperties {
public:
    static const Name NAME_PROPERTY;
    static const Name ORIGIN_PROPERTY;
    static const Name LABEL_PROPERTY;
    static const Name FORMAT_PROPERTY;
    static const Name DURATION_PROPERTY;
    static const Name TIMEZONE_PROPERTY;
    static const Name DESCRIPTION_PROPERTY;
    static const Name DEFINITION_PROPERTY;
    static const Name MEASURE_DEFINITION_PROPERTY;
    static const Name GOOD_DIRECTION_PROPERTY;
    static const Name REFERENCE_PROPERTY;
    static const Name SUMMARY_TYPE_PROPERTY;
    static const Name LOCALE_PROPERTY;
    static const Name AUTOMATICALLY_GENERATED_PROPERTY;
    static const Name CROSS_SUMMARY_NAME_PROPERTY;
    static const Name CROSS_SUMMARY_LABEL_PROPERTY;
    static const Name CROSS_TUPLE_ID_PROPERTY;
    static const Name FILTER_EXPRESSION_PROPERTY;
    static const Name SORT_BY_PROPERTY;
    static const Name IS_ALTERNATE_SORT_COLUMN_PROPERTY;
    static const Name ALTERNATE_SORT_COLUMN_NAME_PROPERTY;
    static const Name SUGGESTED_DIMENSION_PROPERTY;
    static const Name NATURAL_SORT_PROPERTY;
    static const Name DEFAULT_USAGE_PROPERTY;
    static const Name SUGGESTED_COLUMN_PROPERTY;
    static const Name REQUIRED_DIMENSIONS_PROPERTY;
    static const Name TIME_SERIES_NAME_PROPERTY;
    static const Name TIME_SERIES_RANGE_PROPERTY;
    static const Name TIME_SERIES_VARIATION_PROPERTY;
    static const Name TIME_SERIES_SUBVARIATION_PROPERTY;
    static const Name TIME_SERIES_SUMMARY_PROPERTY;
    static const Name TIME_SERIES_RANGE_INDEX_PROPERTY;
    static const Name TIME_SERIES_VARIATION_INDEX_PROPERTY;
    static const Name RELATIONSHIPS_PROPERTY;
    static const Name STRING_TABLE_MAY_BE_SPARSE_PROPERTY;
    static const Name MASKED_PROPERTY;
    // Hidden properties of raw columns: the smallest and largest cell value (for string columns
    // the smallest and largest string index in use), as signed decimal text.
    static const Name MIN_VALUE_PROPERTY;
    static const Name MAX_VALUE_PROPERTY;

    using OrderedProperties = std::vector<std::pair<Name, std::string>>;

    ColumnProperties() = default;
    ColumnProperties(const ColumnProperties &) = default;
    ColumnProperties(ColumnProperties &&) noexcept = default;
    ColumnProperties &operator=(const ColumnProperties &) = default;
    ColumnProperties &operator=(ColumnProperties &&) noexcept = default;

    // What a derived column takes over from its source: every system entry whose name does not
    // begin with "_", every custom entry, no ordered list.
    static ColumnProperties inheritable_copy(const ColumnProperties &source);

    NameStringMap &system() { return _system; }
    const NameStringMap &system() const { return _system; }
    NameStringMap &custom() { return _custom; }
    const NameStringMap &custom() const { return _custom; }
    OrderedProperties &ordered_properties() { return _ordered_properties; }
    const OrderedProperties &ordered_properties() const { return _ordered_properties; }

    // The "Origin" text, or null.
    const std::string *origin() const { return _system.find(ORIGIN_PROPERTY); }

    // Store a non-empty text, remove the property for an empty one.
    void set_origin(std::string value) { _system.set_or_remove(ORIGIN_PROPERTY, std::move(value)); }
    void set_format(std::string value) { _system.set_or_remove(FORMAT_PROPERTY, std::move(value)); }
    void set_summary_type(std::string value) { _system.set_or_remove(SUMMARY_TYPE_PROPERTY, std::move(value)); }
    void set_locale(std::string value) { _system.set_or_remove(LOCALE_PROPERTY, std::move(value)); }
    void set_cross_summary_name(std::string value) { _system.set_or_remove(CROSS_SUMMARY_NAME_PROPERTY, std::move(value)); }
    void set_cross_summary_label(std::string value) { _system.set_or_remove(CROSS_SUMMARY_LABEL_PROPERTY, std::move(value)); }
    void set_cross_tuple_id(std::string value) { _system.set_or_remove(CROSS_TUPLE_ID_PROPERTY, std::move(value)); }
    void set_sort_by(std::string value) { _system.set_or_remove(SORT_BY_PROPERTY, std::move(value)); }
    void set_time_series_range(std::string value) { _system.set_or_remove(TIME_SERIES_RANGE_PROPERTY, std::move(value)); }
    void set_time_series_variation(std::string value) {
        _system.set_or_remove(TIME_SERIES_VARIATION_PROPERTY, std::move(value));
    }
    void set_time_series_summary(std::string value) { _system.set_or_remove(TIME_SERIES_SUMMARY_PROPERTY, std::move(value)); }
    void set_time_series_range_index(std::string value) {
        _system.set_or_remove(TIME_SERIES_RANGE_INDEX_PROPERTY, std::move(value));
    }

    // Store the text, also an empty one.
    void set_label(std::string value) { _system.set(LABEL_PROPERTY, std::move(value)); }
    void set_timezone(std::string value) { _system.set(TIMEZONE_PROPERTY, std::move(value)); }

    // True stores "True"; false removes the property.
    void set_duration(bool duration);
    // Store "True".
    void set_automatically_generated();
    void set_string_table_may_be_sparse();
    void set_masked();

    bool is_automatically_generated() const { return _system.is_true(AUTOMATICALLY_GENERATED_PROPERTY); }
    // Absent when the property is not set; else whether its text is exactly "True".
    std::optional<bool> suggested_dimension() const { return _optional_boolean(SUGGESTED_DIMENSION_PROPERTY); }
    std::optional<bool> natural_sort() const { return _optional_boolean(NATURAL_SORT_PROPERTY); }
    std::optional<bool> masked() const { return _optional_boolean(MASKED_PROPERTY); }
    // Store "True" or "False".
    void set_suggested_dimension(bool value);
    void set_natural_sort(bool value);
    // Present, whatever its text.
    bool string_table_may_be_sparse() const { return _system.has(STRING_TABLE_MAY_BE_SPARSE_PROPERTY); }

    // The "Summary Type" text; by default "sum" for integer, fixed100 and double columns and
    // "info" for the others.
    std::string summary_type(const ColumnType &type) const;
    // suggested_dimension when set; by default false for the numeric interpretations, true for
    // the others.
    static bool suggested_dimension_or_default(TypeInterpretation interpretation, const ColumnProperties &properties);

    // Empty when absent; a stored text that does not decode raises InternalError
    // "invalid internal property value: <decoder's message>".
    std::set<std::string> required_dimensions() const;
    // An empty set removes the property.
    void set_required_dimensions(const std::set<std::string> &dimensions);
    std::map<std::string, std::string> relationships() const;
    // An empty map removes the property.
    void set_relationships(const std::map<std::string, std::string> &relationships);

    // One of the twelve system properties a request may set on a column (case-insensitive).
    static bool property_is_user_settable(const Name &name);

    // System map, custom map (both with the observer), u32 count of the ordered list, then each
    // pair's name and value (all observed).
    void binwrite(IO::OutputStream &stream, const TextObserver &observer = {}) const;
    static ColumnProperties binread(IO::InputStream &stream);

    // Both maps and the ordered lists compare equal.
    friend bool operator==(const ColumnProperties &a, const ColumnProperties &b);

private:
    std::optional<bool> _optional_boolean(const Name &name) const;

    NameStringMap _system;
    NameStringMap _custom;
    OrderedProperties _ordered_properties;
};

// Two ordered lists pair by pair in list order: names by Name::compare, values bytewise.
int compare_ordered_properties(const ColumnProperties::OrderedProperties &a,
                               const ColumnProperties::OrderedProperties &b);

// "[\"a\", \"b\"]" with the items in ascending byte order. An empty text raises InternalError
// "empty string"; a malformed one InternalError with the parser's message. Duplicates collapse.
std::set<std::string> decode_required_dimensions_property(const std::string &text);
// An empty set raises InternalError "empty set".
std::string encode_required_dimensions_property(const std::set<std::string> &dimensions);
// "[\"k\": \"v\", ...]" in ascending key order; for a repeated key the first value stays.
std::map<std::string, std::string> decode_relationships_property(const std::string &text);
std::string encode_relationships_property(const std::map<std::string, std::string> &relationships);

} // namespace Vantrel::Table

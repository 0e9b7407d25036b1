// Column declarations of raw inputs (text, SQL and tunnel inputs, spreadsheet and JSON inputs):
// one source column each, how its raw values are read and which properties it carries.
//
//     odbc-input {
//         column "Order date" type="date" input-format="YYYY-MM-DD" label="Ordered" {
//             nulls "" "n/a"
//         }
//         include-other-columns type="string" suggested-dimension=false
//     }
//
// InputColumnBase holds what every declaration shares (a name, eighteen attributes, "property",
// "custom-property" and "nulls" children); the column tags of the inputs derive from it.
#pragma once

#include "grammars/plov/file_column_options.hpp"
#include "grammars/property.hpp"
#include "grammars/tag_class.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

namespace Vantrel::Grammars::Plov {

// The kind numbers of the column declarations.
namespace InputColumnKind {
inline constexpr std::uint32_t input_column_base = 0; // abstract
inline constexpr std::uint32_t excel_input_column = 1;
inline constexpr std::uint32_t input_column = 2;
inline constexpr std::uint32_t json_id_column = 3;
inline constexpr std::uint32_t json_input_column = 4;
inline constexpr std::uint32_t odbc_column_override_deprecated = 5;
} // namespace InputColumnKind

class ExcelInputColumn;
class InputColumn;
class JsonIdColumn;
class JsonInputColumn;
class OdbcColumnOverrideDeprecated;

// What every column declaration shares. Its members are cast by their parents, one class per
// place ("column" means a different class under each input); there is no cast over all of them.
class InputColumnBase : public TagFamily<InputColumnBase> {
public:
    static constexpr std::uint32_t kind_number = InputColumnKind::input_column_base;
    static constexpr const char *family_name = "InputColumnBase";
    // The concrete classes that `visit` serves.
    using Members =
        std::tuple<ExcelInputColumn, InputColumn, JsonIdColumn, JsonInputColumn, OdbcColumnOverrideDeprecated>;
    static const TagGrammar &grammar();
    using TagFamily::TagFamily;

    // The members share keywords ("column"): each parent casts its own class.
    static std::unique_ptr<InputColumnBase> from_tag(const SDL::SDLTag &) = delete;
    static std::unique_ptr<InputColumnBase> from_tag(SDL::SDLTag &&) = delete;

    std::string name(const ParameterContext &context) const { return _text(0, context); }
    std::optional<std::string> type(const ParameterContext &context) const { return _text_attribute("type", context); }
    std::optional<std::string> label(const ParameterContext &context) const { return _text_attribute("label", context); }
    std::optional<std::string> format(const ParameterContext &context) const {
        return _text_attribute("format", context);
    }
    std::optional<std::string> input_format(const ParameterContext &context) const {
        return _text_attribute("input-format", context);
    }
    std::optional<std::string> calendar(const ParameterContext &context) const {
        return _text_attribute("calendar", context);
    }
    std::optional<std::string> period_type(const ParameterContext &context) const {
        return _text_attribute("period-type", context);
    }
    std::optional<std::string> required_dimension(const ParameterContext &context) const {
        return _text_attribute("required-dimension", context);
    }
    std::optional<std::string> summary_type(const ParameterContext &context) const {
        return _text_attribute("summary-type", context);
    }
    std::optional<std::string> sort_by(const ParameterContext &context) const {
        return _text_attribute("sort-by", context);
    }
    std::optional<bool> suggested_dimension() const { return _boolean_attribute("suggested-dimension"); }
    std::optional<bool> disable_similar_values_warnings() const {
        return _boolean_attribute("disable-similar-values-warnings");
    }
    std::optional<bool> disable_date_range_warnings() const { return _boolean_attribute("disable-date-range-warnings"); }
    using TagBase::custom_properties;
    using TagBase::properties;

    // The declaration as the data-flow graph takes it: a copy with the parameters applied, in
    // which "disable-similar-values-warnings" and "disable-date-range-warnings" are replaced by
    // "similar-values-warning" and "date-range-warning" carrying the negated value.
    SDL::SDLTag flow_column_tag(const ParameterContext &context) const;
};

// "column" of text, SQL and tunnel inputs: exactly the common declaration.
class InputColumn : public TagClass<InputColumn, InputColumnBase> {
public:
    static inline const std::string keyword = "column";
    static constexpr std::uint32_t kind_number = InputColumnKind::input_column;
    using TagClass::TagClass;

    static std::unique_ptr<InputColumn> create(const std::string &name, const std::optional<std::string> &type,
                                               const Origin &origin = Origin());
};

// "include-other-columns": the input delivers its undeclared source columns too, with these
// defaults.
class IncludeOtherColumns : public TagClass<IncludeOtherColumns> {
public:
    static inline const std::string keyword = "include-other-columns";
    static const TagGrammar &grammar();
    using TagClass::TagClass;

    std::optional<std::string> type(const ParameterContext &context) const { return _text_attribute("type", context); }
    std::optional<std::string> summary_type(const ParameterContext &context) const {
        return _text_attribute("summary-type", context);
    }
    std::optional<bool> suggested_dimension() const { return _boolean_attribute("suggested-dimension"); }
};

// The accessors that the file inputs (spreadsheet, JSON, text) share, with one body each. D
// derives from it and names it a friend.
template <class D>
class FileInputAccessors {
public:
    std::optional<bool> trim() const { return _self()._boolean_attribute("trim"); }
    std::unique_ptr<IncludeOtherColumns> include_other_columns() const {
        return _self().template _first_child<IncludeOtherColumns>();
    }
    std::unique_ptr<FilenameColumn> filename_column() const { return _self().template _first_child<FilenameColumn>(); }
    std::unique_ptr<ModifiedColumn> modified_column() const { return _self().template _first_child<ModifiedColumn>(); }

private:
    const D &_self() const { return static_cast<const D &>(*this); }
};

} // namespace Vantrel::Grammars::Plov

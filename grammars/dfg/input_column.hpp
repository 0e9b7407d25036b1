// The column declarations of data inputs: one tag per column the input reads, naming it and
// saying how to read and present it.
//
//     column "Order date" type="date" input-format="YYYY-MM-DD" label="Ordered" {
//         nulls "" "n/a"
//         custom-property "owner" "sales"
//     }
//
// `InputColumnBase` holds the grammar every input column shares: the name value, eighteen optional
// attributes and the "property", "custom-property" and "nulls" children. `InputColumn` ("column",
// of the SQL, text and tunnel inputs) adds nothing; the spreadsheet and JSON inputs have column
// classes of their own (excel_input.hpp, json_input.hpp). No accessor substitutes parameters.
#pragma once

#include "grammars/dfg/dfg_family.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

namespace Vantrel::Grammars::DFG {

class ExcelInputColumn;
class InputColumn;
class JsonIdColumn;
class JsonInputColumn;

// "nulls": the texts that count as null in the column; any number of strings.
class Nulls : public TagClass<Nulls> {
public:
    static inline const std::string keyword = "nulls";
    static const TagGrammar &grammar();
    using TagClass::TagClass;

    // Every value, in order.
    std::vector<std::string> null_values() const { return _texts(0); }

    // An empty "nulls" tag; callers add one string value per null text.
    static std::unique_ptr<Nulls> create() { return _built(_new_tag()); }
};

class InputColumnBase : public DfgFamily<InputColumnBase> {
public:
    static constexpr std::uint32_t kind_number = InputColumnKind::input_column_base;
    static constexpr const auto &kind_table = input_column_kinds;
    // The concrete input-column classes, for `visit` (in kind order).
    using Concrete = std::tuple<ExcelInputColumn, InputColumn, JsonIdColumn, JsonInputColumn>;
    // The class of each keyword within each kind range (input_column_casts.cpp).
    static const std::vector<CastRow<InputColumnBase>> &casts();

    // 'name' (a string); the eighteen shared attributes; "property", "custom-property" and at most
    // one "nulls".
    static const TagGrammar &grammar();
    using DfgFamily::DfgFamily;

    // The first value: the column's name.
    std::string name() const { return _text(0); }
    // Overwrites the first value (the tag must hold one).
    void set_name(const std::string &name);

    std::optional<std::string> type() const { return _text_attribute("type"); }
    std::optional<std::string> label() const { return _text_attribute("label"); }
    std::optional<std::string> calendar() const { return _text_attribute("calendar"); }
    std::optional<std::string> period_type() const { return _text_attribute("period-type"); }
    std::optional<std::string> format() const { return _text_attribute("format"); }
    std::optional<std::string> input_format() const { return _text_attribute("input-format"); }
    std::optional<std::string> required_dimension() const { return _text_attribute("required-dimension"); }
    std::optional<std::string> summary_type() const { return _text_attribute("summary-type"); }
    std::optional<bool> suggested_dimension() const { return _boolean_attribute("suggested-dimension"); }
    std::optional<std::string> sort_by() const { return _text_attribute("sort-by"); }
    std::optional<bool> disable_similar_values_warnings() const {
        return _boolean_attribute("disable-similar-values-warnings");
    }
    std::optional<bool> disable_date_range_warnings() const { return _boolean_attribute("disable-date-range-warnings"); }
    std::optional<bool> sort_natural() const { return _boolean_attribute("sort-natural"); }
    std::optional<bool> duration() const { return _boolean_attribute("duration"); }
    std::optional<std::string> time_zone() const { return _text_attribute("time-zone"); }
    std::optional<std::string> input_time_zone() const { return _text_attribute("input-time-zone"); }
    std::optional<std::int64_t> start_year() const { return _integer_attribute("start-year"); }
    std::optional<bool> unique() const { return _boolean_attribute("unique"); }
    // A view of the first "nulls" child, or null.
    std::unique_ptr<Nulls> nulls() const { return _first_child<Nulls>(); }
    using TagBase::custom_properties;
    using TagBase::properties;

    // Each sets its attribute (the new one goes last) or, given nothing, removes it.
    void set_type(const std::optional<std::string> &type);
    void set_label(const std::optional<std::string> &label);
    void set_calendar(const std::optional<std::string> &calendar);
    void set_period_type(const std::optional<std::string> &period_type);
    void set_format(const std::optional<std::string> &format);
    void set_input_format(const std::optional<std::string> &format);
    void set_required_dimension(const std::optional<std::string> &dimension);
    void set_summary_type(const std::optional<std::string> &type);
    void set_suggested_dimension(const std::optional<bool> &suggested);
    void set_sort_by(const std::optional<std::string> &column);
    void set_disable_similar_values_warnings(const std::optional<bool> &disable);
    void set_disable_date_range_warnings(const std::optional<bool> &disable);
    void set_sort_natural(const std::optional<bool> &natural);
    void set_duration(const std::optional<bool> &duration);
    void set_time_zone(const std::optional<std::string> &zone);
    void set_start_year(const std::optional<std::int64_t> &year);
    // Replaces the "nulls" children by the released tag of `nulls` (where the first stood, at the
    // end when there was none); null only removes. InternalError "sdl not owned" when `nulls` does
    // not own its tag (the old children are gone by then).
    void set_nulls(std::unique_ptr<Nulls> nulls);
    // Adds a "custom-property" child right after the last one, or at the end.
    void add_custom_property(const std::string &name, const SDL::SDLValue &value);

protected:
    // The first step of every input-column builder: the name as the only value.
    static void _init(SDL::SDLTag &tag, const std::string &name);
};

// The base of an input-column class D whose builders take the column's name.
template <class D>
class NamedInputColumn : public TagClass<D, InputColumnBase> {
    using Class = TagClass<D, InputColumnBase>;

public:
    using Class::Class;

    static std::unique_ptr<D> create(const std::string &name) { return create(Origin(), name); }
    static std::unique_ptr<D> create(Origin origin, const std::string &name) {
        SDL::SDLTag tag = Class::_new_tag(std::move(origin));
        InputColumnBase::_init(tag, name);
        return Class::_built(std::move(tag));
    }
};

// "column" of the SQL, text and tunnel inputs: the shared grammar alone.
class InputColumn : public NamedInputColumn<InputColumn> {
public:
    static inline const std::string keyword = "column";
    static constexpr std::uint32_t kind_number = InputColumnKind::input;
    using NamedInputColumn::NamedInputColumn;
};

} // namespace Vantrel::Grammars::DFG

// "datagen-input": a data input whose table is generated instead of read: "count" rows, one column
// per "column" child, each filled by the one generator tag it holds.
//
//     input node-id=0 {
//         datagen-input count=1000 seed=7 {
//             column "Id" { sequence start=1 }
//             column "Amount" format="#,##0.00" { double min=0 max=99.5 }
//             column "Code" { word min-length=4 max-length=8 }
//             column "Region" { string "North" "South" }
//         }
//     }
//
// The generators form the family `DatagenGenerator` (kinds 1 to 13, in the order of
// `generator_kinds`); every one may carry the integer "seed" of its column. The column's settings
// are attributes, not the one-value children of the column definitions elsewhere. The grammar
// applies no defaults: the input attachment decides what an absent attribute means, and reads
// the word lengths through `DatagenWord::length_range`.
#pragma once

#include "grammars/dfg/data_input.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

namespace Vantrel::Grammars::DFG {

class DatagenCity;
class DatagenDate;
class DatagenDatetime;
class DatagenDouble;
class DatagenFirstName;
class DatagenFixed100;
class DatagenInteger;
class DatagenLastName;
class DatagenName;
class DatagenSequence;
class DatagenState;
class DatagenString;
class DatagenWord;

class DatagenGenerator : public DfgFamily<DatagenGenerator> {
public:
    static constexpr std::uint32_t kind_number = GeneratorKind::generator;
    static constexpr const auto &kind_table = generator_kinds;
    static constexpr const auto &keywords = generator_keywords;
    // The concrete generator classes, for `visit` (in kind order).
    using Concrete = std::tuple<DatagenCity, DatagenDate, DatagenDatetime, DatagenDouble, DatagenFirstName,
                                DatagenFixed100, DatagenInteger, DatagenLastName, DatagenName, DatagenSequence,
                                DatagenState, DatagenString, DatagenWord>;
    // The class of each generator keyword (generator_casts.cpp).
    static const std::vector<CastRow<DatagenGenerator>> &casts();

    // "seed", an optional integer.
    static const TagGrammar &grammar();
    using DfgFamily::DfgFamily;

    // The seed of the column's values, or nothing.
    std::optional<std::int64_t> seed() const { return _integer_attribute("seed"); }
    // Sets "seed" (the new attribute goes last) or, given nothing, removes it.
    void set_seed(const std::optional<std::int64_t> &seed);
};

// The base of a generator class D: its builder makes the bare tag.
template <class D>
class GeneratorClass : public TagClass<D, DatagenGenerator> {
    using Class = TagClass<D, DatagenGenerator>;

public:
    using Class::Class;

    // A tag named by the keyword at the origin, holding nothing.
    static std::unique_ptr<D> create(Origin origin) { return Class::_built(Class::_new_tag(std::move(origin))); }
};

// "date" and "datetime": bounds as date texts, read with "format" by the input attachment.
template <class D>
class DateBoundsGenerator : public GeneratorClass<D> {
public:
    using GeneratorClass<D>::GeneratorClass;
    // "min", "max" and "format", optional strings.
    static const TagGrammar &grammar() {
        static const TagGrammar grammar = TagGrammar()
                                              .attribute("min", ValueType::string)
                                              .attribute("max", ValueType::string)
                                              .attribute("format", ValueType::string);
        return grammar;
    }
    std::optional<std::string> min() const { return this->_text_attribute("min"); }
    std::optional<std::string> max() const { return this->_text_attribute("max"); }
    std::optional<std::string> format() const { return this->_text_attribute("format"); }
};

// "double" and "fixed100": bounds given as any number (integer, fixed100 or double).
template <class D>
class NumberBoundsGenerator : public GeneratorClass<D> {
public:
    using GeneratorClass<D>::GeneratorClass;
    // "min" and "max", optional numbers.
    static const TagGrammar &grammar() {
        static const TagGrammar grammar =
            TagGrammar().attribute("min", ValueType::number).attribute("max", ValueType::number);
        return grammar;
    }
    std::optional<double> min() const { return this->_number_attribute("min"); }
    std::optional<double> max() const { return this->_number_attribute("max"); }
};

class DatagenCity : public GeneratorClass<DatagenCity> {
public:
    static inline const std::string keyword = "city";
    static constexpr std::uint32_t kind_number = GeneratorKind::city;
    using GeneratorClass::GeneratorClass;
};

class DatagenDate : public DateBoundsGenerator<DatagenDate> {
public:
    static inline const std::string keyword = "date";
    static constexpr std::uint32_t kind_number = GeneratorKind::date;
    using DateBoundsGenerator::DateBoundsGenerator;
};

class DatagenDatetime : public DateBoundsGenerator<DatagenDatetime> {
public:
    static inline const std::string keyword = "datetime";
    static constexpr std::uint32_t kind_number = GeneratorKind::datetime;
    using DateBoundsGenerator::DateBoundsGenerator;
};

class DatagenDouble : public NumberBoundsGenerator<DatagenDouble> {
public:
    static inline const std::string keyword = "double";
    static constexpr std::uint32_t kind_number = GeneratorKind::double_;
    using NumberBoundsGenerator::NumberBoundsGenerator;
};

class DatagenFirstName : public GeneratorClass<DatagenFirstName> {
public:
    static inline const std::string keyword = "first-name";
    static constexpr std::uint32_t kind_number = GeneratorKind::first_name;
    using GeneratorClass::GeneratorClass;
};

class DatagenFixed100 : public NumberBoundsGenerator<DatagenFixed100> {
public:
    static inline const std::string keyword = "fixed100";
    static constexpr std::uint32_t kind_number = GeneratorKind::fixed100;
    using NumberBoundsGenerator::NumberBoundsGenerator;
};

class DatagenInteger : public GeneratorClass<DatagenInteger> {
public:
    static inline const std::string keyword = "integer";
    static constexpr std::uint32_t kind_number = GeneratorKind::integer;
    // "min" and "max", optional integers.
    static const TagGrammar &grammar();
    using GeneratorClass::GeneratorClass;

    std::optional<std::int64_t> min() const { return _integer_attribute("min"); }
    std::optional<std::int64_t> max() const { return _integer_attribute("max"); }
};

class DatagenLastName : public GeneratorClass<DatagenLastName> {
public:
    static inline const std::string keyword = "last-name";
    static constexpr std::uint32_t kind_number = GeneratorKind::last_name;
    using GeneratorClass::GeneratorClass;
};

class DatagenName : public GeneratorClass<DatagenName> {
public:
    static inline const std::string keyword = "name";
    static constexpr std::uint32_t kind_number = GeneratorKind::name;
    using GeneratorClass::GeneratorClass;
};

class DatagenSequence : public GeneratorClass<DatagenSequence> {
public:
    static inline const std::string keyword = "sequence";
    static constexpr std::uint32_t kind_number = GeneratorKind::sequence;
    // "start" and "end", optional integers.
    static const TagGrammar &grammar();
    using GeneratorClass::GeneratorClass;

    std::optional<std::int64_t> start() const { return _integer_attribute("start"); }
    std::optional<std::int64_t> end() const { return _integer_attribute("end"); }
};

class DatagenState : public GeneratorClass<DatagenState> {
public:
    static inline const std::string keyword = "state";
    static constexpr std::uint32_t kind_number = GeneratorKind::state;
    using GeneratorClass::GeneratorClass;
};

// "string": the texts the column's cells are drawn from, one or more.
class DatagenString : public TagClass<DatagenString, DatagenGenerator> {
public:
    static inline const std::string keyword = "string";
    static constexpr std::uint32_t kind_number = GeneratorKind::string;
    // 'strings', one or more strings.
    static const TagGrammar &grammar();
    using TagClass::TagClass;

    // Every value, in order, as written; AssertionFailureError "Assertion failed: !ret.empty()"
    // without values.
    std::vector<std::string> strings() const;

    // A "string" tag at the origin holding the texts in order; an empty list does not validate.
    static std::unique_ptr<DatagenString> create(Origin origin, std::vector<std::string> strings);
};

// The word lengths a "word" generator asks for, from 3 to 100 letters.
struct WordLengthRange {
    std::int64_t min;
    std::int64_t max;
    bool operator==(const WordLengthRange &) const = default;
};

// "word": generated words whose length lies within limits.
class DatagenWord : public GeneratorClass<DatagenWord> {
public:
    static inline const std::string keyword = "word";
    static constexpr std::uint32_t kind_number = GeneratorKind::word;
    // "length", "min-length" and "max-length", optional integers.
    static const TagGrammar &grammar();
    using GeneratorClass::GeneratorClass;

    std::optional<std::int64_t> length() const { return _integer_attribute("length"); }
    std::optional<std::int64_t> min_length() const { return _integer_attribute("min-length"); }
    std::optional<std::int64_t> max_length() const { return _integer_attribute("max-length"); }
    // Each sets its attribute (the new one goes last) or, given nothing, removes it.
    void set_min_length(const std::optional<std::int64_t> &length);
    void set_max_length(const std::optional<std::int64_t> &length);

    // The lengths the attributes ask for, starting from 3 to 10 letters: "length" fixes both,
    // "min-length" and "max-length" each replace one bound. VantrelError at the tag's origin for
    // "length" together with "min-length" or "max-length", a "max-length" below the "min-length",
    // a "length" or "min-length" below 3 and a "length" or "max-length" above 100. A "min-length"
    // alone above the default maximum passes here; the word generator refuses the range.
    WordLengthRange length_range() const;
};

// "column" of a "datagen-input": one generated column.
class DatagenColumn : public TagClass<DatagenColumn> {
public:
    static inline const std::string keyword = "column";
    // 'name' (a string); "label", "format", "required-dimension", "summary-type", "time-zone"
    // (strings), "suggested-dimension" and "duration" (booleans); "property" and
    // "custom-property" children; exactly one generator ("generator" in messages).
    static const TagGrammar &grammar();
    using TagClass::TagClass;

    // The first value: the column's name.
    std::string name() const { return _text(0); }
    std::optional<std::string> label() const { return _text_attribute("label"); }
    std::optional<std::string> format() const { return _text_attribute("format"); }
    std::optional<std::string> required_dimension() const { return _text_attribute("required-dimension"); }
    std::optional<std::string> summary_type() const { return _text_attribute("summary-type"); }
    std::optional<bool> suggested_dimension() const { return _boolean_attribute("suggested-dimension"); }
    std::optional<bool> duration() const { return _boolean_attribute("duration"); }
    std::optional<std::string> time_zone() const { return _text_attribute("time-zone"); }
    // A view of the first generator child; InternalError "Invalid tag state" when there is none.
    std::unique_ptr<DatagenGenerator> generator() const { return _required_child<DatagenGenerator>(); }
    using TagBase::custom_properties;
    using TagBase::properties;

    // A "column" tag at the origin holding the name and the generator's released tag;
    // InternalError "sdl not owned" when the generator does not own its tag.
    static std::unique_ptr<DatagenColumn> create(Origin origin, const std::string &name,
                                                 std::unique_ptr<DatagenGenerator> &&generator);
};

class DatagenInput : public TagClass<DatagenInput, NonPluginDataInput> {
public:
    static inline const std::string keyword = "datagen-input";
    static constexpr std::uint32_t kind_number = DataInputKind::datagen;
    // "seed" (an integer), "count" (an integer, required); "column" children.
    static const TagGrammar &grammar();
    using TagClass::TagClass;

    // The number of rows; InternalError "Invalid tag state" without "count".
    std::int64_t count() const { return _required_integer_attribute("count"); }
    // The seed of the whole table, or nothing.
    std::optional<std::int64_t> seed() const { return _integer_attribute("seed"); }
    // Views of every "column" child, in order (possibly none).
    std::vector<std::unique_ptr<DatagenColumn>> columns() const { return _children_of<DatagenColumn>(); }
    // Puts the column's released tag right after the last "column", or at the end; InternalError
    // "sdl not owned" when the column does not own its tag.
    void add_column(std::unique_ptr<DatagenColumn> column) { _add_child(std::move(column)); }

    // A "datagen-input" tag at the origin with "count".
    static std::unique_ptr<DatagenInput> create(Origin origin, const std::int64_t &count);
};

} // namespace Vantrel::Grammars::DFG

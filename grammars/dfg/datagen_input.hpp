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

#include "grammars/datagen_generators.hpp"
#include "grammars/dfg/data_input.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

namespace Vantrel::Grammars::DFG {

// The grammars, the accessors, the word-length rules (`DatagenWord::length_range`) and the kind
// numbers are those of grammars/datagen_generators.hpp; this grammar reads every text as written.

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

class DatagenGenerator : public DatagenSeedOf<DfgFamily<DatagenGenerator>> {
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

    // "seed", an optional integer: `seed`, `set_seed`.
    using DatagenSeedOf::DatagenSeedOf;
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
class DateBoundsGenerator : public DatagenDateBoundsOf<GeneratorClass<D>> {
public:
    using DatagenDateBoundsOf<GeneratorClass<D>>::DatagenDateBoundsOf;
    std::optional<std::string> min() const { return this->_text_attribute("min"); }
    std::optional<std::string> max() const { return this->_text_attribute("max"); }
    std::optional<std::string> format() const { return this->_text_attribute("format"); }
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

// "double" and "fixed100": bounds given as any number (integer, fixed100 or double).
class DatagenDouble : public DatagenNumberBoundsOf<GeneratorClass<DatagenDouble>> {
public:
    static inline const std::string keyword = "double";
    static constexpr std::uint32_t kind_number = GeneratorKind::double_;
    using DatagenNumberBoundsOf::DatagenNumberBoundsOf;
};

class DatagenFirstName : public GeneratorClass<DatagenFirstName> {
public:
    static inline const std::string keyword = "first-name";
    static constexpr std::uint32_t kind_number = GeneratorKind::first_name;
    using GeneratorClass::GeneratorClass;
};

class DatagenFixed100 : public DatagenNumberBoundsOf<GeneratorClass<DatagenFixed100>> {
public:
    static inline const std::string keyword = "fixed100";
    static constexpr std::uint32_t kind_number = GeneratorKind::fixed100;
    using DatagenNumberBoundsOf::DatagenNumberBoundsOf;
};

class DatagenInteger : public DatagenIntegerBoundsOf<GeneratorClass<DatagenInteger>> {
public:
    static inline const std::string keyword = "integer";
    static constexpr std::uint32_t kind_number = GeneratorKind::integer;
    using DatagenIntegerBoundsOf::DatagenIntegerBoundsOf;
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

class DatagenSequence : public DatagenSequenceBoundsOf<GeneratorClass<DatagenSequence>> {
public:
    static inline const std::string keyword = "sequence";
    static constexpr std::uint32_t kind_number = GeneratorKind::sequence;
    using DatagenSequenceBoundsOf::DatagenSequenceBoundsOf;
};

class DatagenState : public GeneratorClass<DatagenState> {
public:
    static inline const std::string keyword = "state";
    static constexpr std::uint32_t kind_number = GeneratorKind::state;
    using GeneratorClass::GeneratorClass;
};

// "string": the texts the column's cells are drawn from, one or more. Without GeneratorClass:
// its bare builder would make a tag that does not validate.
class DatagenString : public DatagenStringsOf<TagClass<DatagenString, DatagenGenerator>> {
public:
    static inline const std::string keyword = "string";
    static constexpr std::uint32_t kind_number = GeneratorKind::string;
    using DatagenStringsOf::DatagenStringsOf;

    // Every value, in order, as written; AssertionFailureError "Assertion failed: !ret.empty()"
    // without values.
    std::vector<std::string> strings() const;

    // A "string" tag at the origin holding the texts in order; an empty list does not validate.
    static std::unique_ptr<DatagenString> create(Origin origin, std::vector<std::string> strings);
};

// "word": generated words whose length lies within limits (`length_range`).
class DatagenWord : public DatagenWordLengthsOf<GeneratorClass<DatagenWord>> {
public:
    static inline const std::string keyword = "word";
    static constexpr std::uint32_t kind_number = GeneratorKind::word;
    using DatagenWordLengthsOf::DatagenWordLengthsOf;

    // Each sets its attribute (the new one goes last) or, given nothing, removes it.
    void set_min_length(const std::optional<std::int64_t> &length);
    void set_max_length(const std::optional<std::int64_t> &length);
};

// "column" of a "datagen-input": one generated column.
class DatagenColumn : public DatagenColumnOf<TagClass<DatagenColumn>, DatagenGenerator> {
public:
    static inline const std::string keyword = "column";
    using DatagenColumnOf::DatagenColumnOf;

    // The first value: the column's name.
    std::string name() const { return _text(0); }
    std::optional<std::string> label() const { return _text_attribute("label"); }
    std::optional<std::string> format() const { return _text_attribute("format"); }
    std::optional<std::string> required_dimension() const { return _text_attribute("required-dimension"); }
    std::optional<std::string> summary_type() const { return _text_attribute("summary-type"); }
    std::optional<std::string> time_zone() const { return _text_attribute("time-zone"); }

    // A "column" tag at the origin holding the name and the generator's released tag;
    // InternalError "sdl not owned" when the generator does not own its tag.
    static std::unique_ptr<DatagenColumn> create(Origin origin, const std::string &name,
                                                 std::unique_ptr<DatagenGenerator> &&generator);
};

class DatagenInput : public DatagenInputOf<TagClass<DatagenInput, NonPluginDataInput>, DatagenColumn> {
public:
    static inline const std::string keyword = "datagen-input";
    static constexpr std::uint32_t kind_number = DataInputKind::datagen;
    using DatagenInputOf::DatagenInputOf;

    // The number of rows; InternalError "Invalid tag state" without "count".
    std::int64_t count() const { return _required_integer_attribute("count"); }

    // A "datagen-input" tag at the origin with "count".
    static std::unique_ptr<DatagenInput> create(Origin origin, const std::int64_t &count);
};

} // namespace Vantrel::Grammars::DFG

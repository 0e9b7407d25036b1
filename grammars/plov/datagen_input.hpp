// "datagen-input": a data input whose rows are generated instead of read: "count" rows, one
// column per "column" child, each filled by exactly one generator child whose keyword names the
// kind of values it produces.
//
//     datagen-input count=1000 seed=7 {
//         column "Id" {
//             sequence start=1
//         }
//         column "Amount" format="#,##0.00" {
//             double min=0 max=99.5
//         }
//     }
#pragma once

#include "grammars/datagen_generators.hpp"
#include "grammars/plov/input.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

namespace Vantrel::Grammars::Plov {

// The grammars, the accessors of items read as written and the kind numbers
// (DatagenGeneratorKind) are those of grammars/datagen_generators.hpp; the texts of this grammar
// are read with the parameters substituted.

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

// Any generator; every one accepts the optional integer attribute "seed".
class DatagenGenerator : public DatagenSeedOf<TagFamily<DatagenGenerator>> {
public:
    using Members = std::tuple<DatagenCity, DatagenDate, DatagenDatetime, DatagenDouble, DatagenFirstName,
                               DatagenFixed100, DatagenInteger, DatagenLastName, DatagenName, DatagenSequence,
                               DatagenState, DatagenString, DatagenWord>;
    static constexpr std::uint32_t kind_number = DatagenGeneratorKind::generator;
    static constexpr const char *family_name = "DatagenGenerator";
    using DatagenSeedOf::DatagenSeedOf;
};

// The shape every generator class shares; D gives the keyword, the kind and the grammar.
template <class D>
class DatagenGeneratorClass : public TagClass<D, DatagenGenerator> {
    using Class = TagClass<D, DatagenGenerator>;

public:
    using Class::Class;
    // A generator with no values and no bounds (not for "string", which needs its texts).
    static std::unique_ptr<D> create(const Origin &origin = Origin()) { return Class::_built(Class::_new_tag(origin)); }
};

class DatagenCity : public DatagenGeneratorClass<DatagenCity> {
public:
    static inline const std::string keyword = "city";
    static constexpr std::uint32_t kind_number = DatagenGeneratorKind::city;
    using DatagenGeneratorClass::DatagenGeneratorClass;
};

// "date" and "datetime": text bounds read with the generator's "format", substituted.
template <class D>
class DatagenDateBounds : public DatagenDateBoundsOf<DatagenGeneratorClass<D>> {
public:
    using DatagenDateBoundsOf<DatagenGeneratorClass<D>>::DatagenDateBoundsOf;
    std::optional<std::string> min(const ParameterContext &context) const { return this->_text_attribute("min", context); }
    std::optional<std::string> max(const ParameterContext &context) const { return this->_text_attribute("max", context); }
    std::optional<std::string> format(const ParameterContext &context) const {
        return this->_text_attribute("format", context);
    }
};

class DatagenDate : public DatagenDateBounds<DatagenDate> {
public:
    static inline const std::string keyword = "date";
    static constexpr std::uint32_t kind_number = DatagenGeneratorKind::date;
    using DatagenDateBounds::DatagenDateBounds;
};

class DatagenDatetime : public DatagenDateBounds<DatagenDatetime> {
public:
    static inline const std::string keyword = "datetime";
    static constexpr std::uint32_t kind_number = DatagenGeneratorKind::datetime;
    using DatagenDateBounds::DatagenDateBounds;
};

class DatagenDouble : public DatagenNumberBoundsOf<DatagenGeneratorClass<DatagenDouble>> {
public:
    static inline const std::string keyword = "double";
    static constexpr std::uint32_t kind_number = DatagenGeneratorKind::double_;
    using DatagenNumberBoundsOf::DatagenNumberBoundsOf;
};

class DatagenFirstName : public DatagenGeneratorClass<DatagenFirstName> {
public:
    static inline const std::string keyword = "first-name";
    static constexpr std::uint32_t kind_number = DatagenGeneratorKind::first_name;
    using DatagenGeneratorClass::DatagenGeneratorClass;
};

class DatagenFixed100 : public DatagenNumberBoundsOf<DatagenGeneratorClass<DatagenFixed100>> {
public:
    static inline const std::string keyword = "fixed100";
    static constexpr std::uint32_t kind_number = DatagenGeneratorKind::fixed100;
    using DatagenNumberBoundsOf::DatagenNumberBoundsOf;
};

class DatagenInteger : public DatagenIntegerBoundsOf<DatagenGeneratorClass<DatagenInteger>> {
public:
    static inline const std::string keyword = "integer";
    static constexpr std::uint32_t kind_number = DatagenGeneratorKind::integer;
    using DatagenIntegerBoundsOf::DatagenIntegerBoundsOf;
    static std::unique_ptr<DatagenInteger> create(std::optional<std::int64_t> min, std::optional<std::int64_t> max,
                                                  const Origin &origin = Origin());
};

class DatagenLastName : public DatagenGeneratorClass<DatagenLastName> {
public:
    static inline const std::string keyword = "last-name";
    static constexpr std::uint32_t kind_number = DatagenGeneratorKind::last_name;
    using DatagenGeneratorClass::DatagenGeneratorClass;
};

class DatagenName : public DatagenGeneratorClass<DatagenName> {
public:
    static inline const std::string keyword = "name";
    static constexpr std::uint32_t kind_number = DatagenGeneratorKind::name;
    using DatagenGeneratorClass::DatagenGeneratorClass;
};

class DatagenSequence : public DatagenSequenceBoundsOf<DatagenGeneratorClass<DatagenSequence>> {
public:
    static inline const std::string keyword = "sequence";
    static constexpr std::uint32_t kind_number = DatagenGeneratorKind::sequence;
    using DatagenSequenceBoundsOf::DatagenSequenceBoundsOf;
    static std::unique_ptr<DatagenSequence> create(std::optional<std::int64_t> start, std::optional<std::int64_t> end,
                                                   const Origin &origin = Origin());
};

class DatagenState : public DatagenGeneratorClass<DatagenState> {
public:
    static inline const std::string keyword = "state";
    static constexpr std::uint32_t kind_number = DatagenGeneratorKind::state;
    using DatagenGeneratorClass::DatagenGeneratorClass;
};

// "string": one or more texts to draw from.
class DatagenString : public DatagenStringsOf<DatagenGeneratorClass<DatagenString>> {
public:
    static inline const std::string keyword = "string";
    static constexpr std::uint32_t kind_number = DatagenGeneratorKind::string;
    using DatagenStringsOf::DatagenStringsOf;
    // Every value substituted, in order; "Assertion failed: !ret.empty()" without values.
    std::vector<std::string> strings(const ParameterContext &context) const;
    static std::unique_ptr<DatagenString> create(const std::vector<std::string> &strings,
                                                 const Origin &origin = Origin());
};

// "word": words whose length lies within limits (`length_range`).
class DatagenWord : public DatagenWordLengthsOf<DatagenGeneratorClass<DatagenWord>> {
public:
    static inline const std::string keyword = "word";
    static constexpr std::uint32_t kind_number = DatagenGeneratorKind::word;
    using DatagenWordLengthsOf::DatagenWordLengthsOf;
};

// "column" of a "datagen-input": one generated column.
class DatagenColumn : public DatagenColumnOf<TagClass<DatagenColumn>, DatagenGenerator> {
public:
    static inline const std::string keyword = "column";
    using DatagenColumnOf::DatagenColumnOf;

    std::string name(const ParameterContext &context) const { return _text(0, context); }
    std::optional<std::string> label(const ParameterContext &context) const { return _text_attribute("label", context); }
    std::optional<std::string> format(const ParameterContext &context) const {
        return _text_attribute("format", context);
    }
    std::optional<std::string> required_dimension(const ParameterContext &context) const {
        return _text_attribute("required-dimension", context);
    }
    std::optional<std::string> summary_type(const ParameterContext &context) const {
        return _text_attribute("summary-type", context);
    }
    std::optional<std::string> time_zone(const ParameterContext &context) const {
        return _text_attribute("time-zone", context);
    }

    static std::unique_ptr<DatagenColumn> create(const std::string &name, std::unique_ptr<DatagenGenerator> generator,
                                                 const Origin &origin = Origin());
    void set_label(const std::optional<std::string> &label);
    void set_format(const std::optional<std::string> &format);
};

class DatagenInput : public DatagenInputOf<TagClass<DatagenInput, NonPluginDataInput>, DatagenColumn> {
public:
    static inline const std::string keyword = "datagen-input";
    static constexpr std::uint32_t kind_number = InputKind::datagen_input;
    using DatagenInputOf::DatagenInputOf;

    // The required "count" attribute; on a tag without it the integer read asserts.
    std::int64_t count() const;

    static std::unique_ptr<DatagenInput> create(std::int64_t count, const Origin &origin = Origin());
    void set_seed(std::optional<std::int64_t> seed);
};

} // namespace Vantrel::Grammars::Plov

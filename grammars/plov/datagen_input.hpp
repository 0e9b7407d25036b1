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

#include "grammars/plov/input.hpp"
#include "grammars/property.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

namespace Vantrel::Grammars::Plov {

// The kind numbers of the generators (alphabetical by keyword).
namespace DatagenGeneratorKind {
inline constexpr std::uint32_t generator = 0; // abstract
inline constexpr std::uint32_t city = 1;
inline constexpr std::uint32_t date = 2;
inline constexpr std::uint32_t datetime = 3;
inline constexpr std::uint32_t double_ = 4;
inline constexpr std::uint32_t first_name = 5;
inline constexpr std::uint32_t fixed100 = 6;
inline constexpr std::uint32_t integer = 7;
inline constexpr std::uint32_t last_name = 8;
inline constexpr std::uint32_t name = 9;
inline constexpr std::uint32_t sequence = 10;
inline constexpr std::uint32_t state = 11;
inline constexpr std::uint32_t string = 12;
inline constexpr std::uint32_t word = 13;
} // namespace DatagenGeneratorKind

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
class DatagenGenerator : public TagFamily<DatagenGenerator> {
public:
    using Members = std::tuple<DatagenCity, DatagenDate, DatagenDatetime, DatagenDouble, DatagenFirstName,
                               DatagenFixed100, DatagenInteger, DatagenLastName, DatagenName, DatagenSequence,
                               DatagenState, DatagenString, DatagenWord>;
    static constexpr std::uint32_t kind_number = DatagenGeneratorKind::generator;
    static constexpr const char *family_name = "DatagenGenerator";
    static const TagGrammar &grammar();
    using TagFamily::TagFamily;

    std::optional<std::int64_t> seed() const { return _integer_attribute("seed"); }
    void set_seed(std::optional<std::int64_t> seed);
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

// "date" and "datetime": text bounds read with the generator's "format".
template <class D>
class DatagenDateBounds : public DatagenGeneratorClass<D> {
public:
    using DatagenGeneratorClass<D>::DatagenGeneratorClass;
    static const TagGrammar &grammar() {
        static const TagGrammar grammar = TagGrammar()
                                              .attribute("min", ValueType::string)
                                              .attribute("max", ValueType::string)
                                              .attribute("format", ValueType::string);
        return grammar;
    }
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

// "double" and "fixed100": number bounds (integer, fixed100 or double).
template <class D>
class DatagenNumberBounds : public DatagenGeneratorClass<D> {
public:
    using DatagenGeneratorClass<D>::DatagenGeneratorClass;
    static const TagGrammar &grammar() {
        static const TagGrammar grammar =
            TagGrammar().attribute("min", ValueType::number).attribute("max", ValueType::number);
        return grammar;
    }
    std::optional<double> min() const { return this->_number_attribute("min"); }
    std::optional<double> max() const { return this->_number_attribute("max"); }
};

class DatagenDouble : public DatagenNumberBounds<DatagenDouble> {
public:
    static inline const std::string keyword = "double";
    static constexpr std::uint32_t kind_number = DatagenGeneratorKind::double_;
    using DatagenNumberBounds::DatagenNumberBounds;
};

class DatagenFirstName : public DatagenGeneratorClass<DatagenFirstName> {
public:
    static inline const std::string keyword = "first-name";
    static constexpr std::uint32_t kind_number = DatagenGeneratorKind::first_name;
    using DatagenGeneratorClass::DatagenGeneratorClass;
};

class DatagenFixed100 : public DatagenNumberBounds<DatagenFixed100> {
public:
    static inline const std::string keyword = "fixed100";
    static constexpr std::uint32_t kind_number = DatagenGeneratorKind::fixed100;
    using DatagenNumberBounds::DatagenNumberBounds;
};

class DatagenInteger : public DatagenGeneratorClass<DatagenInteger> {
public:
    static inline const std::string keyword = "integer";
    static constexpr std::uint32_t kind_number = DatagenGeneratorKind::integer;
    static const TagGrammar &grammar();
    using DatagenGeneratorClass::DatagenGeneratorClass;
    std::optional<std::int64_t> min() const { return _integer_attribute("min"); }
    std::optional<std::int64_t> max() const { return _integer_attribute("max"); }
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

class DatagenSequence : public DatagenGeneratorClass<DatagenSequence> {
public:
    static inline const std::string keyword = "sequence";
    static constexpr std::uint32_t kind_number = DatagenGeneratorKind::sequence;
    static const TagGrammar &grammar();
    using DatagenGeneratorClass::DatagenGeneratorClass;
    std::optional<std::int64_t> start() const { return _integer_attribute("start"); }
    std::optional<std::int64_t> end() const { return _integer_attribute("end"); }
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
class DatagenString : public DatagenGeneratorClass<DatagenString> {
public:
    static inline const std::string keyword = "string";
    static constexpr std::uint32_t kind_number = DatagenGeneratorKind::string;
    static const TagGrammar &grammar();
    using DatagenGeneratorClass::DatagenGeneratorClass;
    // Every value substituted, in order; "Assertion failed: !ret.empty()" without values.
    std::vector<std::string> strings(const ParameterContext &context) const;
    static std::unique_ptr<DatagenString> create(const std::vector<std::string> &strings,
                                                 const Origin &origin = Origin());
};

class DatagenWord : public DatagenGeneratorClass<DatagenWord> {
public:
    static inline const std::string keyword = "word";
    static constexpr std::uint32_t kind_number = DatagenGeneratorKind::word;
    static const TagGrammar &grammar();
    using DatagenGeneratorClass::DatagenGeneratorClass;
    std::optional<std::int64_t> length() const { return _integer_attribute("length"); }
    std::optional<std::int64_t> min_length() const { return _integer_attribute("min-length"); }
    std::optional<std::int64_t> max_length() const { return _integer_attribute("max-length"); }
};

// "column" of a "datagen-input": one generated column.
class DatagenColumn : public TagClass<DatagenColumn> {
public:
    static inline const std::string keyword = "column";
    static const TagGrammar &grammar();
    using TagClass::TagClass;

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
    std::optional<bool> suggested_dimension() const { return _boolean_attribute("suggested-dimension"); }
    std::optional<bool> duration() const { return _boolean_attribute("duration"); }
    // The first generator child; InternalError "Invalid tag state" when there is none.
    std::unique_ptr<DatagenGenerator> generator() const;
    using TagBase::custom_properties;
    using TagBase::properties;

    static std::unique_ptr<DatagenColumn> create(const std::string &name, std::unique_ptr<DatagenGenerator> generator,
                                                 const Origin &origin = Origin());
    void set_label(const std::optional<std::string> &label);
    void set_format(const std::optional<std::string> &format);
};

class DatagenInput : public TagClass<DatagenInput, NonPluginDataInput> {
public:
    static inline const std::string keyword = "datagen-input";
    static constexpr std::uint32_t kind_number = InputKind::datagen_input;
    static const TagGrammar &grammar();
    using TagClass::TagClass;

    // The required "count" attribute; on a tag without it the integer read asserts.
    std::int64_t count() const;
    std::optional<std::int64_t> seed() const { return _integer_attribute("seed"); }
    std::vector<std::unique_ptr<DatagenColumn>> columns() const { return _children_of<DatagenColumn>(); }

    static std::unique_ptr<DatagenInput> create(std::int64_t count, const Origin &origin = Origin());
    void add_column(std::unique_ptr<DatagenColumn> column) { _add_child<DatagenColumn>(std::move(column)); }
    void set_seed(std::optional<std::int64_t> seed);
};

} // namespace Vantrel::Grammars::Plov

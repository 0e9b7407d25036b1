// The parts of the "datagen-input" tags that every grammar with a generated input shares: the
// grammars of the input, its columns and the thirteen generators, the accessors that read an
// item as written, and the rules of the word lengths.
//
// Each grammar declares its own classes (their builders differ, and so does the reading of
// texts: a grammar with parameters substitutes them, one without reads the texts as written);
// the classes take the shared parts as layers between their TagClass or TagFamily and
// themselves:
//
//     class DatagenGenerator : public DatagenSeedOf<TagFamily<DatagenGenerator>> { ... };
//     class DatagenDouble : public DatagenNumberBoundsOf<GeneratorClass<DatagenDouble>> {
//     public:
//         static inline const std::string keyword = "double";
//         static constexpr std::uint32_t kind_number = DatagenGeneratorKind::double_;
//         using DatagenNumberBoundsOf::DatagenNumberBoundsOf;
//     };
//
// A layer's `grammar()` is the grammar of the class that takes it (tag_class.hpp).
#pragma once

#include "grammars/datagen_kinds.hpp"
#include "grammars/property.hpp"
#include "grammars/tag_class.hpp"
#include "grammars/tag_values.hpp"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace Vantrel::Grammars {

// The root of a generator family (Family: its TagFamily layer): the optional integer "seed" that
// every generator may carry.
template <class Family>
class DatagenSeedOf : public Family {
public:
    using Family::Family;
    static const TagGrammar &grammar() {
        static const TagGrammar grammar = TagGrammar().attribute("seed", ValueType::integer);
        return grammar;
    }
    std::optional<std::int64_t> seed() const { return this->_integer_attribute("seed"); }
    // Sets "seed" (replacing one, the new attribute goes last) or, given nothing, removes it.
    void set_seed(const std::optional<std::int64_t> &seed) { this->_set_attribute("seed", optional_value(seed)); }
};

// "date" and "datetime": "min", "max" and "format", optional strings (the bounds are date texts
// read with the format). The grammar only: each grammar reads the texts in its own way.
template <class Base>
class DatagenDateBoundsOf : public Base {
public:
    using Base::Base;
    static const TagGrammar &grammar() {
        static const TagGrammar grammar = TagGrammar()
                                              .attribute("min", ValueType::string)
                                              .attribute("max", ValueType::string)
                                              .attribute("format", ValueType::string);
        return grammar;
    }
};

// "double" and "fixed100": "min" and "max", optional numbers (integer, fixed100 or double),
// read as doubles (a fixed100 divided by 100).
template <class Base>
class DatagenNumberBoundsOf : public Base {
public:
    using Base::Base;
    static const TagGrammar &grammar() {
        static const TagGrammar grammar =
            TagGrammar().attribute("min", ValueType::number).attribute("max", ValueType::number);
        return grammar;
    }
    std::optional<double> min() const { return this->_number_attribute("min"); }
    std::optional<double> max() const { return this->_number_attribute("max"); }
};

// "integer": "min" and "max", optional integers.
template <class Base>
class DatagenIntegerBoundsOf : public Base {
public:
    using Base::Base;
    static const TagGrammar &grammar() {
        static const TagGrammar grammar =
            TagGrammar().attribute("min", ValueType::integer).attribute("max", ValueType::integer);
        return grammar;
    }
    std::optional<std::int64_t> min() const { return this->_integer_attribute("min"); }
    std::optional<std::int64_t> max() const { return this->_integer_attribute("max"); }
};

// "sequence": "start" and "end", optional integers.
template <class Base>
class DatagenSequenceBoundsOf : public Base {
public:
    using Base::Base;
    static const TagGrammar &grammar() {
        static const TagGrammar grammar =
            TagGrammar().attribute("start", ValueType::integer).attribute("end", ValueType::integer);
        return grammar;
    }
    std::optional<std::int64_t> start() const { return this->_integer_attribute("start"); }
    std::optional<std::int64_t> end() const { return this->_integer_attribute("end"); }
};

// "string": one or more strings, the texts the column's cells are drawn from. The grammar only.
template <class Base>
class DatagenStringsOf : public Base {
public:
    using Base::Base;
    static const TagGrammar &grammar() {
        // At least one text: the first position is required, the rest is a list.
        static const TagGrammar grammar =
            TagGrammar().value("strings", ValueType::string).value_list("strings", ValueType::string);
        return grammar;
    }
};

// The word lengths a "word" generator asks for, from 3 to 100 letters.
struct WordLengthRange {
    std::int64_t min;
    std::int64_t max;
    bool operator==(const WordLengthRange &) const = default;
};

// The lengths that the attributes of a word generator ask for, starting from 3 to 10 letters:
// "length" fixes both, "min-length" and "max-length" each replace one bound. VantrelError at
// `origin` for "length" together with "min-length" or "max-length", a "max-length" below the
// "min-length", a "length" or "min-length" below 3 and a "length" or "max-length" above 100. A
// "min-length" alone above the default maximum passes here; the word generator refuses the range.
WordLengthRange word_length_range(const Origin &origin, std::optional<std::int64_t> length,
                                  std::optional<std::int64_t> min_length, std::optional<std::int64_t> max_length);

// "word": "length", "min-length" and "max-length", optional integers.
template <class Base>
class DatagenWordLengthsOf : public Base {
public:
    using Base::Base;
    static const TagGrammar &grammar() {
        static const TagGrammar grammar = TagGrammar()
                                              .attribute("length", ValueType::integer)
                                              .attribute("min-length", ValueType::integer)
                                              .attribute("max-length", ValueType::integer);
        return grammar;
    }
    std::optional<std::int64_t> length() const { return this->_integer_attribute("length"); }
    std::optional<std::int64_t> min_length() const { return this->_integer_attribute("min-length"); }
    std::optional<std::int64_t> max_length() const { return this->_integer_attribute("max-length"); }
    // The lengths the attributes ask for (word_length_range), errors at the tag's origin.
    WordLengthRange length_range() const {
        return word_length_range(this->sdl().origin(), length(), min_length(), max_length());
    }
};

// "column" of a "datagen-input" (Generator: the grammar's generator family): the name as the
// one value; "label", "format", "required-dimension", "summary-type", "time-zone" (strings),
// "suggested-dimension" and "duration" (booleans); "property" and "custom-property" children;
// exactly one generator ("generator" in messages). The texts are read by each grammar.
template <class Base, class Generator>
class DatagenColumnOf : public Base {
public:
    using Base::Base;
    static const TagGrammar &grammar() {
        static const TagGrammar grammar = TagGrammar()
                                              .value("name", ValueType::string)
                                              .attribute("label", ValueType::string)
                                              .attribute("format", ValueType::string)
                                              .attribute("required-dimension", ValueType::string)
                                              .attribute("summary-type", ValueType::string)
                                              .attribute("suggested-dimension", ValueType::boolean)
                                              .attribute("duration", ValueType::boolean)
                                              .attribute("time-zone", ValueType::string)
                                              .child(Property::child_rule())
                                              .child(CustomProperty::child_rule())
                                              .child(Generator::child_rule("generator", Occurs::exactly_once));
        return grammar;
    }
    std::optional<bool> suggested_dimension() const { return this->_boolean_attribute("suggested-dimension"); }
    std::optional<bool> duration() const { return this->_boolean_attribute("duration"); }
    // A view of the first generator child; InternalError "Invalid tag state" when there is none.
    std::unique_ptr<Generator> generator() const { return this->template _required_child<Generator>(); }
    using TagBase::custom_properties;
    using TagBase::properties;

protected:
    // The builders' tag: the name as the only value, the generator's released tag as the only
    // child (InternalError "sdl not owned" when the generator does not own its tag).
    static SDL::SDLTag _column_tag(Origin origin, const std::string &name, Generator &generator) {
        SDL::SDLTag tag = Base::_new_tag(std::move(origin));
        tag.add_value(text_value(name));
        tag.add_child(generator.release());
        return tag;
    }
};

// "datagen-input" (Column: the grammar's column class): "seed" (an integer), "count" (an
// integer, required); "column" children.
template <class Base, class Column>
class DatagenInputOf : public Base {
public:
    using Base::Base;
    static const TagGrammar &grammar() {
        static const TagGrammar grammar = TagGrammar()
                                              .attribute("seed", ValueType::integer)
                                              .required_attribute("count", ValueType::integer)
                                              .child(Column::child_rule());
        return grammar;
    }
    // The seed of the whole table, or nothing.
    std::optional<std::int64_t> seed() const { return this->_integer_attribute("seed"); }
    // Views of every "column" child, in order (possibly none).
    std::vector<std::unique_ptr<Column>> columns() const { return this->template _children_of<Column>(); }
    // Puts the column's released tag right after the last "column", or at the end; InternalError
    // "sdl not owned" when the column does not own its tag.
    void add_column(std::unique_ptr<Column> column) { this->_add_child(std::move(column)); }

protected:
    // The builders' tag: "count" and nothing else.
    static SDL::SDLTag _input_tag(Origin origin, std::int64_t count) {
        SDL::SDLTag tag = Base::_new_tag(std::move(origin));
        tag.set_attribute(SDL::SDLAttribute("count", SDL::SDLValue(Origin(), count)));
        return tag;
    }
};

} // namespace Vantrel::Grammars

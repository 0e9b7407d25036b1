// The tags that change or preset the selection of a quickview.
//
// Selection commands stand directly under "quickview-set-request" and name the quickview they
// apply to; the quickview engine applies them in document order:
//
//     all-values "Region" force=true
//     last-value "Month" force=false offset=-1
//     range "Year" force=true {
//         typed type="integer" 2020 2023
//     }
//     values "Region" force=true include-null=true {
//         untyped "North" "South"
//     }
//
// Default selections stand inside a quickview and give the selection it starts with:
//
//     default-first-value offset=2
//     default-last-value
//     default-range "2020" "2023"
//     default-values "North" include-null=false {
//         typed type="string" "South"
//     }
#pragma once

#include "grammars/tag_class.hpp"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

namespace Vantrel::Grammars::Quickviewer {

class AllValuesCommand;
class LastValueCommand;
class RangeCommand;
class ValuesCommand;

// "typed": values of their own SDL types, with the name of their type.
class ValuesCommandTyped : public TagClass<ValuesCommandTyped> {
public:
    static inline const std::string keyword = "typed";
    static const TagGrammar &grammar();
    using TagClass::TagClass;

    // The "type" attribute as written (the quickview engine substitutes it itself).
    std::string type() const { return _required_text_attribute("type"); }
    // Copies of all values in order, with their origins and types.
    std::vector<SDL::SDLValue> values() const { return sdl().values(); }
    // Replaces every value by the given ones, in order.
    void set_values(std::vector<SDL::SDLValue> values) { _set_values(std::move(values)); }

    // A "typed" list of the given type without values.
    static std::unique_ptr<ValuesCommandTyped> create(const std::string &type);
};

// "untyped": values as text, which the quickview engine reads against the quickview's values.
class ValuesCommandUntyped : public TagClass<ValuesCommandUntyped> {
public:
    static inline const std::string keyword = "untyped";
    static const TagGrammar &grammar();
    using TagClass::TagClass;

    std::vector<std::string> values() const { return _texts(0); }
    std::vector<std::string> values(const ParameterContext &context) const { return _texts(0, context); }
};

// Any selection command: the name of the quickview it applies to and the "force" flag.
class Command : public TagFamily<Command> {
public:
    using Members = std::tuple<AllValuesCommand, LastValueCommand, RangeCommand, ValuesCommand>;
    static constexpr const char *family_name = "Command";
    static const TagGrammar &grammar();
    using TagFamily::TagFamily;

    std::string name() const { return _text(0); }
    std::string name(const ParameterContext &context) const { return _text(0, context); }
    bool force() const;
};

// The "typed" and "untyped" children of "range" and "values".
template <class D>
class CommandWithLists : public TagClass<D, Command> {
public:
    using TagClass<D, Command>::TagClass;

    // The first "typed" / "untyped" child, or null.
    std::unique_ptr<ValuesCommandTyped> typed() const { return this->template _first_child<ValuesCommandTyped>(); }
    std::unique_ptr<ValuesCommandUntyped> untyped() const {
        return this->template _first_child<ValuesCommandUntyped>();
    }
    // Replaces every "typed" child by the given list, where the first stood (last when there was
    // none); a null list only removes. The list must own its tag (InternalError "sdl not owned")
    // and stays with the caller as a view of the inserted tag.
    void set_typed(const std::unique_ptr<ValuesCommandTyped> &typed) {
        this->template _set_single_child<ValuesCommandTyped>(typed);
    }

    // A command on the quickview `name` at the given origin, without lists.
    static std::unique_ptr<D> create(Origin origin, const std::string &name, const bool &force);
};

// "all-values": select every value.
class AllValuesCommand : public TagClass<AllValuesCommand, Command> {
public:
    static inline const std::string keyword = "all-values";
    static constexpr std::uint32_t kind_number = 1;
    using TagClass::TagClass;
};

// "last-value": select the last value, or the one `offset` places from it.
class LastValueCommand : public TagClass<LastValueCommand, Command> {
public:
    static inline const std::string keyword = "last-value";
    static constexpr std::uint32_t kind_number = 2;
    static const TagGrammar &grammar();
    using TagClass::TagClass;

    std::optional<std::int64_t> offset() const { return _integer_attribute("offset"); }
};

// "range": select the values between two bounds.
class RangeCommand : public CommandWithLists<RangeCommand> {
public:
    static inline const std::string keyword = "range";
    static constexpr std::uint32_t kind_number = 3;
    static const TagGrammar &grammar();
    using CommandWithLists::CommandWithLists;
};

// "values": select the listed values.
class ValuesCommand : public CommandWithLists<ValuesCommand> {
public:
    static inline const std::string keyword = "values";
    static constexpr std::uint32_t kind_number = 4;
    static const TagGrammar &grammar();
    using CommandWithLists::CommandWithLists;

    std::optional<bool> include_null() const { return _boolean_attribute("include-null"); }
    std::optional<bool> include_unknown() const { return _boolean_attribute("include-unknown"); }
};

class DefaultFirstValue;
class DefaultLastValue;
class DefaultRange;
class DefaultValues;

// Any default selection. Kinds 2 to 5 (1 is the abstract DefaultIndexedValue).
class DefaultSelection : public TagFamily<DefaultSelection> {
public:
    using Members = std::tuple<DefaultFirstValue, DefaultLastValue, DefaultRange, DefaultValues>;
    static constexpr const char *family_name = "DefaultSelection";
    using TagFamily::TagFamily;
};

// The first-value and last-value defaults, with their optional "offset".
class DefaultIndexedValue : public TagFamily<DefaultIndexedValue, DefaultSelection> {
public:
    using Members = std::tuple<DefaultFirstValue, DefaultLastValue>;
    static constexpr const char *family_name = "DefaultIndexedValue";
    static constexpr std::uint32_t kind_number = 1;
    static const TagGrammar &grammar();
    using TagFamily::TagFamily;

    std::optional<std::int64_t> offset() const { return _integer_attribute("offset"); }
};

class DefaultFirstValue : public TagClass<DefaultFirstValue, DefaultIndexedValue> {
public:
    static inline const std::string keyword = "default-first-value";
    static constexpr std::uint32_t kind_number = 2;
    using TagClass::TagClass;
};

class DefaultLastValue : public TagClass<DefaultLastValue, DefaultIndexedValue> {
public:
    static inline const std::string keyword = "default-last-value";
    static constexpr std::uint32_t kind_number = 3;
    using TagClass::TagClass;
};

// "default-range": the bounds as its own text values, or a "typed" child.
class DefaultRange : public TagClass<DefaultRange, DefaultSelection> {
public:
    static inline const std::string keyword = "default-range";
    static constexpr std::uint32_t kind_number = 4;
    static const TagGrammar &grammar();
    using TagClass::TagClass;

    std::vector<std::string> values() const { return _texts(0); }
    std::vector<std::string> values(const ParameterContext &context) const { return _texts(0, context); }
    std::unique_ptr<ValuesCommandTyped> typed() const { return _first_child<ValuesCommandTyped>(); }
};

// "default-values": the values as its own text values, or a "typed" child.
class DefaultValues : public TagClass<DefaultValues, DefaultSelection> {
public:
    static inline const std::string keyword = "default-values";
    static constexpr std::uint32_t kind_number = 5;
    static const TagGrammar &grammar();
    using TagClass::TagClass;

    std::vector<std::string> values() const { return _texts(0); }
    std::vector<std::string> values(const ParameterContext &context) const { return _texts(0, context); }
    std::optional<bool> include_null() const { return _boolean_attribute("include-null"); }
    std::unique_ptr<ValuesCommandTyped> typed() const { return _first_child<ValuesCommandTyped>(); }
};

} // namespace Vantrel::Grammars::Quickviewer

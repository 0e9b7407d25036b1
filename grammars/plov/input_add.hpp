// Input operations that make a column: "add" computes a new column from an expression,
// "replace" computes an existing one anew (an "add" under another keyword), "copy" duplicates a
// column under a new name.
//
//     add "Margin" `'Revenue - 'Cost` label="Margin" format="#,##0.00"
//     replace "Region" `upper('Region)`
//     copy "Region" "Region code"
#pragma once

#include "grammars/plov/input_operation.hpp"
#include "grammars/property.hpp"

#include <optional>
#include <string>

namespace Vantrel::Grammars::Plov {

// "add", and the base of "replace": its casts accept both keywords.
class InputAdd : public TagClass<InputAdd, InputOperation> {
public:
    static inline const std::string keyword = "add";
    static constexpr std::uint32_t kind_number = InputOperationKind::add;
    static constexpr KindRange kinds{InputOperationKind::add, InputOperationKind::replace};
    static const TagGrammar &grammar();
    using TagClass::TagClass;

    // True for "add" and "replace".
    static bool is_keyword(const std::string &name) { return InputOperation::family_table().accepts(name, kinds); }
    // "add" gives an InputAdd, "replace" an InputReplace; another name raises "Invalid tag '%s',
    // expected one of: 'add', 'replace'".
    static std::unique_ptr<InputAdd> from_tag(const SDL::SDLTag &tag) {
        return InputOperation::family_table().view_cast<InputAdd>(tag, kinds);
    }

    std::string name(const ParameterContext &context) const { return _text(0, context); }
    // Value 2 as an expression, substituted; "Assertion failed: sdl().values().size() > 1" without it.
    Expressions::Expression expression(const ParameterContext &context) const;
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
    std::optional<std::string> sort_by(const ParameterContext &context) const {
        return _text_attribute("sort-by", context);
    }
    std::optional<bool> suggested_dimension() const { return _boolean_attribute("suggested-dimension"); }
    std::optional<bool> sort_natural() const { return _boolean_attribute("sort-natural"); }
    using TagBase::custom_properties;
    using TagBase::properties;

    static std::unique_ptr<InputAdd> create(const std::string &name, const Expressions::Expression &expression,
                                            const Origin &origin = Origin());
    void set_label(const std::optional<std::string> &label);
    void set_format(const std::optional<std::string> &format);

protected:
    // The tag an add builder makes: the keyword, the column name, the expression.
    static SDL::SDLTag _add_tag(const std::string &keyword, const std::string &name,
                                const Expressions::Expression &expression, const Origin &origin);
};

// "replace": an "add" that overwrites an existing column; same content.
class InputReplace : public TagClass<InputReplace, InputAdd> {
public:
    static inline const std::string keyword = "replace";
    static constexpr std::uint32_t kind_number = InputOperationKind::replace;
    using TagClass::TagClass;

    static std::unique_ptr<InputReplace> create(const std::string &name, const Expressions::Expression &expression,
                                                const Origin &origin = Origin());
};

// "copy": value 1 the existing column, value 2 the name of the copy.
class InputCopy : public TagClass<InputCopy, InputOperation> {
public:
    static inline const std::string keyword = "copy";
    static constexpr std::uint32_t kind_number = InputOperationKind::copy;
    static const TagGrammar &grammar();
    using TagClass::TagClass;

    std::string from(const ParameterContext &context) const { return _text(0, context); }
    std::string to(const ParameterContext &context) const { return _text(1, context); }

    static std::unique_ptr<InputCopy> create(const std::string &from, const std::string &to,
                                             const Origin &origin = Origin());
};

} // namespace Vantrel::Grammars::Plov

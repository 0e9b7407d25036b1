// Input operations that select rows or change the set, names or order of an input's columns:
//
//     filter `'Amount > 0`             keeps the rows for which the expression holds
//     keep {                           keeps only the named columns (values are the older form)
//         column "Region"
//     }
//     remove "Internal code"           drops a column
//     rename "Amt" "Amount"            renames a column
//     sort {                           orders the rows by the columns, in order
//         column "Region"
//         column "Amount" reverse=true
//     }
#pragma once

#include "grammars/plov/input_operation.hpp"
#include "grammars/plov/join_key.hpp"
#include "grammars/plov/sort_column.hpp"

#include <string>
#include <vector>

namespace Vantrel::Grammars::Plov {

class InputFilter : public TagClass<InputFilter, OsprelInputOperation> {
public:
    static inline const std::string keyword = "filter";
    static constexpr std::uint32_t kind_number = InputOperationKind::filter;
    static const TagGrammar &grammar();
    using TagClass::TagClass;

    Expressions::Expression expression(const ParameterContext &context) const;

    static std::unique_ptr<InputFilter> create(const Expressions::Expression &expression);
    static std::unique_ptr<InputFilter> create(const Origin &origin, const Expressions::Expression &expression);
};

class InputKeep : public TagClass<InputKeep, OsprelInputOperation> {
public:
    static inline const std::string keyword = "keep";
    static constexpr std::uint32_t kind_number = InputOperationKind::keep;
    static const TagGrammar &grammar();
    using TagClass::TagClass;

    // The names written as values (the older form), each substituted.
    std::vector<std::string> string_values(const ParameterContext &context) const { return _texts(0, context); }
    std::vector<std::unique_ptr<KeepColumn>> keep_columns() const { return _children_of<KeepColumn>(); }

    // A "keep" naming the columns by "column" children.
    static std::unique_ptr<InputKeep> create(const std::vector<std::string> &columns, const Origin &origin = Origin());
};

class InputRemove : public TagClass<InputRemove, OsprelInputOperation> {
public:
    static inline const std::string keyword = "remove";
    static constexpr std::uint32_t kind_number = InputOperationKind::remove;
    static const TagGrammar &grammar();
    using TagClass::TagClass;

    // The column to remove (the "name" attribute names the operation itself).
    std::string name(const ParameterContext &context) const { return _text(0, context); }

    static std::unique_ptr<InputRemove> create(const std::string &column, const Origin &origin = Origin());
};

class InputRename : public TagClass<InputRename, InputOperation> {
public:
    static inline const std::string keyword = "rename";
    static constexpr std::uint32_t kind_number = InputOperationKind::rename;
    static const TagGrammar &grammar();
    using TagClass::TagClass;

    std::string old_name(const ParameterContext &context) const { return _text(0, context); }
    std::string new_name(const ParameterContext &context) const { return _text(1, context); }

    static std::unique_ptr<InputRename> create(const std::string &old_name, const std::string &new_name,
                                               const Origin &origin = Origin());
};

class InputSort : public TagClass<InputSort, InputOperation> {
public:
    static inline const std::string keyword = "sort";
    static constexpr std::uint32_t kind_number = InputOperationKind::sort;
    static const TagGrammar &grammar();
    using TagClass::TagClass;

    std::vector<std::unique_ptr<SortColumn>> sort_columns() const { return _children_of<SortColumn>(); }

    static std::unique_ptr<InputSort> create(const Origin &origin = Origin());
    void add_sort_column(std::unique_ptr<SortColumn> column) { _add_child<SortColumn>(std::move(column)); }
};

} // namespace Vantrel::Grammars::Plov

// Calc loops: a body of calc sources repeated once per loop value, with one or two parameters
// bound to that value, so that "$(name)" references in the body's names and expressions take a
// different value in each iteration.
//
//     for "p" "a" "b" {                              one parameter over the values after the first
//         calc "x_$(p)" `1`
//     }
//     for-calcs "c" "Measures" { ... }               over the member calcs of a calc set
//     for-file "table.txt" "region" "code" { ... }   over the rows of a tab-separated file
//     for-pair "name" "macro" { in { ... } ... }     over the lines of its "in" child
//
// The expansion itself is calc_loop_expansion.hpp.
#pragma once

#include "grammars/plov/calc.hpp"
#include "grammars/plov/column_operation.hpp"
#include "grammars/plov/name_macro_enumeration.hpp"

#include <string>
#include <vector>

namespace Vantrel::Grammars::Plov {

// "for-calcs": the parameter (value 1) takes the name of each member calc of the calc set
// named by value 2.
class ForCalcs : public TagClass<ForCalcs, ForLoop> {
public:
    static inline const std::string keyword = "for-calcs";
    static constexpr std::uint32_t kind_number = ColumnOperationKind::for_calcs;
    static const TagGrammar &grammar();
    using TagClass::TagClass;

    std::string raw_param() const { return _text(0); }
    std::string calc_set(const ParameterContext &context) const { return _text(1, context); }

    static std::unique_ptr<ForCalcs> create(const std::string &param, const std::string &calc_set,
                                            const Origin &origin = Origin());
};

// "for-file": one parameter per listed column (values 2 on, named as written) takes that
// column's field of each row of the table file (value 1). Also the base of the deprecated
// "for-parameters-from-file": its casts accept both keywords.
class ForFile : public TagClass<ForFile, ForLoop> {
public:
    static inline const std::string keyword = "for-file";
    static constexpr std::uint32_t kind_number = ColumnOperationKind::for_file;
    static constexpr KindRange kinds{ColumnOperationKind::for_file, ColumnOperationKind::for_file_deprecated};
    static const TagGrammar &grammar();
    using TagClass::TagClass;

    // True for "for-file" and "for-parameters-from-file".
    static bool is_keyword(const std::string &name) { return ColumnOperation::family_table().accepts(name, kinds); }
    // "for-file" gives a ForFile, "for-parameters-from-file" a ForFileDeprecated; another name
    // raises "Invalid tag '%s', expected one of: 'for-file', 'for-parameters-from-file'".
    static std::unique_ptr<ForFile> from_tag(const SDL::SDLTag &tag) {
        return ColumnOperation::family_table().view_cast<ForFile>(tag, kinds);
    }

    // The path as written with its parameters substituted.
    std::string path(const ParameterContext &context) const { return _text(0, context); }
    // The path for opening the table: substituted, relative paths taken from `directory`,
    // refused when it leaves the project `root`.
    std::filesystem::path resolved_path(const ParameterContext &context, const std::filesystem::path &root,
                                        const std::filesystem::path &directory) const {
        return _path(0, context, root, directory);
    }
    std::string raw_path() const { return _text(0); }
    // The column names (values 2 on), substituted; "Assertion failed: !ret.empty()" without any.
    std::vector<std::string> columns(const ParameterContext &context) const;

    static std::unique_ptr<ForFile> create(const std::string &path, const std::vector<std::string> &columns,
                                           const Origin &origin = Origin());
};

// "for-parameters-from-file": the older keyword of "for-file"; warns that it is deprecated.
class ForFileDeprecated : public TagClass<ForFileDeprecated, ForFile> {
public:
    static inline const std::string keyword = "for-parameters-from-file";
    static constexpr std::uint32_t kind_number = ColumnOperationKind::for_file_deprecated;
    static const TagGrammar &grammar();
    using TagClass::TagClass;
};

// "for-pair": value 1 names the parameter that takes each line's name, value 2 the one that
// takes its macro; the lines are those of the one "in" child.
class ForPair : public TagClass<ForPair, ForLoop> {
public:
    static inline const std::string keyword = "for-pair";
    static constexpr std::uint32_t kind_number = ColumnOperationKind::for_pair;
    static const TagGrammar &grammar();
    using TagClass::TagClass;

    std::string raw_name() const { return _text(0); }
    std::string raw_macro() const { return _text(1); }
    // The first "in" child; InternalError "Invalid tag state" when there is none.
    std::unique_ptr<NameMacroEnumeration> enumeration() const;

    static std::unique_ptr<ForPair> create(const std::string &name, const std::string &macro,
                                           std::unique_ptr<NameMacroEnumeration> enumeration,
                                           const Origin &origin = Origin());
};

// "for": the parameter (value 1) takes each of the values after it, of any type (readers take
// them from position 2 on).
class ForValues : public TagClass<ForValues, ForLoop> {
public:
    static inline const std::string keyword = "for";
    static constexpr std::uint32_t kind_number = ColumnOperationKind::for_values;
    static const TagGrammar &grammar();
    using TagClass::TagClass;

    std::string raw_param() const { return _text(0); }

    static std::unique_ptr<ForValues> create(const std::string &param, const std::vector<SDL::SDLValue> &values,
                                             const Origin &origin = Origin());
};

} // namespace Vantrel::Grammars::Plov

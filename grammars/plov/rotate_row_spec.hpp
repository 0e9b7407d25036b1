// The children of a "rotate" input operation: the names of the rotated table's columns, and the
// row definitions saying which input columns become which output rows.
//
//     rotate {
//         rotate-output-names "Quarter" "Amount"     dimension column, then value columns
//         row-out "Q1" "Amount Q1"                   one output row: label, then input columns
//         auto-rows left-inclusive=false             a row per input column up to the next row-out
//         row-out "Q4" "Amount Q4"
//     }
#pragma once

#include "grammars/tag_class.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

namespace Vantrel::Grammars::Plov {

class RotateOutputNames : public TagClass<RotateOutputNames> {
public:
    static inline const std::string keyword = "rotate-output-names";
    static const TagGrammar &grammar();
    using TagClass::TagClass;

    // Every value, substituted; "Assertion failed: !ret.empty()" without values.
    std::vector<std::string> names(const ParameterContext &context) const;

    static std::unique_ptr<RotateOutputNames> create(const std::vector<std::string> &names,
                                                     const Origin &origin = Origin());
};

namespace RotateRowSpecKind {
inline constexpr std::uint32_t row_spec = 0; // abstract
inline constexpr std::uint32_t row_out = 1;
inline constexpr std::uint32_t row_out_auto = 2;
} // namespace RotateRowSpecKind

class RotateRowOut;
class RotateRowOutAuto;

// "row-out" or "auto-rows"; their order under the rotate matters to its readers.
class RotateRowSpec : public TagFamily<RotateRowSpec> {
public:
    using Members = std::tuple<RotateRowOut, RotateRowOutAuto>;
    static constexpr std::uint32_t kind_number = RotateRowSpecKind::row_spec;
    static constexpr const char *family_name = "RotateRowSpec";
    using TagFamily::TagFamily;
};

// "row-out": one output row; its values (none included) are its label and input columns, read
// with `string_values`.
class RotateRowOut : public TagClass<RotateRowOut, RotateRowSpec> {
public:
    static inline const std::string keyword = "row-out";
    static constexpr std::uint32_t kind_number = RotateRowSpecKind::row_out;
    static const TagGrammar &grammar();
    using TagClass::TagClass;

    std::vector<std::string> string_values(const ParameterContext &context) const { return _texts(0, context); }

    static std::unique_ptr<RotateRowOut> create(const std::vector<std::string> &values,
                                                const Origin &origin = Origin());
};

// "auto-rows": a run of output rows, one per input column between its neighbouring "row-out"s.
class RotateRowOutAuto : public TagClass<RotateRowOutAuto, RotateRowSpec> {
public:
    static inline const std::string keyword = "auto-rows";
    static constexpr std::uint32_t kind_number = RotateRowSpecKind::row_out_auto;
    static const TagGrammar &grammar();
    using TagClass::TagClass;

    std::optional<bool> left_inclusive() const { return _boolean_attribute("left-inclusive"); }
    std::optional<bool> right_inclusive() const { return _boolean_attribute("right-inclusive"); }
};

} // namespace Vantrel::Grammars::Plov

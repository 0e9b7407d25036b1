// Input operations that reshape an input's table:
//
//     expand {                         a row per value of each row's range
//         start "From"
//         end "To"
//         output "Day"
//     }
//     rotate use-script-order=true {   columns become rows (rotate_row_spec.hpp)
//         rotate-output-names "Quarter" "Amount"
//         row-out "Q1" "Amount Q1"
//         row-out "Q2" "Amount Q2"
//     }
//     squash {                         one row per combination of the dimensions
//         dimension "Region"
//         column "Amount"
//         all-other-columns
//     }
#pragma once

#include "grammars/plov/column_selection.hpp"
#include "grammars/plov/input_operation.hpp"
#include "grammars/plov/rotate_row_spec.hpp"

#include <optional>
#include <string>
#include <vector>

namespace Vantrel::Grammars::Plov {

class InputExpand : public TagClass<InputExpand, OsprelInputOperation> {
public:
    static inline const std::string keyword = "expand";
    static constexpr std::uint32_t kind_number = InputOperationKind::expand;
    static const TagGrammar &grammar();
    using TagClass::TagClass;

    // The value of the first child of that name, substituted; InternalError "Invalid tag state"
    // without one.
    std::string start(const ParameterContext &context) const { return _child_text("start", context); }
    std::string end(const ParameterContext &context) const { return _child_text("end", context); }
    std::string output(const ParameterContext &context) const { return _child_text("output", context); }

    static std::unique_ptr<InputExpand> create(const std::string &start, const std::string &end,
                                               const std::string &output, const Origin &origin = Origin());
};

class InputRotate : public TagClass<InputRotate, OsprelInputOperation> {
public:
    static inline const std::string keyword = "rotate";
    static constexpr std::uint32_t kind_number = InputOperationKind::rotate;
    static const TagGrammar &grammar();
    using TagClass::TagClass;

    std::optional<bool> use_script_order() const { return _boolean_attribute("use-script-order"); }
    // The first "rotate-output-names" child; InternalError "Invalid tag state" without one.
    std::unique_ptr<RotateOutputNames> output_names() const;
    // The row definitions in document order; "Assertion failed: !ret.empty()" without any.
    std::vector<std::unique_ptr<RotateRowSpec>> rotate_row_specs() const;
};

class SummaryWindowDimension;
class WindowColumn;

// "squash": its "dimension" children are those of a summary window (summary_window.hpp), its
// "column" and "calc" children the window columns (window_column.hpp).
class InputSquash : public TagClass<InputSquash, OsprelInputOperation> {
public:
    static inline const std::string keyword = "squash";
    static constexpr std::uint32_t kind_number = InputOperationKind::squash;
    static const TagGrammar &grammar();
    using TagClass::TagClass;

    // The "dimension" children in document order.
    std::vector<std::unique_ptr<SummaryWindowDimension>> summary_window_dimensions() const;
    // The "column" and "calc" children in document order ("calc" as a WindowCalcDeprecated).
    std::vector<std::unique_ptr<WindowColumn>> columns() const;
    std::unique_ptr<AllOtherColumns> all_other_columns() const { return _first_child<AllOtherColumns>(); }
};

} // namespace Vantrel::Grammars::Plov

// "excel-input": a data input that reads one worksheet of a spreadsheet workbook.
//
//     input node-id=0 {
//         excel-input "data/sales.xlsx" sheet="2024" headers=true start-row=3 {
//             column "Region" type="string" repeat-if-blank=true
//             column "Sales" type="double"
//             include-other-columns
//             drop-column "Notes"
//             similar-values-warning false
//             row-number-column "Row"
//         }
//     }
//
// The reader takes the attributes "sheet", "range", "headers", "start-row", "password" and "trim"
// by name from the tag. "password" is a secret (dfg_secrets.hpp): texts made of the tag for logs
// and cache keys carry it masked.
#pragma once

#include "grammars/dfg/data_input.hpp"
#include "grammars/dfg/input_column.hpp"

#include <optional>
#include <string>
#include <vector>

namespace Vantrel::Grammars::DFG {

// "column" of an "excel-input": the shared input-column grammar and "repeat-if-blank".
class ExcelInputColumn : public NamedInputColumn<ExcelInputColumn> {
public:
    static inline const std::string keyword = "column";
    static constexpr std::uint32_t kind_number = InputColumnKind::excel;
    // "repeat-if-blank", an optional boolean.
    static const TagGrammar &grammar();
    using NamedInputColumn::NamedInputColumn;

    std::optional<bool> repeat_if_blank() const { return _boolean_attribute("repeat-if-blank"); }
};

class ExcelInput : public TagClass<ExcelInput, NonPluginDataInput> {
public:
    static inline const std::string keyword = "excel-input";
    static constexpr std::uint32_t kind_number = DataInputKind::excel;
    // 'path' (a string); "sheet", "range", "password" (strings), "headers", "trim" (booleans),
    // "start-row" (an integer); "column", "drop-column", at most one "include-other-columns" and
    // the one-value children "similar-values-warning", "date-range-warning" (booleans) and
    // "row-number-column" (a string).
    static const TagGrammar &grammar();
    using TagClass::TagClass;

    // The path of the workbook.
    std::string path() const { return _text(0); }
    // Views of every "column" child, in order.
    std::vector<std::unique_ptr<ExcelInputColumn>> columns() const { return _children_of<ExcelInputColumn>(); }
    using DataInput::date_range_warning;
    using DataInput::similar_values_warning;
    // The name of the added row-number column, or nothing.
    std::optional<std::string> row_number_column() const;

    // Puts the column's released tag right after the last "column", or at the end.
    void add_column(std::unique_ptr<ExcelInputColumn> column) { _add_child(std::move(column)); }
    // Replaces the "row-number-column" children (where the first stood) or, given nothing,
    // removes them.
    void set_row_number_column(const std::optional<std::string> &column);

    static std::unique_ptr<ExcelInput> create(const std::string &path) { return create(Origin(), path); }
    static std::unique_ptr<ExcelInput> create(Origin origin, const std::string &path);
};

} // namespace Vantrel::Grammars::DFG

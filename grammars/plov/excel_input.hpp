// Spreadsheet and flow inputs:
//
//     excel-input "data/sales.xlsx" sheet="2024" range="A1:F200" headers=true trim=false {
//         column "Amount" type="double" repeat-if-blank=true
//         include-other-columns
//         drop-column "Notes"
//         filename-column "Workbook"
//     }
//     flow-input "flows/clean.flow" {       the output table of a flow file run for the purpose
//         pass-parameter "region" "North"
//     }
#pragma once

#include "grammars/parameter_provision.hpp"
#include "grammars/plov/file_column_options.hpp"
#include "grammars/plov/input.hpp"
#include "grammars/plov/input_column.hpp"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace Vantrel::Grammars::Plov {

// "column" of a spreadsheet input: a column declaration that may fill blank cells from above.
class ExcelInputColumn : public TagClass<ExcelInputColumn, InputColumnBase> {
public:
    static inline const std::string keyword = "column";
    static constexpr std::uint32_t kind_number = InputColumnKind::excel_input_column;
    static const TagGrammar &grammar();
    using TagClass::TagClass;

    std::optional<bool> repeat_if_blank() const { return _boolean_attribute("repeat-if-blank"); }

    static std::unique_ptr<ExcelInputColumn> create(const std::string &name, std::optional<bool> repeat_if_blank,
                                                    const Origin &origin = Origin());
};

// "excel-input": one table of a spreadsheet workbook (one worksheet, optionally one range).
class ExcelInput : public TagClass<ExcelInput, NonPluginDataInput>, public FileInputAccessors<ExcelInput> {
    friend class FileInputAccessors<ExcelInput>;

public:
    static inline const std::string keyword = "excel-input";
    static constexpr std::uint32_t kind_number = InputKind::excel_input;
    static const TagGrammar &grammar();
    using TagClass::TagClass;

    std::string path(const ParameterContext &context) const { return _text(0, context); }
    // The workbook's path for opening: substituted, relative paths taken from `directory`,
    // refused when it leaves the project `root`.
    std::filesystem::path resolved_path(const ParameterContext &context, const std::filesystem::path &root,
                                        const std::filesystem::path &directory) const {
        return _path(0, context, root, directory);
    }
    std::optional<std::string> sheet(const ParameterContext &context) const { return _text_attribute("sheet", context); }
    std::optional<std::string> range(const ParameterContext &context) const { return _text_attribute("range", context); }
    std::optional<bool> headers() const { return _boolean_attribute("headers"); }
    std::optional<std::int64_t> start_row() const { return _integer_attribute("start-row"); }
    // A secret (request_secrets.hpp lists it): never log or store it as written.
    std::optional<std::string> password(const ParameterContext &context) const {
        return _text_attribute("password", context);
    }
    std::vector<std::unique_ptr<ExcelInputColumn>> columns() const { return _children_of<ExcelInputColumn>(); }
    std::vector<std::unique_ptr<DropColumn>> drop_columns() const { return _children_of<DropColumn>(); }

    static std::unique_ptr<ExcelInput> create(const std::string &path, const Origin &origin = Origin());
    void set_sheet(const std::optional<std::string> &sheet);
    void add_column(std::unique_ptr<ExcelInputColumn> column) { _add_child<ExcelInputColumn>(std::move(column)); }
};

// "flow-input": the output table of a flow file, run with the given parameters.
class FlowInput : public TagClass<FlowInput, NonPluginDataInput> {
public:
    static inline const std::string keyword = "flow-input";
    static constexpr std::uint32_t kind_number = InputKind::flow_input;
    static const TagGrammar &grammar();
    using TagClass::TagClass;

    std::string path(const ParameterContext &context) const { return _text(0, context); }
    std::filesystem::path resolved_path(const ParameterContext &context, const std::filesystem::path &root,
                                        const std::filesystem::path &directory) const {
        return _path(0, context, root, directory);
    }
    using TagBase::parameter_provisions;

    static std::unique_ptr<FlowInput> create(const std::string &path, const Origin &origin = Origin());
    void add_pass_parameter(std::unique_ptr<ParameterProvision> provision) {
        _add_child<ParameterProvision>(std::move(provision));
    }
};

} // namespace Vantrel::Grammars::Plov

// "json-input": one table from one or more JSON files (the value is a path or a file pattern).
//
//     json-input "data/orders-*.json" parent="result.orders" {
//         column "Order" key="id" type="integer"
//         id-column "Record"
//         drop-key "internal"
//         include-other-columns
//     }
#pragma once

#include "grammars/plov/file_column_options.hpp"
#include "grammars/plov/input.hpp"
#include "grammars/plov/input_column.hpp"

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace Vantrel::Grammars::Plov {

// "column" of a JSON input: a column declaration read from a key (or key path) of each record.
class JsonInputColumn : public TagClass<JsonInputColumn, InputColumnBase> {
public:
    static inline const std::string keyword = "column";
    static constexpr std::uint32_t kind_number = InputColumnKind::json_input_column;
    static const TagGrammar &grammar();
    using TagClass::TagClass;

    std::optional<std::string> key(const ParameterContext &context) const { return _text_attribute("key", context); }
};

// "id-column": the column that receives each record's identifier.
class JsonIdColumn : public TagClass<JsonIdColumn, InputColumnBase> {
public:
    static inline const std::string keyword = "id-column";
    static constexpr std::uint32_t kind_number = InputColumnKind::json_id_column;
    using TagClass::TagClass;
};

class JsonInput : public TagClass<JsonInput, NonPluginDataInput>, public FileInputAccessors<JsonInput> {
    friend class FileInputAccessors<JsonInput>;

public:
    static inline const std::string keyword = "json-input";
    static constexpr std::uint32_t kind_number = InputKind::json_input;
    static const TagGrammar &grammar();
    using TagClass::TagClass;

    std::string path(const ParameterContext &context) const { return _text(0, context); }
    // The path (or pattern) for finding the files: substituted, relative paths taken from
    // `directory`, refused when it leaves the project `root`.
    std::filesystem::path resolved_path(const ParameterContext &context, const std::filesystem::path &root,
                                        const std::filesystem::path &directory) const {
        return _path(0, context, root, directory);
    }
    std::optional<std::string> parent(const ParameterContext &context) const {
        return _text_attribute("parent", context);
    }
    std::optional<bool> single_row_object() const { return _boolean_attribute("single-row-object"); }
    std::vector<std::unique_ptr<JsonInputColumn>> columns() const { return _children_of<JsonInputColumn>(); }
    std::vector<std::unique_ptr<DropKey>> drop_keys() const { return _children_of<DropKey>(); }
    std::unique_ptr<JsonIdColumn> id_column() const { return _first_child<JsonIdColumn>(); }
    std::unique_ptr<DropId> drop_id() const { return _first_child<DropId>(); }

    static std::unique_ptr<JsonInput> create(const std::string &path, const Origin &origin = Origin());
};

} // namespace Vantrel::Grammars::Plov

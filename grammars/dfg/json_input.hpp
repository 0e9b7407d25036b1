// "json-input": a data input that reads rows out of JSON files.
//
//     input node-id=0 {
//         json-input "orders-1.json" "orders-2.json" parent="data.items" single-row-object=false {
//             column "Customer" key="customer.name"
//             id-column "Order"
//             drop-key "internal"
//             include-other-columns
//             filename-column "Source"
//             date-range-warning false
//         }
//     }
#pragma once

#include "grammars/dfg/data_input.hpp"
#include "grammars/dfg/input_column.hpp"

#include <optional>
#include <string>
#include <vector>

namespace Vantrel::Grammars::DFG {

class DropKey;
class DropId;
class FilenameColumn;
class ModifiedColumn;

// "column" of a "json-input": the shared input-column grammar and "key", the key under which the
// reader finds the column's value (read from the tag by name).
class JsonInputColumn : public NamedInputColumn<JsonInputColumn> {
public:
    static inline const std::string keyword = "column";
    static constexpr std::uint32_t kind_number = InputColumnKind::json;
    // "key", an optional string.
    static const TagGrammar &grammar();
    using NamedInputColumn::NamedInputColumn;
};

// "id-column" of a "json-input": the reader's identifier column, the shared grammar alone.
class JsonIdColumn : public NamedInputColumn<JsonIdColumn> {
public:
    static inline const std::string keyword = "id-column";
    static constexpr std::uint32_t kind_number = InputColumnKind::json_id;
    using NamedInputColumn::NamedInputColumn;
};

class JsonInput : public TagClass<JsonInput, NonPluginDataInput> {
public:
    static inline const std::string keyword = "json-input";
    static constexpr std::uint32_t kind_number = DataInputKind::json;
    // 'paths', one or more strings; "parent" (a string), "single-row-object" and "trim"
    // (booleans); "column" and "drop-key" children, at most one each of "id-column", "drop-id",
    // "include-other-columns", "filename-column" and "modified-column", and the one-value children
    // "similar-values-warning" and "date-range-warning" (booleans).
    static const TagGrammar &grammar();
    using TagClass::TagClass;

    // Every value, in order; AssertionFailureError "Assertion failed: !ret.empty()" without values.
    std::vector<std::string> paths() const;
    std::vector<std::unique_ptr<JsonInputColumn>> columns() const { return _children_of<JsonInputColumn>(); }
    std::vector<std::unique_ptr<DropKey>> drop_keys() const;
    // Views of the first child of each kind, or null.
    std::unique_ptr<JsonIdColumn> id_column() const { return _first_child<JsonIdColumn>(); }
    std::unique_ptr<DropId> drop_id() const;
    std::unique_ptr<FilenameColumn> filename_column() const;
    std::unique_ptr<ModifiedColumn> modified_column() const;
    using DataInput::date_range_warning;
    using DataInput::similar_values_warning;

    // Puts the column's released tag right after the last "column", or at the end.
    void add_column(std::unique_ptr<JsonInputColumn> column) { _add_child(std::move(column)); }
    // Each replaces the children of its kind by the released tag of the object (where the first
    // stood, at the end when there was none); null only removes. InternalError "sdl not owned"
    // when the object does not own its tag.
    void set_id_column(std::unique_ptr<JsonIdColumn> column) { _set_single_child(column); }
    void set_drop_id(std::unique_ptr<DropId> drop);

    // A "json-input" tag at the origin holding the paths in order; no paths does not validate.
    static std::unique_ptr<JsonInput> create(Origin origin, std::vector<std::string> paths);
};

} // namespace Vantrel::Grammars::DFG

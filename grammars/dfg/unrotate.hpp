// "unrotate": an operation that turns rows into columns. For every value column and every key
// value it makes one output column holding the value column's values from the rows whose key
// column holds that key value; the rows are grouped by their other columns.
//
//     unrotate "Quarter" node-id=4 {
//         value "Sales"
//         value "Cost"
//         key-values "Q1" "Q2"
//         key-values "Q3"
//         out-name "{key}: {value}"
//     }
//
// The output columns come value column by value column, each in key-value order, named by the
// "out-name" pattern (see `unrotate_column_name`), "{value} {key}" when there is none.
#pragma once

#include "grammars/dfg/node.hpp"

#include <optional>
#include <string_view>
#include <vector>

namespace Vantrel::Grammars::DFG {

// The name of the output column of one value column and one key value: the pattern with its first
// "{value}" replaced by the value column's name and its first "{key}" by the key value. Both are
// found in the pattern itself, so the names put in are not searched again.
std::string unrotate_column_name(std::string_view pattern, std::string_view value_column, std::string_view key_value);

class UnrotateValue : public TagClass<UnrotateValue> {
public:
    static inline const std::string keyword = "value";
    // 'column-name', one string.
    static const TagGrammar &grammar();
    using TagClass::TagClass;

    std::string column_name() const { return _text(0); }

    static std::unique_ptr<UnrotateValue> create(Origin origin, const std::string &column_name);
};

class Unrotate : public TagClass<Unrotate, Operation> {
public:
    static inline const std::string keyword = "unrotate";
    static constexpr std::uint32_t kind_number = NodeKind::unrotate;
    // 'key', one string; one or more "value" and "key-values" children; "out-name" (one string)
    // at most once.
    static const TagGrammar &grammar();
    using TagClass::TagClass;

    // The key column's name.
    std::string key() const { return _text(0); }
    // The value columns in order; at least one (asserted).
    std::vector<std::unique_ptr<UnrotateValue>> value() const;
    // The values of all "key-values" children, child by child; at least one (asserted).
    std::vector<std::string> key_values() const;
    // The name pattern of the first "out-name" child, or nothing.
    std::optional<std::string> out_name() const;
    // The output columns' names in output order: for each value column, for each key value.
    std::vector<std::string> output_column_names() const;

    // Replaces the "out-name" children by one holding the pattern, where the first stood (at the
    // end when there was none), or only removes them.
    void set_out_name(const std::optional<std::string> &out_name);

    // The key as the only value; the value columns' released tags, then one "key-values" child
    // (at the tag's origin) per key value.
    static std::unique_ptr<Unrotate> create(Origin origin, const std::string &key,
                                            std::vector<std::unique_ptr<UnrotateValue>> values,
                                            std::vector<std::string> key_values);
};

} // namespace Vantrel::Grammars::DFG

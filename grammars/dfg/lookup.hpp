// "lookup": an operation that adds to its base input (slot 0) columns found in matching rows of
// its lookup input (slot 1).
//
//     lookup node-id=8 update=false {
//         key "StoreId" "Id"
//         range-key "Date" "ValidFrom" "ValidTo"
//         column "StoreName" { from-column "Name" }
//         keys-are-required-dimensions
//         resolve-duplicates "last"
//         include-other-columns
//         prefix "store_"
//     }
//
// "key" matches a base column with a lookup column; "range-key" matches a base value with the
// range two lookup columns bound. "resolve-duplicates" says which of several matching lookup
// rows counts (see `Lookup::lookup_summary`).
#pragma once

#include "grammars/dfg/column_definition.hpp"
#include "grammars/dfg/merge.hpp"
#include "grammars/dfg/node.hpp"
#include "grammars/join_rules.hpp"

#include <optional>
#include <vector>

namespace Vantrel::Grammars::DFG {

// A column brought over from the lookup input.
class LookupColumn : public NamedColumn<LookupColumn> {
public:
    static inline const std::string keyword = "column";
    static constexpr std::uint32_t kind_number = ColumnKind::lookup_column;
    // "from-column", one string, at most once.
    static const TagGrammar &grammar();
    using NamedColumn::NamedColumn;

    // The lookup input's column taken; without it, the column of the tag's name.
    std::optional<std::string> from_column() const;
};

// An equality key: a base column and a lookup column.
class LookupKey : public TagClass<LookupKey> {
public:
    static inline const std::string keyword = "key";
    // 'base-column' and 'lookup-column', strings.
    static const TagGrammar &grammar();
    using TagClass::TagClass;

    std::string base_column() const { return _text(0); }
    std::string lookup_column() const { return _text(1); }

    static std::unique_ptr<LookupKey> create(const std::string &base_column, const std::string &lookup_column);
};

// A range key: a base column whose value must lie between two lookup columns.
class LookupRangeKey : public TagClass<LookupRangeKey> {
public:
    static inline const std::string keyword = "range-key";
    // 'base-column', 'lookup-begin-column' and 'lookup-end-column', strings.
    static const TagGrammar &grammar();
    using TagClass::TagClass;

    std::string base_column() const { return _text(0); }
    std::string lookup_begin_column() const { return _text(1); }
    std::string lookup_end_column() const { return _text(2); }

    static std::unique_ptr<LookupRangeKey> create(const std::string &base_column,
                                                  const std::string &lookup_begin_column,
                                                  const std::string &lookup_end_column);
};

// Which of several matching lookup rows counts: its word, as written ('summarize').
class LookupResolveDuplicates : public TagClass<LookupResolveDuplicates> {
public:
    static inline const std::string keyword = "resolve-duplicates";
    // 'summarize', one string (the word is not examined here).
    static const TagGrammar &grammar();
    using TagClass::TagClass;

    std::string summarize() const { return _text(0); }

    static std::unique_ptr<LookupResolveDuplicates> create(Origin origin, const std::string &summarize);
};

class Lookup : public TagClass<Lookup, Operation> {
public:
    static inline const std::string keyword = "lookup";
    static constexpr std::uint32_t kind_number = NodeKind::lookup;
    // "update", a boolean; children "key", "range-key", "column" (any number), the flags
    // "keys-are-required-dimensions" and "include-other-columns", "resolve-duplicates" and
    // "prefix" (one string), at most once each.
    static const TagGrammar &grammar();
    using TagClass::TagClass;

    std::optional<bool> update() const { return _boolean_attribute("update"); }
    std::vector<std::unique_ptr<LookupKey>> keys() const { return _children_of<LookupKey>(); }
    std::vector<std::unique_ptr<LookupRangeKey>> range_keys() const { return _children_of<LookupRangeKey>(); }
    std::vector<std::unique_ptr<LookupColumn>> columns() const { return _children_of<LookupColumn>(); }
    std::unique_ptr<LookupResolveDuplicates> resolve_duplicates() const {
        return _first_child<LookupResolveDuplicates>();
    }
    bool keys_are_required_dimensions() const;
    bool include_other_columns() const;
    std::optional<std::string> prefix() const;

    // The resolution of several matching rows: the first "resolve-duplicates" child's word
    // through `parse_lookup_summary`, `default_strict` without one. VantrelError "Lookup
    // resolve-duplicates tag must be 'any', 'first', 'last', or 'strict'" for another word.
    LookupSummary lookup_summary() const;

    // Sets "update" (replacing one there is) or, given nothing, removes it.
    void set_update(std::optional<bool> update);
    // Adders: the new child right after the last of its keyword, or at the end.
    void add_key(const std::string &base_column, const std::string &lookup_column);
    void add_range_key(const std::string &base_column, const std::string &lookup_begin_column,
                       const std::string &lookup_end_column);
    void add_column(const std::string &name);
    // Setters: the children of the keyword replaced by the released tags given, where the first
    // stood (at the end when there was none); a null object only removes.
    void set_keys(std::vector<std::unique_ptr<LookupKey>> keys) { _set_children(std::move(keys)); }
    void set_keys_are_required_dimensions(std::unique_ptr<KeysAreRequiredDimensions> flag);
    void set_resolve_duplicates(std::unique_ptr<LookupResolveDuplicates> resolve);
    void set_include_other_columns(bool on);

    static std::unique_ptr<Lookup> create(Origin origin) { return _built(_new_tag(std::move(origin))); }
};

} // namespace Vantrel::Grammars::DFG

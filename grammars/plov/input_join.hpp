// Input operations that bring a second input into the table of the input holding them:
//
//     join "left outer" {                  joins on key columns, in a direction
//         ledra-input "regions.ledra"
//         key "Region"
//         column "Manager"
//     }
//     lookup {                             looks columns up by exact or range keys
//         ledra-input "rates.ledra" {
//             filter `'Valid`
//         }
//         key "Currency" "Code"
//         column "Rate"
//         filter `'Rate > 0`               operations applied to the looked-up input first
//         resolve-duplicates "last"
//     }
#pragma once

#include "grammars/join_rules.hpp"
#include "grammars/plov/input.hpp"
#include "grammars/plov/input_operation.hpp"
#include "grammars/plov/join_key.hpp"
#include "grammars/plov/lookup_key.hpp"

#include <string>
#include <vector>

namespace Vantrel::Grammars::Plov {

class InputJoin : public TagClass<InputJoin, InputOperation> {
public:
    static inline const std::string keyword = "join";
    static constexpr std::uint32_t kind_number = InputOperationKind::join;
    static const TagGrammar &grammar();
    using TagClass::TagClass;

    // The join direction as written with its parameters substituted (not checked here).
    std::string direction(const ParameterContext &context) const { return _text(0, context); }
    // The join the direction names (parse_join_type of the join rules); another text raises
    // VantrelError "Invalid join type: <text>" at the direction.
    JoinType join_type(const ParameterContext &context) const;
    // The first data-input child; InternalError "Invalid tag state" when there is none.
    std::unique_ptr<DataInput> input() const;
    std::vector<std::unique_ptr<JoinKey>> join_keys() const { return _children_of<JoinKey>(); }
    std::vector<std::unique_ptr<LookupColumn>> lookup_columns() const { return _children_of<LookupColumn>(); }
    std::unique_ptr<JoinAllColumnsLeft> join_all_columns_left() const { return _first_child<JoinAllColumnsLeft>(); }
    std::unique_ptr<JoinAllColumnsRight> join_all_columns_right() const { return _first_child<JoinAllColumnsRight>(); }

    // A join in the direction with the input to join (which must own its tag).
    static std::unique_ptr<InputJoin> create(const std::string &direction, std::unique_ptr<DataInput> input,
                                             const Origin &origin = Origin());
    void add_join_key(std::unique_ptr<JoinKey> key) { _add_child<JoinKey>(std::move(key)); }
    void add_lookup_column(std::unique_ptr<LookupColumn> column) { _add_child<LookupColumn>(std::move(column)); }
};

class InputLookup : public TagClass<InputLookup, OsprelInputOperation> {
public:
    static inline const std::string keyword = "lookup";
    static constexpr std::uint32_t kind_number = InputOperationKind::lookup;
    static const TagGrammar &grammar();
    using TagClass::TagClass;

    // The first data-input child; InternalError "Invalid tag state" when there is none.
    std::unique_ptr<DataInput> input() const;
    std::vector<std::unique_ptr<LookupKey>> lookup_keys() const { return _children_of<LookupKey>(); }
    std::vector<std::unique_ptr<LookupRangeKey>> lookup_range_keys() const { return _children_of<LookupRangeKey>(); }
    std::vector<std::unique_ptr<LookupColumn>> lookup_columns() const { return _children_of<LookupColumn>(); }
    // The operations applied to the looked-up input before the lookup, in order.
    std::vector<std::unique_ptr<InputOperation>> input_operations() const { return _children_of<InputOperation>(); }
    std::unique_ptr<KeysAreRequiredDimensions> keys_are_required_dimensions() const {
        return _first_child<KeysAreRequiredDimensions>();
    }
    std::unique_ptr<LookupResolveDuplicates> lookup_resolve_duplicates() const {
        return _first_child<LookupResolveDuplicates>();
    }
    // The resolution of several matching rows (lookup_summary_of of the join rules): from the
    // first "resolve-duplicates" word, substituted, or the default without one. A word the lookup
    // cannot run ("cross" included) raises VantrelError "Lookup resolve-duplicates tag must be
    // 'any', 'first', 'last', or 'strict'" at that child.
    LookupSummary lookup_summary(const ParameterContext &context) const;

    // A lookup into the input (which must own its tag).
    static std::unique_ptr<InputLookup> create(std::unique_ptr<DataInput> input, const Origin &origin = Origin());
    void add_lookup_key(std::unique_ptr<LookupKey> key) { _add_child<LookupKey>(std::move(key)); }
    void add_lookup_column(std::unique_ptr<LookupColumn> column) { _add_child<LookupColumn>(std::move(column)); }
};

} // namespace Vantrel::Grammars::Plov

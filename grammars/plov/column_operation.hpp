// Column operations: the children of an Osprel that define its columns. The family is declared
// whole here, with its kind numbers and its levels:
//
//   ColumnOperation  calcs, calc loops, imported calcs, time series and dimensions;
//   CalcSource       every tag that yields calcs (all but "dimension");
//   ForLoop          the calc loops ("for-calcs", "for-file", "for-parameters-from-file",
//                    "for-pair", "for"), with the body they repeat.
//
// The keyword table (column_operation_family.cpp) lists every keyword; classes fill their rows
// as they are built.
#pragma once

#include "grammars/tag_class.hpp"

#include <cstdint>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

namespace Vantrel::Grammars::Plov {

// The kind numbers of the column operations, in pre-order over their class tree: a calc source
// has a kind from 1 to 10, a loop from 3 to 8, a file loop 5 or 6.
namespace ColumnOperationKind {
inline constexpr std::uint32_t column_operation = 0; // abstract
inline constexpr std::uint32_t calc_source = 1;      // abstract
inline constexpr std::uint32_t calc = 2;
inline constexpr std::uint32_t for_loop = 3; // abstract
inline constexpr std::uint32_t for_calcs = 4;
inline constexpr std::uint32_t for_file = 5;
inline constexpr std::uint32_t for_file_deprecated = 6;
inline constexpr std::uint32_t for_pair = 7;
inline constexpr std::uint32_t for_values = 8;
inline constexpr std::uint32_t import_calcs = 9;
inline constexpr std::uint32_t time_series = 10;
inline constexpr std::uint32_t dimension = 11;
} // namespace ColumnOperationKind

class Calc;
class ForCalcs;
class ForFile;
class ForFileDeprecated;
class ForPair;
class ForValues;
class ImportCalcs;
class TimeSeries;
class Dimension;
class AutoCalcSet;

class ColumnOperation : public TagFamily<ColumnOperation> {
public:
    static constexpr std::uint32_t kind_number = ColumnOperationKind::column_operation;
    static constexpr KindRange kinds{ColumnOperationKind::column_operation, ColumnOperationKind::dimension};
    static constexpr const char *family_name = "ColumnOperation";
    // The concrete classes that `visit` serves (complete where `visit` is called: include
    // grammars/plov/plov_grammar.hpp).
    using Members =
        std::tuple<Calc, ForCalcs, ForFile, ForFileDeprecated, ForPair, ForValues, ImportCalcs, TimeSeries, Dimension>;
    static const FamilyTable<ColumnOperation> &family_table();
    using TagFamily::TagFamily;
};

class CalcSource : public TagFamily<CalcSource, ColumnOperation> {
public:
    static constexpr std::uint32_t kind_number = ColumnOperationKind::calc_source;
    static constexpr KindRange kinds{ColumnOperationKind::calc_source, ColumnOperationKind::time_series};
    static constexpr const char *family_name = "CalcSource";
    using TagFamily::TagFamily;
};

// A calc loop: its body (calc sources, any number, expanded in document order once per
// iteration) and the "calc-set" children naming the calc sets that receive every calc the loop
// defines. The common checks run before each loop's own: every body child, then every
// "calc-set" child, is cast and validated.
class ForLoop : public TagFamily<ForLoop, CalcSource> {
public:
    static constexpr std::uint32_t kind_number = ColumnOperationKind::for_loop;
    static constexpr KindRange kinds{ColumnOperationKind::for_loop, ColumnOperationKind::for_values};
    static constexpr const char *family_name = "ForLoop";
    static const TagGrammar &grammar();
    using TagFamily::TagFamily;

    std::vector<std::unique_ptr<CalcSource>> calc_sources() const { return _children_of<CalcSource>(); }
    std::vector<std::unique_ptr<AutoCalcSet>> calc_sets() const;

    // Inserts a body element after the last one (at the end when there is none).
    void add_calc_source(std::unique_ptr<CalcSource> source) { _add_child<CalcSource>(std::move(source)); }
    // Inserts a "calc-set" child after the last one (at the end when there is none).
    void add_calc_set(std::unique_ptr<AutoCalcSet> calc_set);
};

} // namespace Vantrel::Grammars::Plov

// "import-calcs": the calcs defined by a table file (columns "Name", "Definition" and optionally
// "Filter"; every other column a property), added to the calc sets its "calc-set" children name.
//
//     import-calcs "calcs/measures.txt" {
//         calc-set "Measures"
//     }
#pragma once

#include "grammars/plov/calc.hpp"
#include "grammars/plov/column_operation.hpp"

#include <filesystem>
#include <string>
#include <vector>

namespace Vantrel::Grammars::Plov {

class ImportCalcs : public TagClass<ImportCalcs, CalcSource> {
public:
    static inline const std::string keyword = "import-calcs";
    static constexpr std::uint32_t kind_number = ColumnOperationKind::import_calcs;
    static const TagGrammar &grammar();
    using TagClass::TagClass;

    std::string path(const ParameterContext &context) const { return _text(0, context); }
    // The table file's path for opening: substituted, relative paths taken from `directory`,
    // refused when it leaves the project `root`.
    std::filesystem::path resolved_path(const ParameterContext &context, const std::filesystem::path &root,
                                        const std::filesystem::path &directory) const {
        return _path(0, context, root, directory);
    }
    std::vector<std::unique_ptr<AutoCalcSet>> calc_sets() const { return _children_of<AutoCalcSet>(); }

    static std::unique_ptr<ImportCalcs> create(const std::string &path, const Origin &origin = Origin());
    void add_calc_set(std::unique_ptr<AutoCalcSet> calc_set) { _add_child<AutoCalcSet>(std::move(calc_set)); }
};

} // namespace Vantrel::Grammars::Plov
